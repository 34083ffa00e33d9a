#include "toolkit/pixel_art_icon_p.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace toolkit {

QImage pixelArtAt(const QImage& art, int size)
{
    const QImage source = art.convertToFormat(QImage::Format_ARGB32);
    const int extent = std::max(source.width(), source.height());
    // Either each art pixel becomes a block of `factor` pixels, or one art pixel of each `stride`
    // becomes one pixel: any other ratio would give the art's pixels uneven widths.
    const int factor = std::max(size / std::max(extent, 1), 1);
    const int stride = (extent + size - 1) / size;
    const int width = stride > 1 ? (source.width() + stride - 1) / stride : source.width() * factor;
    const int height
        = stride > 1 ? (source.height() + stride - 1) / stride : source.height() * factor;
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;

    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QPoint from = stride > 1
                ? QPoint(x * stride, y * stride) + QPoint(1, 1) * (stride / 2)
                : QPoint(x / factor, y / factor);
            icon.setPixel(left + x, top + y,
                source.pixel(std::min(from.x(), source.width() - 1),
                    std::min(from.y(), source.height() - 1)));
        }
    }
    return icon;
}

namespace {

// Draws a size when it is asked for: the icon keeps only the art, not a picture of every size
// for as long as the program runs (the eight of them took 363 KiB).
class PixelArtIconEngine final : public QIconEngine {
public:
    // Converted once here, so that drawing a size does not convert the art again.
    PixelArtIconEngine(const QImage& art, const std::vector<int>& sizes)
        : art(art.convertToFormat(QImage::Format_ARGB32))
        , offered(sizes)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(pixelArtAt(art, side(size)));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return { side(size), side(size) };
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : offered)
            sizes.append({ size, size });
        return sizes;
    }

    QIconEngine* clone() const override { return new PixelArtIconEngine(art, offered); }
    QString key() const override { return QStringLiteral("PixelArtIconEngine"); }
    bool isNull() override { return art.isNull(); }

private:
    static int side(const QSize& size)
    {
        return std::max(std::min(size.width(), size.height()), 1);
    }

    QImage art;
    std::vector<int> offered;
};

} // namespace

QIcon pixelArtIcon(const QImage& art, const std::vector<int>& sizes)
{
    return QIcon(new PixelArtIconEngine(art, sizes));
}

} // namespace toolkit
