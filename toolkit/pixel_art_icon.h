#pragma once

// Pixel art at the sizes a desktop shows icons in, every art pixel kept a block of one colour.

#include <QIcon>
#include <QImage>

#include <array>

namespace toolkit {

// The sizes of the icon theme and of the window icon, so a task bar finds its size ready-made
// and never blurs the art by scaling it.
inline constexpr std::array IconSizes { 16, 22, 24, 32, 48, 64, 128, 256 };

// The art centred on a transparent square of that size, enlarged by the largest whole factor that
// fits; art too big for the square keeps one pixel of each two in each direction instead.
QImage pixelArtAt(const QImage& art, int size);
// The art at every size asked for; it offers the sizes of IconSizes.
QIcon pixelArtIcon(const QImage& art);

} // namespace toolkit
