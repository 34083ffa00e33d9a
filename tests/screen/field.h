#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <optional>

// What the screen shows of the game window, read from a picture of its client area in pixels at
// 96 DPI (15 twips a pixel).
namespace field {

// Whether the picture, or its top-left part of that size, is drawn exactly at that place.
bool shows(const QImage& client, QPoint at, const QImage& picture, QSize part = {});
// The left edges of every full copy of the picture whose top edge lies at that row.
QList<int> findInRow(const QImage& client, int top, const QImage& picture);

// The sprites' pictures as the game ships them.
struct Pictures {
    QImage ship, square, circle;
    bool load(const QString& folder);
};

// The enemies' left edges in pixels, in the order Image2(0) to Image2(3), Image3(0), Image3(1);
// nothing unless each designed row shows exactly its enemies.
std::optional<QList<int>> enemies(const QImage& client, const Pictures& pictures);
// How many ticks of the enemies' timer lead from the designed start to these places, if any
// number up to the limit does.
std::optional<int> ticksToReach(const QList<int>& enemies, int maxTicks);

// Every pixel in the area is the colour, mixed only with black as anti-aliased text is.
bool onlyShadesOf(const QImage& client, const QRect& area, QRgb colour);
int count(const QImage& client, const QRect& area, QRgb colour);
// The smallest rectangle holding every pixel of that colour in the area; empty if there is none.
QRect boundsOf(const QImage& client, const QRect& area, QRgb colour);
// The width and the height of a box drawn from that place: up to the first pixel of the
// background to its right, and below it.
int widthUntil(const QImage& client, QPoint from, QRgb background);
int heightUntil(const QImage& client, QPoint from, QRgb background);

QString describe(const QList<int>& positions);

} // namespace field
