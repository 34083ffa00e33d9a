/*
 * Takes pictures through the suite's shoot function and reads the enemies from each, to get their
 * places or to compare them with places read earlier.
 */
#include "field_watch.h"

#include "poll.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

namespace field {

void currentEnemies(const Shoot& shoot, const Pictures& pictures, QList<int>& enemies)
{
    std::optional<QList<int>> seen;
    QVERIFY2(pollFor(3000, [&] { return (seen = field::enemies(shoot(), pictures)).has_value(); }),
        "the enemies are not in their rows");
    enemies = *seen;
}

void expectStill(const Shoot& shoot, const Pictures& pictures, const QList<int>& enemies)
{
    // Running, the squares would move a step every 32 ms: 600 ms is many steps.
    QElapsedTimer watched;
    watched.start();
    int looks = 0;
    // Both conditions must be met: where pictures are slow, 600 ms could pass with only one look.
    while (watched.elapsed() < 600 || looks < 3) {
        const auto now = field::enemies(shoot(), pictures);
        QVERIFY2(now == enemies,
            qPrintable("the field moved from " + describe(enemies) + " to "
                + (now ? describe(*now) : QString("enemies out of their rows"))));
        ++looks;
    }
}

void expectMoving(const Shoot& shoot, const Pictures& pictures, const QList<int>& enemies)
{
    QVERIFY2(pollFor(2000,
                 [&] {
                     const auto now = field::enemies(shoot(), pictures);
                     // A picture whose rows cannot be read is no proof of movement, so polling
                     // goes on.
                     return now && *now != enemies;
                 }),
        qPrintable("the field stands still at " + describe(enemies)));
}

} // namespace field
