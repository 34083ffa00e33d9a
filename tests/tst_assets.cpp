// The game draws these pictures straight from the resources and relies on their
// sizes and on a few colours (the ship's black foot rows, the enemies' greens).

#include <QImage>
#include <QSet>
#include <QSize>
#include <QTest>

namespace {

// Loads each picture by its resource name and checks its size, alpha channel or single pixels.
// Every test loads its own copy, so the tests share no state and may run in any order. A slot
// ending in _data supplies rows, and Qt Test runs the slot of the same name once for each row.
// Colours are compared as whole QRgb values; qRgb sets the alpha to 255, so a match also means
// that the pixel is opaque.
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Magenta = qRgb(255, 0, 255);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Green = qRgb(0, 255, 0);
constexpr QRgb DarkGreen = qRgb(0, 128, 0);

// A name that can't be loaded gives a null QImage of size 0 by 0, not an error, so callers must
// notice that themselves.
QImage load(const QString& name) { return QImage(QStringLiteral(":/") + name); }

// A null image has no pixels to visit and gives false.
bool contains(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

QString where(int x, int y) { return QStringLiteral("at (%1, %2)").arg(x).arg(y); }

} // namespace

class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void shape_data();
    void shape();
    void containsColour_data();
    void containsColour();
    void shipFootIsBlack();
    void circlePixel_data();
    void circlePixel();
    void squareBorder();
    void iconPalette();
};

void TestAssets::shape_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparent");

    QTest::newRow("ship") << "ship.xpm" << QSize(61, 34) << false;
    QTest::newRow("circle") << "circle.xpm" << QSize(18, 20) << false;
    QTest::newRow("square") << "square.xpm" << QSize(18, 20) << false;
    QTest::newRow("icon") << "icon.xpm" << QSize(32, 32) << true;
    QTest::newRow("about") << "about.xpm" << QSize(108, 143) << false;
}

void TestAssets::shape()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, transparent);

    const QImage image = load(name);
    QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(" did not load")));
    QCOMPARE(image.size(), size);
    // hasAlphaChannel reports on the image's format; it doesn't look for pixels that are really
    // transparent.
    QCOMPARE(image.hasAlphaChannel(), transparent);
}

void TestAssets::containsColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("ship magenta") << "ship.xpm" << Magenta;
    QTest::newRow("icon magenta") << "icon.xpm" << Magenta;
    QTest::newRow("icon red") << "icon.xpm" << Red;
}

void TestAssets::containsColour()
{
    QFETCH(QString, name);
    QFETCH(QRgb, colour);

    QVERIFY(contains(load(name), colour));
}

void TestAssets::shipFootIsBlack()
{
    const QImage ship = load(QStringLiteral("ship.xpm"));
    // Also stops a picture that failed to load, whose height is 0. With 34 rows the loop below
    // covers rows 26 to 33.
    QVERIFY(ship.height() > 8);
    for (int y = ship.height() - 8; y < ship.height(); ++y)
        for (int x = 0; x < ship.width(); ++x)
            QVERIFY2(ship.pixel(x, y) == Black, qPrintable(where(x, y)));
}

void TestAssets::circlePixel_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");

    // The corners follow from the 18 by 20 size: the last column is 17 and the last row 19.
    QTest::newRow("top-left corner") << QPoint(0, 0) << Black;
    QTest::newRow("top-right corner") << QPoint(17, 0) << Black;
    QTest::newRow("bottom-left corner") << QPoint(0, 19) << Black;
    QTest::newRow("bottom-right corner") << QPoint(17, 19) << Black;
    QTest::newRow("centre") << QPoint(9, 10) << Green;
    QTest::newRow("top edge middle") << QPoint(9, 0) << DarkGreen;
}

void TestAssets::circlePixel()
{
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);

    const QImage circle = load(QStringLiteral("circle.xpm"));
    // Keeps pixel() within the picture; the rectangle of a null image contains no point.
    QVERIFY(circle.rect().contains(point));
    QCOMPARE(circle.pixel(point), colour);
}

void TestAssets::squareBorder()
{
    const QImage square = load(QStringLiteral("square.xpm"));
    // Without this a null image would pass, since the loops would have nothing to compare.
    QVERIFY(!square.isNull());
    for (int y = 0; y < square.height(); ++y) {
        for (int x = 0; x < square.width(); ++x) {
            // The border is one pixel thick: 72 of the 360 pixels at 18 by 20.
            const bool border
                = x == 0 || y == 0 || x == square.width() - 1 || y == square.height() - 1;
            QVERIFY2(square.pixel(x, y) == (border ? DarkGreen : Green), qPrintable(where(x, y)));
        }
    }
}

void TestAssets::iconPalette()
{
    const QImage icon = load(QStringLiteral("icon.xpm")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!icon.isNull());

    QSet<QRgb> colours;
    int transparent = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Every fully transparent pixel is the same "None" entry, whatever RGB it carries.
            if (qAlpha(pixel) == 0) {
                ++transparent;
                // An opaque or partly transparent pixel has a nonzero alpha, so 0 can't collide
                // with a real colour.
                colours.insert(0);
            } else {
                colours.insert(pixel);
            }
        }
    }

    // The transparent entry counts as one of the 16.
    QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
    // The cast avoids integer division. For 32 by 32 pixels the limits allow 666 to 870
    // transparent ones.
    const double share = double(transparent) / (icon.width() * icon.height());
    QVERIFY2(share >= 0.65 && share <= 0.85, qPrintable(QString::number(share)));
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
