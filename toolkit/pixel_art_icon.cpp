#include "toolkit/pixel_art_icon.h"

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

QIcon pixelArtIcon(const QImage& art)
{
    QIcon icon;
    for (const int size : IconSizes)
        icon.addPixmap(QPixmap::fromImage(pixelArtAt(art, size)));
    return icon;
}

} // namespace toolkit
