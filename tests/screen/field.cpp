/*
 * Reads a picture of the game window's client area back into sprite places, enemy motion and
 * colour extents. findInRow() slides shows() along a row, enemies() turns those rows into six left
 * edges, and ticksToReach() matches the edges against the designed motion. Pixels are read through
 * at(), which checks no bounds, so loops stay inside the picture or rely on the caller's area
 * lying in it.
 */
#include "field.h"

#include "designed.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace field {

namespace {

using designed::toPixels;

// Image2(0) to Image2(3), then Image3(0) and Image3(1).
designed::Place start(int index)
{
    return index < 4 ? designed::Image2Start[index] : designed::Image3Start[index - 4];
}

// Both pictures must hold 32 bits a pixel, as the line is read straight as QRgb. The mask drops
// alpha, so a colour compared with the result is masked too.
QRgb at(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] & RGB_MASK;
}

// Each timer tick moves one enemy of each kind, in turn: Image3 on every 2nd, Image2 on every
// 4th tick.
int movesAfter(int ticks, int index)
{
    // After 5 ticks Image3(0) has moved (5 + 1) / 2 = 3 times and Image3(1) 5 / 2 = 2 times.
    if (index >= 4)
        return (ticks + 1 - (index - 4)) / 2;
    // After 5 ticks Image2(0) has moved twice, the others once. Without the guard tick 0 would
    // count as a move of Image2(0), since -1 / 4 truncates to 0.
    return ticks > index ? (ticks - 1 - index) / 4 + 1 : 0;
}

} // namespace

bool shows(const QImage& client, QPoint place, const QImage& picture, QSize part)
{
    if (part.isEmpty())
        part = picture.size();
    // A sprite partly outside the client area does not count as shown. A null picture fails here
    // too, as its rectangle is null.
    if (!client.rect().contains(QRect(place, part)))
        return false;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            if (at(client, place.x() + x, place.y() + y) != at(picture, x, y))
                return false;
        }
    }
    return true;
}

QList<int> findInRow(const QImage& client, int top, const QImage& picture)
{
    QList<int> found;
    for (int x = 0; x + picture.width() <= client.width(); ++x) {
        if (shows(client, { x, top }, picture))
            found.append(x);
    }
    return found;
}

bool Pictures::load(const QString& folder)
{
    ship = QImage(folder + "/ship.xpm").convertToFormat(QImage::Format_RGB32);
    square = QImage(folder + "/square.xpm").convertToFormat(QImage::Format_RGB32);
    circle = QImage(folder + "/circle.xpm").convertToFormat(QImage::Format_RGB32);
    return !ship.isNull() && !square.isNull() && !circle.isNull();
}

std::optional<QList<int>> enemies(const QImage& client, const Pictures& pictures)
{
    QList<int> lefts;
    for (int index = 0; index < 4; ++index) {
        const int top = toPixels(start(index).top);
        const QList<int> circles = findInRow(client, top, pictures.circle);
        if (circles.size() != 1 || !findInRow(client, top, pictures.square).isEmpty())
            return std::nullopt;
        lefts.append(circles.front());
    }
    const int squareRow = toPixels(start(4).top);
    const QList<int> squares = findInRow(client, squareRow, pictures.square);
    if (squares.size() != 2 || !findInRow(client, squareRow, pictures.circle).isEmpty())
        return std::nullopt;
    // They move in turn, one step apart at most, so Image3(0) stays the one on the left.
    lefts.append(squares);
    return lefts;
}

std::optional<int> ticksToReach(const QList<int>& enemies, int maxTicks)
{
    for (int ticks = 0; ticks <= maxTicks; ++ticks) {
        // A list of any other length matches no tick and is never indexed.
        bool all = enemies.size() == 6;
        for (int index = 0; all && index < 6; ++index) {
            const float left = start(index).left - designed::EnemyStep * movesAfter(ticks, index);
            all = enemies[index] == toPixels(left);
        }
        if (all)
            return ticks;
    }
    return std::nullopt;
}

bool onlyShadesOf(const QImage& client, const QRect& area, QRgb colour)
{
    const int peak = std::max({ qRed(colour), qGreen(colour), qBlue(colour) });
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = at(client, x, y);
            // The brightest channel tells how much of the colour is left: for 0,192,0 a pixel
            // 0,96,0 has share 0.5 and fits, while 10,96,0 is 10 off in red. Black has share 0 and
            // fits, so an all-black area passes. The colour itself must not be black, or peak is
            // 0.
            const double share
                = std::max({ qRed(pixel), qGreen(pixel), qBlue(pixel) }) / double(peak);
            const auto off
                = [share](int seen, int full) { return std::abs(seen - share * full) > 2; };
            if (off(qRed(pixel), qRed(colour)) || off(qGreen(pixel), qGreen(colour))
                || off(qBlue(pixel), qBlue(colour)))
                return false;
        }
    }
    return true;
}

int count(const QImage& client, const QRect& area, QRgb colour)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            found += at(client, x, y) == (colour & RGB_MASK);
    }
    return found;
}

QRect boundsOf(const QImage& client, const QRect& area, QRgb colour)
{
    // Uniting a null rectangle with another gives the other, so the first match sets the bounds.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (at(client, x, y) == (colour & RGB_MASK))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

int widthUntil(const QImage& client, QPoint from, QRgb background)
{
    int x = from.x();
    // The result is 0 if the start is already background; a box reaching the edge ends there.
    while (x < client.width() && at(client, x, from.y()) != (background & RGB_MASK))
        ++x;
    return x - from.x();
}

int heightUntil(const QImage& client, QPoint from, QRgb background)
{
    int y = from.y();
    while (y < client.height() && at(client, from.x(), y) != (background & RGB_MASK))
        ++y;
    return y - from.y();
}

QString describe(const QList<int>& positions)
{
    QStringList texts;
    for (int position : positions)
        texts.append(QString::number(position));
    return texts.join(", ");
}

} // namespace field
