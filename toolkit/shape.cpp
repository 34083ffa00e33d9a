/*
 * Paints a hatched oval that merges with the pixels beneath it. Both colours are converted once,
 * in the constructor, so a system colour stays as the palette had it then.
 */
#include "toolkit/shape.h"

#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QPainter>
#include <QWidget>

namespace toolkit {

namespace {

class ShapeWidget : public QWidget {
public:
    ShapeWidget(QWidget* parent, QColor border, QColor hatch)
        : QWidget(parent)
        , border(border)
        , hatch(hatch)
    {
        // Clicks on the oval go to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // OR is a raster operation: it needs the raster engine of the window's backing store.
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        painter.setPen(QPen(border, 0));
        painter.setBrush(QBrush(hatch, Qt::DiagCrossPattern));
        // The outline reaches one pixel past the rectangle's size: a box 100 wide needs 99 here,
        // or its right edge is cut off.
        painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor border;
    QColor hatch;
};

} // namespace

Shape::Shape(
    Form& owner, std::string name, const Bounds& bounds, Colour border, Colour hatch, bool visible)
    : Control(owner, std::move(name),
        new ShapeWidget(owner.widget(), toQColor(border), toQColor(hatch)), bounds)
{
    setVisible(visible);
    syncWidget();
}

} // namespace toolkit
