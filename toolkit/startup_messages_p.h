#pragma once

#include <string>
#include <vector>

namespace toolkit {

// Holds what Qt says while the program starts: while it opens the display and until the first
// window is up. A start that cannot go on says why in one line on standard error and ends with
// status 1, where Qt would abort with a core dump after lines of advice about reinstalling, wait
// for good on a thread it could not create or a display that does not answer, or die of memory
// it could not have. Once the start has succeeded, Qt's messages go
// on as usual, those held back first.
class StartupMessages {
public:
    explicit StartupMessages(std::string programName);
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;
    ~StartupMessages();

    // The start has succeeded: Qt's own handling again, from now on.
    void handOver();

    // Qt is about to connect to the first of these that starts: one that accepts the connection
    // and never answers ends the start, naming what did not answer, once the bound has passed.
    void awaitDisplay(const std::vector<std::string>& displays);
    // The display has answered: the wait is over.
    void displayAnswered();

    // The platform Qt chose has no screen to show a window on.
    [[noreturn]] void noScreen();
    // The start cannot go on: says why, in the one line, and ends with status 1.
    [[noreturn]] void fail(const std::string& why);

private:
    bool holding = true;
};

// Why no display opened, from what Qt said while it tried, in order: each platform it tried,
// once, with the reason it failed for ("xcb: could not connect to display :7; nonsense: no such
// platform"). `end` is what ended the start (Qt's fatal message), and `chosen` the platform Qt had
// settled on by then, if any: that one failed after it started.
std::string whyNoDisplay(
    const std::vector<std::string>& said, const std::string& end, const std::string& chosen);

} // namespace toolkit
