#pragma once

#include <string>

namespace platform {

// Starts the program at path as a process of its own, in a normal window with the focus where
// the system has windows, and does not wait for it. The path is used as it is, never read by a
// shell or a command interpreter: spaces, quotes, ";" or "$(...)" are just characters of the file
// name. The program gets no arguments beyond its own path. On POSIX "\" separates folders, as in
// ordinaryFileName.
//
// Throws std::system_error when the program cannot be started (missing, not executable, not a
// program, or a path holding a NUL); nothing is run then.
void startProgram(const std::string& path);

} // namespace platform
