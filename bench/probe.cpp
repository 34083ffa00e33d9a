#include "xsession.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// probe SECONDS TITLE PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM on the X display of $DISPLAY and waits for a top-level window named TITLE to be
// mapped. Then, after one second to settle, it reads the program's resident memory and its CPU
// time over SECONDS (at least 3), stops it and prints one line of figures. The map is seen as an
// event on the root window (XSession::start), so no polling interval adds to the start-up time.

namespace {

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// utime + stime of every thread, in clock ticks, as the kernel accounts them.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are counted from its closing ")".
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        fail("usage: probe SECONDS TITLE PROGRAM [ARGUMENTS...]");
    const double seconds = std::max(std::atof(argv[1]), 3.0);

    XSession x;
    const auto started = x.start(argv + 3, argv[2]);
    const auto shown = Clock::now();
    const pid_t child = x.child();

    // Two spans of CPU use: the one asked for, from one second after the map, and the first
    // seconds of play, from half a second to four seconds after the map, before the untouched
    // game can reach its game-over message (some four seconds of ticks), which stops the play.
    struct Sample {
        Clock::time_point at;
        long long ticks, ns;
    };
    const auto sample = [child] {
        return Sample { Clock::now(), cpuTicks(child), runNanoseconds(child) };
    };
    std::this_thread::sleep_until(shown + std::chrono::milliseconds(500));
    const Sample earlyStart = sample();
    std::this_thread::sleep_until(shown + std::chrono::seconds(1));
    const long rss = residentKiB(child);
    const Sample spanStart = sample();
    std::this_thread::sleep_until(shown + std::chrono::seconds(4));
    const Sample earlyEnd = sample();
    std::this_thread::sleep_until(spanStart.at + std::chrono::duration<double>(seconds));
    const Sample spanEnd = sample();
    x.stop();

    const double startupMs = std::chrono::duration<double, std::milli>(shown - started).count();
    const auto percent = [](const Sample& from, const Sample& to, bool scheduler) {
        const double span = std::chrono::duration<double>(to.at - from.at).count();
        const double used = scheduler
            ? double(to.ns - from.ns) / 1e9
            : double(to.ticks - from.ticks) / double(sysconf(_SC_CLK_TCK));
        return 100.0 * used / span;
    };
    std::printf("startup_ms=%.1f rss_kib=%ld cpu_percent=%.2f run_percent=%.2f "
                "play_cpu_percent=%.2f play_run_percent=%.2f\n",
        startupMs, rss, percent(spanStart, spanEnd, false), percent(spanStart, spanEnd, true),
        percent(earlyStart, earlyEnd, false), percent(earlyStart, earlyEnd, true));
    return 0;
}
