#pragma once

#include "measure.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What the screen probes share: one connection to the X display of $DISPLAY with the DAMAGE,
// XTEST and MIT-SHM extensions, a program started on it and its top-level window, keys typed as
// a keyboard would type them, and the window's pixels read back.

using Clock = std::chrono::steady_clock;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool intersects(const xcb_rectangle_t& r) const
    {
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
};

// "X,Y,W,H" in window pixels.
Rect parseRect(const std::string& text);

// The pixels of a rectangle, 0xRRGGBB, row by row.
struct Pixels {
    Rect rect;
    std::vector<std::uint32_t> values;
    std::uint32_t at(int x, int y) const
    {
        return values[std::size_t(y - rect.y) * std::size_t(rect.width) + std::size_t(x - rect.x)];
    }
    bool contains(std::uint32_t colour) const;
    bool operator==(const Pixels& other) const { return values == other.values; }
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    xcb_connection_t* connection() const { return conn; }

    // Starts PROGRAM (argv[0]) and returns once a top-level window named title is mapped, which
    // is seen as an event, so no polling interval adds to the time; needs a display without a
    // window manager, which would reparent the window first. Returns when the program was
    // started, from just before the fork.
    Clock::time_point start(char* const argv[], const std::string& title);
    void stop();
    pid_t child() const { return pid; }
    xcb_window_t window() const { return win; }

    // Gives the window the keyboard focus, as a window manager would on the first click.
    void focus();

    // Damage reports of the window, every drawn rectangle one by one.
    void watchDamage();
    bool isDamage(const xcb_generic_event_t* event) const;
    // Waits for the next event up to the deadline; nullptr when none came.
    xcb_generic_event_t* waitEvent(Clock::time_point deadline);

    // XTEST: the key that types the character, pressed or released, sent at once.
    void press(char key);
    void release(char key);
    void type(const std::string& keys, std::chrono::milliseconds gap);

    // Pixels of the window read back through shared memory.
    Pixels grab(const Rect& rect);

private:
    std::uint8_t keycodeFor(char key);

    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_window_t win = 0;
    pid_t pid = -1;
    std::uint8_t damageEvent = 0;
    xcb_damage_damage_t damage = 0;
    int shmId = -1;
    void* shmMemory = nullptr;
    std::size_t shmSize = 0;
    std::uint32_t shmSegment = 0;
};
