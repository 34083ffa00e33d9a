#include "platform/program_start_native.h"

#include "platform/windows_api.h"

namespace platform {

void startNative(const std::string& path)
{
    // A quote cannot be part of a Windows file name, and would end the quoted program name early.
    if (path.find('"') != std::string::npos)
        throw cannotStart(path, std::make_error_code(std::errc::invalid_argument));
    // The program name is given apart from the command line, so nothing is searched for or
    // split at spaces; the command line only repeats it as the program's own first argument.
    std::string commandLine = '"' + path + '"';
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process {};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            nullptr, &startup, &process))
        throw cannotStart(
            path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace platform
