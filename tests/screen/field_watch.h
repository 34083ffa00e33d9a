#pragma once

#include "field.h"

#include <QImage>
#include <QList>

#include <functional>

// Checks on the enemies as a player watches them, for a suite that can take pictures of the game
// window's client area. Each records a test failure (QVERIFY) and returns when it fails, so a
// suite calls it under its CHECKED.
namespace field {

using Shoot = std::function<QImage()>;

// Waits for every enemy to be seen in its row and gives their places.
void currentEnemies(const Shoot& shoot, const Pictures& pictures, QList<int>& enemies);
// Waits for the enemies to stand at the same places in two looks in a row, as they do once the
// game is paused and has drawn its last move, and gives those places.
void pausedEnemies(const Shoot& shoot, const Pictures& pictures, QList<int>& enemies);
// The enemies stay at these places for a while: the game is paused.
void expectStill(const Shoot& shoot, const Pictures& pictures, const QList<int>& enemies);
// The enemies leave these places soon: the game runs.
void expectMoving(const Shoot& shoot, const Pictures& pictures, const QList<int>& enemies);

} // namespace field
