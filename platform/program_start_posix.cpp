#include "platform/program_start_native.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

std::error_code lastError(int error = errno) { return { error, std::generic_category() }; }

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

} // namespace

void startNative(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    char* const arguments[] = { native.data(), nullptr };

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw cannotStart(path, lastError());

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        throw cannotStart(path, lastError(error));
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
        throw cannotStart(path, lastError(error));
}

} // namespace platform
