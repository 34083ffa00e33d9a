/*
 * Compares a picture of the freshly started game with the designed layout and gathers a text for
 * each difference, so an empty list means a match. Sprites, colours and boxes are measured by the
 * field functions, single pixels by pixel(). The picture needs 32 bits a pixel, as those functions
 * read its lines raw.
 */
#include "layout.h"

#include "designed.h"

#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>

using namespace designed;

namespace {

QRgb pixel(const QImage& image, int x, int y)
{
    // Rebuilding the colour with qRgb sets full alpha, so the comparisons do not depend on the
    // picture's own alpha.
    const QRgb seen = image.pixel(x, y);
    return qRgb(qRed(seen), qGreen(seen), qBlue(seen));
}

} // namespace

QStringList layoutProblems(const QImage& shot, const field::Pictures& pictures)
{
    // The checks below use fixed places, which could lie outside a picture of another size, so
    // this problem is returned alone.
    if (shot.size() != ClientSize)
        return { QString("the picture is %1 x %2").arg(shot.width()).arg(shot.height()) };
    QStringList problems;
    for (QPoint free : { QPoint(10, 100), QPoint(262, 100), QPoint(510, 100), QPoint(10, 200),
             QPoint(262, 320), QPoint(510, 330), QPoint(200, 375), QPoint(460, 375) }) {
        if (pixel(shot, free.x(), free.y()) != Background)
            problems << QString("no background at %1,%2").arg(free.x()).arg(free.y());
    }
    if (!field::shows(shot, ShipStart, pictures.ship))
        problems << "the ship is not at 120,120";
    // The lives icon shows the ship inside a two-pixel sunken frame, clipped at the bottom.
    if (!field::shows(shot, { 242, 362 }, pictures.ship, { 61, 29 }))
        problems << "the lives icon is not the ship in a sunken box at 240,360";
    const auto enemies = field::enemies(shot, pictures);
    if (!enemies)
        problems
            << "the rows do not show one circle each at 0, 40, 240, 280 and two squares at 120";
    else if (!field::ticksToReach(*enemies, EarlyTicks))
        problems << "enemies at " + field::describe(*enemies)
                + " are not where the first ticks take them from their designed places";
    // LineY is the lower of the line's two rows. The first bad column ends the loop, so a missing
    // line gives one problem and not one per column.
    for (int x = 0; x < ClientSize.width(); ++x) {
        if (pixel(shot, x, LineY - 1) != Blue || pixel(shot, x, LineY) != Blue
            || pixel(shot, x, LineY - 2) != Background || pixel(shot, x, LineY + 1) != Background) {
            problems << QString("the blue line is not two pixels high at x %1").arg(x);
            break;
        }
    }
    if (field::count(shot, PlayField, Orange) > 0)
        problems << "the shot shows before any key";

    // The counters are auto-sized: their boxes take the size of their texts in the font at hand.
    // Measured at the right edge: "Score =" runs on under the score's left edge.
    const auto autoSized = [&](QPoint place) {
        // The width is measured 5 pixels below the top, then the height down the last column: a
        // box 17 wide at 152 is measured down x 168. With width 0 the column stays at the place
        // itself, and the size check below rejects the box.
        const int width = field::widthUntil(shot, place + QPoint(0, 5), Background);
        return QRect(place,
            QSize(width,
                field::heightUntil(shot, place + QPoint(std::max(width - 1, 0), 0), Background)));
    };
    // Each box starts exactly at its place: background above it, and to its left where no other
    // label's box runs on.
    const struct {
        const char* label;
        QRect box;
        QRgb colour;
        // Label1's box covers columns 64 to 152, so the pixel left of Label2, at 151, is black and
        // not background.
        bool freeOnTheLeft;
    } texts[] = {
        { "Label1 \"Score =\"", { 64, 360, 89, 33 }, Green, true },
        { "Label2 \"0\"", autoSized({ 152, 360 }), Green, false },
        { "Label4 \"=\"", autoSized({ 312, 360 }), Red, true },
        { "Label3 \"3\"", autoSized({ 328, 360 }), Red, false },
    };
    for (const auto& text : texts) {
        const QPoint corner = text.box.topLeft();
        // The size limits come first and reject a box that is missing or runs on. onlyShadesOf
        // accepts plain black, so at least 5 pixels of the full colour must show there is text.
        if (text.box.width() < 6 || text.box.width() > 90 || text.box.height() < 20
            || text.box.height() > 40 || !field::onlyShadesOf(shot, text.box, text.colour)
            || field::count(shot, text.box, text.colour) < 5
            || pixel(shot, corner.x(), corner.y()) != Black
            || pixel(shot, corner.x(), corner.y() - 1) != Background
            || (text.freeOnTheLeft && pixel(shot, corner.x() - 1, corner.y()) != Background))
            problems << QString("%1 is not in its colour on a black box at %2,%3, %4 x %5")
                            .arg(text.label)
                            .arg(text.box.left())
                            .arg(text.box.top())
                            .arg(text.box.width())
                            .arg(text.box.height());
    }
    const QRect banner(0, 392, ClientSize.width(), ClientSize.height() - 392);
    const QRect yellow = field::boundsOf(shot, banner, Yellow);
    // As with the counters, the count demands real text, here 50 pixels. The two pixels near
    // opposite corners show that the black reaches both ends.
    if (!field::onlyShadesOf(shot, banner, Yellow) || field::count(shot, banner, Yellow) < 50
        || std::abs(yellow.center().x() - Banner.x()) > 8 || pixel(shot, 1, 394) != Black
        || pixel(shot, 522, 429) != Black)
        problems << "the banner is not a centred yellow \"About\" across the bottom on black";
    return problems;
}
