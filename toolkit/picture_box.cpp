/*
 * Draws a picture inside a sunken frame that can take the focus; the constructor loads it once
 * into the widget, and each paint draws it from there.
 */
#include "toolkit/picture_box.h"

#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QFrame>
#include <QPainter>
#include <QPixmap>

namespace toolkit {

namespace {

class PictureBoxWidget : public QFrame {
public:
    PictureBoxWidget(QWidget* parent, const std::string& picture)
        : QFrame(parent)
        , pixmap(toQString(picture))
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        // The picture is not scaled, so without the clip one larger than the inside would paint
        // over the two-pixel frame.
        painter.setClipRect(contentsRect());
        painter.drawPixmap(contentsRect().topLeft(), pixmap);
    }

private:
    QPixmap pixmap;
};

} // namespace

PictureBox::PictureBox(
    Form& owner, std::string name, const Bounds& bounds, const std::string& picture)
    : Control(owner, std::move(name), new PictureBoxWidget(owner.widget(), picture), bounds)
{
}

} // namespace toolkit
