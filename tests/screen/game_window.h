#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

// The game window as the screen shows it at 96 DPI and scale 1: places in its client area in
// pixels, and its colours.
namespace game_window {

inline constexpr QSize ClientSize { 524, 431 };
inline constexpr QPoint ShipStart { 120, 120 };
inline constexpr int SquareRow = 120; // the squares' row, Top 1800, where the ship starts
inline constexpr int LineY = 344; // Line1 at 5160, two pixels wide
inline constexpr QRect PlayField { 0, 0, 524, 343 };
inline constexpr QRect ScoreArea { 152, 360, 88, 33 }; // Label2, with room to grow up to the icon
inline constexpr QRect LivesArea { 328, 360, 120, 33 }; // Label3, with room for a minus sign
inline constexpr QPoint Banner { 264, 412 };
// Buttons, in their own windows' client areas.
inline constexpr QPoint AboutOk { 58, 131 };
inline constexpr QPoint QuitYes { 76, 66 };
inline constexpr QPoint QuitNo { 180, 66 };
inline constexpr QSize AboutSize { 351, 150 };
inline constexpr QSize QuitSize { 255, 85 };

inline constexpr QRgb Background = qRgb(22, 0, 0);
inline constexpr QRgb Black = qRgb(0, 0, 0);
inline constexpr QRgb Green = qRgb(0, 192, 0);
inline constexpr QRgb Red = qRgb(255, 0, 0);
inline constexpr QRgb Yellow = qRgb(255, 255, 0);
inline constexpr QRgb Blue = qRgb(0, 0, 255);
inline constexpr QRgb Orange = qRgb(255, 128, 0);
inline constexpr QRgb Magenta = qRgb(255, 0, 255);

// The first screenshot comes a few ticks after start; by tick 75 the first square meets the ship.
inline constexpr int EarlyTicks = 70;

} // namespace game_window
