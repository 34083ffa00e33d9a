/*
 * Checks the theme's icon files and the window icon built by the toolkit against the source
 * picture, pixel by pixel. For each bitmap size the expected image is built here by an index rule,
 * while the SVG is painted rectangle by rectangle and compared with the source. ICON_ART,
 * ICON_DIR, APP_ID and ICON_SIZES must be defined as string literals when this is compiled.
 */
#include "toolkit/pixel_art_icon_p.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QXmlStreamReader>

#include <vector>

namespace {

QImage art() { return QImage(QStringLiteral(ICON_ART)).convertToFormat(QImage::Format_ARGB32); }

QString pngPath(int size)
{
    return QStringLiteral(ICON_DIR "/%1x%1/apps/" APP_ID ".png").arg(size);
}

// Gives the first differing pixel in row order as text, or an empty string when all agree. It
// walks the expected image's size, so the sizes must agree beforehand. Whole ARGB values are
// compared, including the colour stored under a fully transparent pixel.
QString differences(const QImage& seen, const QImage& expected)
{
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (seen.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(seen.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace

// The theme's icons and the window icon are the 32-pixel art with every art pixel drawn as a
// whole block of one colour: no blended colour, no art pixel wider than its neighbours.
class TestIcons : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails; the figures below rest on 32.
    void initTestCase() { QCOMPARE(art().size(), QSize(32, 32)); }

    // Each row must keep size = 32 * blocks / stride + 2 * margin: for 22 that is 32 * 1 / 2 + 2 *
    // 3.
    void evenPixels_data()
    {
        // blocks: icon pixels per art pixel; stride: art pixels per icon pixel, the one taken
        // being `offset` into each group; margin: transparent border around the art.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("margin");
        QTest::newRow("16: every other art pixel") << 16 << 1 << 2 << 1 << 0;
        QTest::newRow("22: the 16 one, centred") << 22 << 1 << 2 << 1 << 3;
        QTest::newRow("24: the 16 one, centred") << 24 << 1 << 2 << 1 << 4;
        QTest::newRow("32: the art") << 32 << 1 << 1 << 0 << 0;
        QTest::newRow("48: the art, centred") << 48 << 1 << 1 << 0 << 8;
        QTest::newRow("64: doubled") << 64 << 2 << 1 << 0 << 0;
        QTest::newRow("128: four times") << 128 << 4 << 1 << 0 << 0;
        QTest::newRow("256: eight times") << 256 << 8 << 1 << 0 << 0;
    }

    void evenPixels()
    {
        QFETCH(int, size);
        QFETCH(int, blocks);
        QFETCH(int, stride);
        QFETCH(int, offset);
        QFETCH(int, margin);
        const QImage source = art();
        QImage expected(size, size, QImage::Format_ARGB32);
        expected.fill(Qt::transparent);
        const int drawn = source.width() * blocks / stride;
        // Integer division maps an icon pixel to its art pixel. At size 16, x 5 takes 5 / 1 * 2 +
        // 1 = 11; at size 64, x 4 and x 5 both take 2. What lies outside the drawn square stays
        // transparent.
        for (int y = 0; y < drawn; ++y) {
            for (int x = 0; x < drawn; ++x)
                expected.setPixel(margin + x, margin + y,
                    source.pixel(x / blocks * stride + offset, y / blocks * stride + offset));
        }

        const QImage png(pngPath(size));
        QVERIFY2(!png.isNull(), qPrintable(pngPath(size)));
        QCOMPARE(png.size(), QSize(size, size));
        // Asked of the image as loaded, since the conversion to ARGB32 below would give it an
        // alpha channel anyway.
        QVERIFY(png.hasAlphaChannel());
        const QString theme = differences(png.convertToFormat(QImage::Format_ARGB32), expected);
        QVERIFY2(theme.isEmpty(), qPrintable(pngPath(size) + ": " + theme));

        const QPixmap window = toolkit::pixelArtIcon(source, { size }).pixmap(size, size);
        QCOMPARE(window.size(), QSize(size, size));
        const QString task
            = differences(window.toImage().convertToFormat(QImage::Format_ARGB32), expected);
        QVERIFY2(task.isEmpty(), qPrintable("window icon: " + task));
    }

    // A task bar takes the size it shows from the window icon when it is there, and scales
    // (blurs) otherwise: the window icon offers every size the theme has.
    void windowIconSizes()
    {
        QList<QSize> theme;
        for (const QString& size : QStringLiteral(ICON_SIZES).split(QLatin1Char(',')))
            theme.append(QSize(size.toInt(), size.toInt()));
        std::vector<int> sizes;
        for (const QSize& size : theme)
            sizes.push_back(size.width());
        // List comparison minds the order, so the icon must offer its sizes in the order of
        // ICON_SIZES.
        QCOMPARE(toolkit::pixelArtIcon(art(), sizes).availableSizes(), theme);
    }

    // The scalable icon, drawn square by square as its rectangles say, is the art exactly.
    void scalable()
    {
        QFile file(QStringLiteral(ICON_DIR "/scalable/apps/" APP_ID ".svg"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QXmlStreamReader svg(&file);
        QVERIFY(svg.readNextStartElement());
        QCOMPARE(svg.name(), QLatin1String("svg"));
        QCOMPARE(svg.attributes().value(QLatin1String("viewBox")), QLatin1String("0 0 32 32"));
        QCOMPARE(
            svg.attributes().value(QLatin1String("shape-rendering")), QLatin1String("crispEdges"));

        QImage drawn(32, 32, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        // The loop ends at the closing svg tag but also on a parse error, which is why hasError is
        // asked after it.
        while (svg.readNextStartElement()) {
            QCOMPARE(svg.name(), QLatin1String("rect"));
            const auto number = [&](const char* name) {
                bool ok = false;
                const int value = svg.attributes().value(QLatin1String(name)).toInt(&ok);
                // A missing or malformed number becomes -1, which the check below refuses: as x or
                // y it lies off the grid, as width or height it makes the rectangle empty.
                return ok ? value : -1;
            };
            const QRect square(number("x"), number("y"), number("width"), number("height"));
            QVERIFY2(QRect(0, 0, 32, 32).contains(square) && !square.isEmpty(),
                "rectangles lie on the art's grid");
            const QColor fill(svg.attributes().value(QLatin1String("fill")));
            QVERIFY(fill.isValid());
            // QRect's bottom and right are inclusive: y 4 with height 1 has bottom 4, hence <=.
            for (int y = square.top(); y <= square.bottom(); ++y) {
                for (int x = square.left(); x <= square.right(); ++x) {
                    QCOMPARE(qAlpha(drawn.pixel(x, y)), 0); // rectangles never overlap
                    // A six-digit fill has alpha 255, which marks the pixel as painted for the
                    // overlap test. fill-opacity is not read, so the comparison suits art whose
                    // pixels are either opaque or fully transparent.
                    drawn.setPixel(x, y, fill.rgba());
                }
            }
            // Without this the next readNextStartElement would meet the end of this rect and
            // return false, ending the loop after one rectangle.
            svg.skipCurrentElement();
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        // Pixels that no rectangle covered are still transparent, so a missing rectangle shows up
        // here.
        const QString found = differences(drawn, art());
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }
};

// The main function made here also creates the application object, which must exist before a
// QPixmap is used.
QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
