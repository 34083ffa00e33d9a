/*
 * Answers the program's own options and settles whether the game starts at all. A status in the
 * returned optional ends the program, and an empty one lets the game start. Text that was asked
 * for goes to stdout through print, a complaint about an unknown argument to stderr.
 */
#include "command_line.h"

#include "tavrel_identity.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace command_line {

namespace {

constexpr std::string_view usage = R"(Usage: tavrel [--help | --version]

A small single-player arcade shooter: round and square enemies drift along
fixed rows towards your ship; move into a row and fire to clear it.

Keys, as the digits lie on a numeric keypad (NumLock on):
  8, 2, 4, 6   ship up, down, left, right
  5            fire
  Escape       ask whether to quit

Options:
  --help       print this help and exit
  --version    print the version and exit

The manual: man 6 tavrel.
)";

// An answer that could not be written (`tavrel --version >/dev/full`) is no success.
int print(const std::string& text)
{
    // stdout may be buffered, so fputs can succeed on a full device; the flush brings the write
    // error out.
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

} // namespace

std::optional<int> answer(int argc, char* argv[])
{
    const std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    const std::string shown = name.empty() ? "tavrel" : name;
    bool help = false;
    bool version = false;
    // The whole list is read before anything is answered, so "--help --bad" gives status 2 without
    // the help text.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help")
            help = true;
        else if (argument == "--version")
            version = true;
        else {
            std::fprintf(stderr, "%s: unknown argument '%s'; '%s --help' lists the options\n",
                shown.c_str(), argv[i], shown.c_str());
            return 2;
        }
    }
    // Help wins when both options are given, whatever their order.
    if (help)
        return print(std::string(usage));
    if (version)
        return print(std::string("tavrel ") + tavrel_identity::version + '\n');
    return std::nullopt;
}

} // namespace command_line
