#pragma once

#include <chrono>

namespace toolkit {

// When a timer's ticks fall due. Each is planned from the one before, not from the wake-up that
// delivered it: a wake-up is always a little late, and counting from it would slow the pace by
// that much at every tick.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // A timer's interval in milliseconds (at least 1) gives its period. Intervals of 1 to 15 ms
    // tick every 16 ms, the real pace of a short-interval timer on this toolkit and the one the
    // game was designed for; longer ones tick at their own period.
    static constexpr std::chrono::milliseconds ShortestPeriod { 16 };
    static std::chrono::milliseconds periodOf(int interval);

    void start(Clock::time_point now, Clock::duration period);
    // Whether a tick is due at this wake-up; if so, the next one is planned.
    bool due(Clock::time_point now);
    Clock::time_point next() const { return nextTick; }

private:
    Clock::duration period {};
    Clock::time_point nextTick;
};

} // namespace toolkit
