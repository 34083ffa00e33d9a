#pragma once

// The one place where the toolkit's designed units meet Qt's.

#include "toolkit/bounds.h"
#include "toolkit/colour.h"
#include "toolkit/font.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>

namespace toolkit {

inline constexpr float TwipsPerPixel = 15; // at 96 DPI; Qt's device-independent pixels do HiDPI

int toPixels(float twips);
float toTwips(int pixels);
// Edges are rounded, not sizes, so neighbouring controls meet where the design has them meet.
QRect toPixels(const Bounds& bounds);

QColor toQColor(const Colour& colour);
QFont toQFont(const Font& font);
QString toQString(const std::string& text);

} // namespace toolkit
