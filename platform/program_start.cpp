#include "platform/program_start.h"

#include "platform/program_start_native.h"

namespace platform {

std::system_error cannotStart(const std::string& path, std::error_code reason)
{
    return std::system_error(reason, "cannot start \"" + path + "\"");
}

void startProgram(const std::string& path)
{
    // The system would run whatever lies before a NUL, which is not the path asked for.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw cannotStart(path, std::make_error_code(std::errc::invalid_argument));
    startNative(path);
}

} // namespace platform
