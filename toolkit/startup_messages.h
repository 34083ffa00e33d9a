#pragma once

#include <string>

namespace toolkit {

// Holds what Qt says while it opens the display. Where no display opens, Qt would abort with a
// core dump after lines of advice about reinstalling; the program says instead, in one line,
// what it tried, and ends with status 1. Once the display is open, Qt's messages go on as usual,
// those held back included.
class StartupMessages {
public:
    explicit StartupMessages(std::string programName);
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;
    ~StartupMessages();

    // The display is open: Qt's own handling again, from now on.
    void handOver();

private:
    bool holding = true;
};

} // namespace toolkit
