#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Tries the condition until it holds or the time is up; true when it held.
template <class Condition> bool pollFor(int milliseconds, Condition condition)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}
