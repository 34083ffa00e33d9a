/*
 * Turns one picture into one icon file, chosen by the size argument: a positive number gives a PNG
 * drawn by toolkit::pixelArtAt, the word scalable an SVG from writeSvg. main checks the arguments,
 * loads the picture, creates the output directory and then writes. The exit status is 2 for a
 * wrong command line, 1 when reading or writing fails and 0 on success.
 */
#include "toolkit/pixel_art_icon_p.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

// Each row's runs of one colour become rectangles on the art's own pixel grid; crisp edges keep
// the squares from being smoothed into their neighbours at any size.
bool writeSvg(const QImage& picture, const QString& output)
{
    const QImage art = picture.convertToFormat(QImage::Format_ARGB32);
    // QSaveFile replaces the output only on commit, so a failed write leaves an earlier icon in
    // place.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter svg(&file);
    svg.setAutoFormatting(true);
    svg.writeStartDocument();
    svg.writeStartElement(QStringLiteral("svg"));
    svg.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    svg.writeAttribute(QStringLiteral("width"), QString::number(art.width()));
    svg.writeAttribute(QStringLiteral("height"), QString::number(art.height()));
    svg.writeAttribute(
        QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(art.width()).arg(art.height()));
    svg.writeAttribute(QStringLiteral("shape-rendering"), QStringLiteral("crispEdges"));
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width();) {
            const QRgb colour = art.pixel(x, y);
            int end = x + 1;
            // Finds the end of the run: in a row that starts A A A B, x is 0 and end stops at 3,
            // giving one rectangle of width 3, and the next run starts at 3.
            while (end < art.width() && art.pixel(end, y) == colour)
                ++end;
            // Transparent runs write nothing, but x still moves past them.
            if (qAlpha(colour) != 0) {
                svg.writeEmptyElement(QStringLiteral("rect"));
                svg.writeAttribute(QStringLiteral("x"), QString::number(x));
                svg.writeAttribute(QStringLiteral("y"), QString::number(y));
                svg.writeAttribute(QStringLiteral("width"), QString::number(end - x));
                svg.writeAttribute(QStringLiteral("height"), QStringLiteral("1"));
                svg.writeAttribute(
                    QStringLiteral("fill"), QColor(colour).name(QColor::HexRgb).toLower());
                // The fill name carries no alpha, so partial alpha is written apart: 128 becomes
                // about 0.502.
                if (qAlpha(colour) != 255)
                    svg.writeAttribute(
                        QStringLiteral("fill-opacity"), QString::number(qAlpha(colour) / 255.0));
            }
            x = end;
        }
    }
    svg.writeEndDocument();
    return !svg.hasError() && file.commit();
}

} // namespace

// Draws the game's pixel-art icon for the desktop's icon theme: a PNG of one size, made by the
// same rule as the window icon, or ("scalable") an SVG of the art's pixels as squares.
int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE SIZE|scalable OUTPUT\n", argv[0]);
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QString sizeText = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    const bool scalable = sizeText == QLatin1String("scalable");
    bool isNumber = false;
    const int size = sizeText.toInt(&isNumber);
    // The word scalable fails toInt too, so it has to be let through first.
    if (!scalable && (!isNumber || size <= 0)) {
        std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[2]);
        return 2;
    }

    const QImage art(picture);
    if (art.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    // mkpath also succeeds when the directory is already there, and its failure stops the write
    // from being tried. The format is named, so the output's extension does not choose it.
    const bool written = QDir().mkpath(QFileInfo(output).absolutePath())
        && (scalable ? writeSvg(art, output) : toolkit::pixelArtAt(art, size).save(output, "PNG"));
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
