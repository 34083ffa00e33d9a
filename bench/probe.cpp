#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

// probe SECONDS TITLE PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM on the X display of $DISPLAY and waits for a top-level window named TITLE to be
// mapped. Then, after one second to settle, it reads the program's resident memory and its CPU
// time over SECONDS (at least 4), stops it and prints one line of figures. The map is seen as an
// event on the root window, so no polling interval adds to the start-up time; that needs a display
// without a window manager, which would reparent the window first.

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "probe: %s\n", why.c_str());
    std::exit(1);
}

std::string windowName(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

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

// The scheduler's own run time of every thread, in nanoseconds: finer than clock ticks.
long long runNanoseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            long long ns = 0;
            if (schedstat >> ns)
                total += ns;
        }
        closedir(dir);
    }
    return total;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        fail("usage: probe SECONDS TITLE PROGRAM [ARGUMENTS...]");
    const double seconds = std::max(std::atof(argv[1]), 3.0);
    const std::string title = argv[2];

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        fail("cannot open the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    xcb_flush(connection);

    const auto started = Clock::now();
    const pid_t child = fork();
    if (child < 0)
        fail("cannot fork");
    if (child == 0) {
        execvp(argv[3], argv + 3);
        std::perror("probe: exec");
        _exit(127);
    }

    bool mapped = false;
    const auto deadline = started + std::chrono::seconds(30);
    pollfd connectionFd { xcb_get_file_descriptor(connection), POLLIN, 0 };
    while (!mapped) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                mapped = windowName(connection, map->window, netWmName, utf8) == title
                    || windowName(connection, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)
                        == title;
            }
            std::free(event);
            if (mapped)
                break;
        }
        if (mapped)
            break;
        if (Clock::now() > deadline || waitpid(child, nullptr, WNOHANG) == child)
            fail("the window \"" + title + "\" never mapped");
        poll(&connectionFd, 1, 100);
    }
    const auto shown = Clock::now();
    xcb_disconnect(connection);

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
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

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
