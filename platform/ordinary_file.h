#pragma once

#include <string>

namespace platform {

// The name of the file at path (its last component) when an ordinary file lies there: not a
// folder, not hidden, not a system file. Otherwise empty text. "\" separates folders on every
// system, so a path joined the Windows way works on POSIX too.
//
// On POSIX an ordinary file is a regular file (symbolic links followed) whose name does not start
// with "."; on Windows one whose attributes are neither directory, hidden nor system.
std::string ordinaryFileName(const std::string& path);

} // namespace platform
