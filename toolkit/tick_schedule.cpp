#include "toolkit/tick_schedule.h"

#include <algorithm>

namespace toolkit {

std::chrono::milliseconds TickSchedule::periodOf(int interval)
{
    return std::max(std::chrono::milliseconds(interval), ShortestPeriod);
}

void TickSchedule::start(Clock::time_point now, Clock::duration tickPeriod)
{
    period = tickPeriod;
    nextTick = now + period;
}

bool TickSchedule::due(Clock::time_point now)
{
    if (now < nextTick) // woke early: wait for the rest
        return false;
    nextTick += period;
    // Far behind (a suspended machine, a long message box): pick up the pace from now instead of
    // delivering a burst of ticks to catch up.
    if (now - nextTick > 4 * period)
        nextTick = now + period;
    return true;
}

} // namespace toolkit
