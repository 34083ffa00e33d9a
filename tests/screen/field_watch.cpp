/*
 * Tells a running game from a paused one by reading the enemies' places from fresh pictures, again
 * and again. The first two functions hand out places that the last two take as their reference.
 */
#include "field_watch.h"

#include "poll.h"

#include <QTest>

#include <optional>

namespace field {

void currentEnemies(const Shoot& shoot, const Pictures& pictures, QList<int>& enemies)
{
    std::optional<QList<int>> seen;
    QVERIFY2(waitUntil([&] { return (seen = field::enemies(shoot(), pictures)).has_value(); }),
        "the enemies are not in their rows");
    // Reached only on success: QVERIFY2 returns on failure, leaving the caller's list as it was.
    enemies = *seen;
}

void pausedEnemies(const Shoot& shoot, const Pictures& pictures, QList<int>& enemies)
{
    std::optional<QList<int>> before, seen;
    QVERIFY2(waitUntil([&] {
        before = seen;
        seen = field::enemies(shoot(), pictures);
        // Two unreadable looks would compare equal, so the second must hold places; the first look
        // has nothing before it and cannot pass.
        return seen && seen == before;
    }),
        qPrintable("the field does not stand still: it went from "
            + (before ? describe(*before) : QString("enemies out of their rows")) + " to "
            + (seen ? describe(*seen) : QString("enemies out of their rows"))));
    enemies = *seen;
}

void expectStill(const Shoot& shoot, const Pictures& pictures, const QList<int>& enemies)
{
    std::optional<QList<int>> now;
    // An unreadable picture equals no list, so it counts as movement here.
    QVERIFY2(holdsThroughout([&] { return (now = field::enemies(shoot(), pictures)) == enemies; }),
        qPrintable("the field moved from " + describe(enemies) + " to "
            + (now ? describe(*now) : QString("enemies out of their rows"))));
}

void expectMoving(const Shoot& shoot, const Pictures& pictures, const QList<int>& enemies)
{
    QVERIFY2(waitUntil([&] {
        const auto now = field::enemies(shoot(), pictures);
        // Here an unreadable picture proves no movement; the wait goes on.
        return now && *now != enemies;
    }),
        qPrintable("the field stands still at " + describe(enemies)));
}

} // namespace field
