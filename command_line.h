#pragma once

#include <optional>

// What the program's own options ask for, before anything opens a display: `--help` and
// `--version` answer and end the program; no argument starts the game.
namespace command_line {

// The status the program ends with when its arguments answer for it (0 for --help and
// --version, 2 for an argument it does not know); none when the game is to start.
std::optional<int> answer(int argc, char* argv[]);

} // namespace command_line
