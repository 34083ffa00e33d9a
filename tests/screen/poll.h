#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

// How the suites that drive real desktops wait. A wait is for an event or a state (a window
// mapped, a picture drawn, a process ended) and ends as soon as it comes; the one timeout only
// ends a run that is truly stuck, so a slow or busy machine makes a run slower, not red.
namespace waits {

// The one timeout, in milliseconds: far longer than anything takes on a busy two-core machine,
// and short enough that a stuck run ends well within CTest's timeout for the suite.
inline constexpr int Patience = 60000;

// How long a check watches for something that must not happen (paused enemies moving, a window
// going away): the running game moves its squares a step every 32 ms, so many steps.
inline constexpr int WatchMilliseconds = 800;

} // namespace waits

// Tries the condition until it holds, or until patience runs out; true when it held.
template <class Condition> bool waitUntil(Condition condition)
{
    const QDeadlineTimer deadline(waits::Patience);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

// Looks again and again while the watch lasts, and three times at least, however slow each look
// is; true when the condition held at every look.
template <class Condition> bool holdsThroughout(Condition condition)
{
    QElapsedTimer watched;
    watched.start();
    for (int looks = 0; watched.elapsed() < waits::WatchMilliseconds || looks < 3; ++looks) {
        if (!condition())
            return false;
    }
    return true;
}
