#pragma once

// Pixel art at the sizes a desktop shows icons in, every art pixel kept a block of one colour.

#include <QIcon>
#include <QImage>

#include <vector>

namespace toolkit {

// The art centred on a transparent square of that size, enlarged by the largest whole factor that
// fits; art too big for the square keeps one pixel of each two in each direction instead.
QImage pixelArtAt(const QImage& art, int size);
// The art at every size asked for; it offers the given sizes, those of the program's icon theme,
// so that a task bar finds its size ready-made and never blurs the art by scaling it.
QIcon pixelArtIcon(const QImage& art, const std::vector<int>& sizes);

} // namespace toolkit
