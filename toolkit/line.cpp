/*
 * Draws a straight line in a widget just large enough for it. The end points are given in the
 * form's coordinates; the box around them places the control, and the line is stored relative to
 * that box's corner, so painting needs no further conversion.
 */
#include "toolkit/line.h"

#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

class LineWidget : public QWidget {
public:
    LineWidget(QWidget* parent, QLineF line, int width, QColor colour)
        : QWidget(parent)
        , line(line)
        , width(width)
        , colour(colour)
    {
        // The box of a slanted line covers far more than the stroke, so mouse events pass through
        // it to what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(line);
    }

private:
    QLineF line; // in the widget's own pixels
    int width;
    QColor colour;
};

// The box around the line, thick enough for its pen, centred on it.
Bounds extent(float x1, float y1, float x2, float y2, int widthPixels)
{
    // A horizontal line has no height of its own: with a 2-pixel pen, half is one pixel's worth
    // and the box becomes 2 pixels high, the line along its middle.
    const float half = toTwips(widthPixels) / 2;
    return { std::min(x1, x2) - half, std::min(y1, y2) - half, std::abs(x2 - x1) + 2 * half,
        std::abs(y2 - y1) + 2 * half };
}

LineWidget* makeWidget(
    Form& owner, float x1, float y1, float x2, float y2, int widthPixels, Colour colour)
{
    const Bounds box = extent(x1, y1, x2, y2, widthPixels);
    const QPointF origin(toPixels(box.left), toPixels(box.top));
    const QLineF local(
        QPointF(toPixels(x1), toPixels(y1)) - origin, QPointF(toPixels(x2), toPixels(y2)) - origin);
    return new LineWidget(owner.widget(), local, widthPixels, toQColor(colour));
}

} // namespace

Line::Line(Form& owner, std::string name, float x1, float y1, float x2, float y2, int widthPixels,
    Colour colour)
    : Control(owner, std::move(name), makeWidget(owner, x1, y1, x2, y2, widthPixels, colour),
        extent(x1, y1, x2, y2, widthPixels))
{
}

} // namespace toolkit
