#pragma once

// The game window as it is designed, written down once for every suite that holds the game to
// it, from the design and not from the game's code: its controls' places in twips, and what the
// screen shows of them at 96 DPI and scale 1, in pixels of the client area (15 twips a pixel,
// each edge at the nearest pixel), with the designed colours.

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QTest>

#include <cmath>

namespace designed {

struct Place {
    float left, top; // twips
};

// The ship, Image1, where each game starts it.
inline constexpr Place Image1Start { 1800, 1800 };
// The enemies: Image2(0) to Image2(3), the circles, worth 2 points, and Image3(0) and Image3(1),
// the squares, worth 1, in the ship's starting row.
inline constexpr Place Image2Start[]
    = { { 6000, 600 }, { 6000, 3600 }, { 7200, 4200 }, { 7200, 0 } };
inline constexpr Place Image3Start[] = { { 5400, 1800 }, { 7200, 1800 } };
// How far an enemy goes each time it moves, to the left.
inline constexpr int EnemyStep = 100;
// Where a shot ends, past the ship's Left: it starts 850 twips ahead of the ship and crosses the
// row in 1000 passes of 100 twips each.
inline constexpr float ShotEnd = 850 + 1000 * 100;

// The nearest pixel to a place in twips.
inline int toPixels(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }
inline QPoint toPixels(Place place) { return { toPixels(place.left), toPixels(place.top) }; }
// A control's box in pixels, each of its edges at the nearest pixel.
inline QRect toPixels(double left, double top, double width, double height)
{
    const int x = toPixels(left), y = toPixels(top);
    return QRect(x, y, toPixels(left + width) - x, toPixels(top + height) - y);
}

inline constexpr QSize ClientSize { 524, 431 };
inline const QPoint ShipStart = toPixels(Image1Start);
inline const int SquareRow = toPixels(Image3Start[0].top); // where the ship starts, too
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

// Where the game window's controls sit in pixels: one row per kind of control, as a Qt Test
// table with the columns "name" and "pixels".
inline void addPixelRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("ship") << "Image1" << toPixels(Image1Start.left, Image1Start.top, 915, 510);
    QTest::newRow("circle") << "Image2(2)"
                            << toPixels(Image2Start[2].left, Image2Start[2].top, 270, 300);
    QTest::newRow("square") << "Image3(0)"
                            << toPixels(Image3Start[0].left, Image3Start[0].top, 270, 300);
    QTest::newRow("square at the edge")
        << "Image3(1)" << toPixels(Image3Start[1].left, Image3Start[1].top, 270, 300);
    QTest::newRow("score caption") << "Label1" << QRect(64, 360, 89, 33);
    QTest::newRow("lives icon") << "Picture1" << QRect(240, 360, 65, 33);
    QTest::newRow("banner") << "Label5" << QRect(0, 392, 529, 41);
    QTest::newRow("line") << "Line1" << QRect(-9, 343, 554, 2);
}

} // namespace designed
