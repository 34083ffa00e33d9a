#include "toolkit/qt_conversions_p.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace toolkit {

int toPixels(float twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }

float toTwips(int pixels) { return static_cast<float>(pixels) * TwipsPerPixel; }

QRect toPixels(const Bounds& bounds)
{
    const int left = toPixels(bounds.left);
    const int top = toPixels(bounds.top);
    const int right = toPixels(bounds.left + bounds.width);
    const int bottom = toPixels(bounds.top + bounds.height);
    return QRect(left, top, right - left, bottom - top);
}

QColor toQColor(const Colour& colour)
{
    if (!colour.system)
        return QColor(colour.red, colour.green, colour.blue);
    const QPalette palette = QApplication::palette();
    switch (*colour.system) {
    case SystemColour::ButtonText:
        return palette.color(QPalette::ButtonText);
    case SystemColour::MenuText:
        // Qt menus draw their text in the window-text role.
        return palette.color(QPalette::WindowText);
    }
    return Qt::black;
}

QFont toQFont(const Font& font)
{
    // Faces drawn to the same metrics as the designed one keep texts inside their designed boxes;
    // failing those, the style hint picks the system's sans-serif face.
    static const bool substitutesKnown = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
            { QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                QStringLiteral("Helvetica") });
        return true;
    }();
    (void)substitutesKnown;
    QFont result(toQString(font.name));
    // Where the designed face is missing, the system's sans-serif face of the same size takes over.
    result.setStyleHint(QFont::SansSerif);
    result.setPointSizeF(font.points);
    result.setWeight(static_cast<QFont::Weight>(font.weight));
    result.setItalic(font.italic);
    return result;
}

QString toQString(const std::string& text) { return QString::fromStdString(text); }

} // namespace toolkit
