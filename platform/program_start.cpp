#include "platform/program_start.h"

#include <system_error>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

[[noreturn]] void refuse(const std::string& path)
{
    throw std::system_error(
        std::make_error_code(std::errc::invalid_argument), "cannot start \"" + path + "\"");
}

#ifndef _WIN32
// Runs in the forked child, where only async-signal-safe calls are allowed.
[[noreturn]] void reportAndExit(int errorPipe, int error)
{
    while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) { }
    ::_exit(127);
}

// A started program begins with the signal state a program started from the desktop has,
// not with whatever this process has blocked or ignored.
void resetSignals()
{
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
}
#endif

} // namespace

void startProgram(const std::string& path)
{
    // The system would run whatever lies before a NUL, which is not the path asked for.
    if (path.empty() || path.find('\0') != std::string::npos)
        refuse(path);

#ifdef _WIN32
    // A quote cannot be part of a Windows file name, and would end the quoted program name early.
    if (path.find('"') != std::string::npos)
        refuse(path);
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
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
            "cannot start \"" + path + "\"");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
#else
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    char* const arguments[] = { native.data(), nullptr };

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot start \"" + path + "\"");

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        throw std::system_error(error, std::generic_category(), "cannot start \"" + path + "\"");
    }
    if (child == 0) {
        // The intermediate child leaves at once, so the program is adopted by init and is never
        // a zombie of ours; its own session keeps it apart from this program's terminal.
        ::close(errorPipe[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            reportAndExit(errorPipe[1], errno);
        if (grandchild > 0)
            ::_exit(0);
        resetSignals();
        ::execv(native.c_str(), arguments);
        reportAndExit(errorPipe[1], errno);
    }

    ::close(errorPipe[1]);
    int error = 0;
    ssize_t received;
    while ((received = ::read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) { }
    ::close(errorPipe[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    if (received == sizeof error)
        throw std::system_error(error, std::generic_category(), "cannot start \"" + path + "\"");
#endif
}

} // namespace platform
