#pragma once

#include <string>
#include <system_error>

// The two halves of startProgram: the checks every system shares, and the system's own start.
namespace platform {

// The one failure startProgram reports, with the system's reason.
std::system_error cannotStart(const std::string& path, std::error_code reason);

// Starts a path that holds a file name (not empty, no NUL) as startProgram does, on this system.
void startNative(const std::string& path);

} // namespace platform
