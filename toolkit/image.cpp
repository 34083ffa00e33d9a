/*
 * Paints a picture in a bare widget, at its own size or stretched over the given bounds. The
 * widget loads the picture as it is made, before the control around it is complete, and keeps it
 * for every repaint. The control's constructor then reads the picture's size back from the widget.
 */
#include "toolkit/image.h"

#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace toolkit {

namespace {

class ImageWidget : public QWidget {
public:
    ImageWidget(QWidget* parent, const std::string& picture, Image::Fit fit)
        : QWidget(parent)
        , pixmap(toQString(picture))
        , fit(fit)
    {
        // Qt then does not erase the background before painting, so the picture has to cover the
        // whole widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QSize pictureSize() const { return pixmap.size(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Stretched pixel art is resampled, never blended: smoothing blurs it, worst on a HiDPI
        // screen, where the stretch comes close to the picture's own size.
        if (fit == Image::Fit::Stretch) {
            painter.drawPixmap(rect(), pixmap);
        } else {
            painter.drawPixmap(0, 0, pixmap);
        }
    }

private:
    QPixmap pixmap;
    Image::Fit fit;
};

ImageWidget* makeWidget(Form& owner, const std::string& picture, Image::Fit fit)
{
    return new ImageWidget(owner.widget(), picture, fit);
}

Bounds pictureBounds(float left, float top, const ImageWidget* widget)
{
    const QSize size = widget->pictureSize();
    return { left, top, toTwips(size.width()), toTwips(size.height()) };
}

} // namespace

Image::Image(Form& owner, std::string name, float left, float top, const std::string& picture)
    : Image(owner, std::move(name), Bounds { left, top, 0, 0 }, picture, Fit::PictureSize)
{
}

Image::Image(
    Form& owner, std::string name, const Bounds& bounds, const std::string& picture, Fit fit)
    : Control(owner, std::move(name), makeWidget(owner, picture, fit), bounds)
{
    // The size is known only once the widget has loaded the picture, so the width and height
    // passed in are replaced here, while left and top stay. A stretched picture keeps its bounds.
    if (fit == Fit::PictureSize) {
        const Bounds own
            = pictureBounds(bounds.left, bounds.top, static_cast<ImageWidget*>(widget()));
        setWidth(own.width);
        setHeight(own.height);
        syncWidget();
    }
}

} // namespace toolkit
