#pragma once

#include <chrono>

namespace toolkit {

// When a timer's ticks fall due. Each is planned from the one before, not from the wake-up that
// delivered it: a wake-up is always a little late, and counting from it would slow the pace by
// that much at every tick.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;

    void start(Clock::time_point now, Clock::duration period);
    // Whether a tick is due at this wake-up; if so, the next one is planned.
    bool due(Clock::time_point now);
    Clock::time_point next() const { return nextTick; }

private:
    Clock::duration period {};
    Clock::time_point nextTick;
};

} // namespace toolkit
