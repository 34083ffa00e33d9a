#pragma once

#include "field.h"

#include <QImage>
#include <QStringList>

// What differs from the game window as first drawn, in a picture of its client area at scale 1:
// the backgrounds, the sprites, every column of the line, the counters' boxes and the banner.
QStringList layoutProblems(const QImage& client, const field::Pictures& pictures);

// The first screenshot comes a few ticks after start; by tick 75 the first square meets the ship.
inline constexpr int EarlyTicks = 70;
