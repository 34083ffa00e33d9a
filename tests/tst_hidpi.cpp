#include "designed.h"
#include "fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

constexpr int Scale = 2;

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

QImage grabbed(QWidget* widget) { return rgb(widget->grab().toImage()); }

QRect devicePixels(const QRect& rect) { return QRect(rect.topLeft() * Scale, rect.size() * Scale); }

// The first pixel where two images of the same size differ, for a readable failure.
QString firstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(actual.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name());
    return {};
}

} // namespace

// At a device pixel ratio of 2 the pixel art stays pixel art, the text uses the finer pixels, and
// every control keeps its designed place.
class TestHiDpi : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;
    QWidget* gameWindow() { return fixture->game()->widget(); }

private slots:
    void init()
    {
        fixture.emplace();
        GameFixture::settle();
    }
    void cleanup() { fixture.reset(); }

    void windowHasTwiceThePixels()
    {
        QCOMPARE(gameWindow()->devicePixelRatioF(), qreal(Scale));
        const QPixmap grab = gameWindow()->grab();
        QCOMPARE(grab.devicePixelRatio(), qreal(Scale));
        QCOMPARE(grab.size(), designed::ClientSize * Scale);
    }

    // Each picture pixel is a 2x2 block of its own colour; a frame clips the picture it holds.
    void picturesDrawnCrisp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("frame");
        QTest::newRow("ship") << "Image1"
                              << ":/ship.xpm" << 0;
        QTest::newRow("circle") << "Image2(1)"
                                << ":/circle.xpm" << 0;
        QTest::newRow("square") << "Image3(0)"
                                << ":/square.xpm" << 0;
        QTest::newRow("lives icon") << "Picture1"
                                    << ":/ship.xpm" << 2;
    }

    void picturesDrawnCrisp()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(int, frame);
        auto* control = gameWindow()->findChild<QWidget*>(name);
        QVERIFY(control);
        const QImage source = rgb(QImage(picture));
        QVERIFY(!source.isNull());
        const QRect place
            = devicePixels(control->geometry().adjusted(frame, frame, -frame, -frame));
        const QImage expected
            = source.scaled(source.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .copy(0, 0, place.width(), place.height());
        const QImage actual = grabbed(gameWindow()).copy(place);
        const QString difference = firstDifference(actual, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A stretched picture is resampled, never blended: only the picture's own colours appear.
    void stretchedPictureKeepsItsColours()
    {
        fixture->game()->Label5_Click();
        GameFixture::settle();
        QVERIFY(fixture->about());
        QWidget* window = fixture->about()->widget();
        auto* control = window->findChild<QWidget*>("Image1");
        QVERIFY(control);
        const QImage source = rgb(QImage(":/about.xpm"));
        QSet<QRgb> colours;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                colours.insert(source.pixel(x, y));
        const QImage actual = grabbed(window).copy(devicePixels(control->geometry()));
        QCOMPARE(actual.size(), control->size() * Scale);
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                QVERIFY2(colours.contains(actual.pixel(x, y)),
                    qPrintable(QStringLiteral("pixel (%1, %2) is %3, not a colour of the picture")
                                   .arg(x)
                                   .arg(y)
                                   .arg(QColor(actual.pixel(x, y)).name())));
    }

    // The designed pixel places hold in Qt's pixels, and the window shows each control at twice
    // them in device pixels, wherever it is not covered by another.
    void controlsAtTwiceTheirPlaces_data() { designed::addPixelRows(); }

    void controlsAtTwiceTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, pixels);
        auto* control = gameWindow()->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), pixels);
        const QImage window = grabbed(gameWindow());
        const QImage own = grabbed(control);
        QCOMPARE(own.size(), pixels.size() * Scale);
        const QRegion shown = control->visibleRegion();
        QVERIFY(!shown.isEmpty());
        for (const QRect& part : shown) {
            const QRect inOwn = devicePixels(part);
            const QRect inWindow = inOwn.translated(pixels.topLeft() * Scale);
            const QString difference = firstDifference(window.copy(inWindow), own.copy(inOwn));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // Text drawn at device resolution has edges finer than a 2x2 block; text drawn at half the
    // resolution and scaled up would be made of 2x2 blocks only.
    void textStaysSharp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("score caption") << "Label1";
        QTest::newRow("banner") << "Label5";
    }

    void textStaysSharp()
    {
        QFETCH(QString, name);
        auto* label = gameWindow()->findChild<QLabel*>(name);
        QVERIFY(label);
        const QImage text = grabbed(label);
        const QRgb box = label->palette().color(QPalette::Window).rgb();
        int inked = 0, split = 0;
        for (int y = 0; y + 1 < text.height(); y += 2) {
            for (int x = 0; x + 1 < text.width(); x += 2) {
                const QRgb block[] = { text.pixel(x, y), text.pixel(x + 1, y), text.pixel(x, y + 1),
                    text.pixel(x + 1, y + 1) };
                if (std::all_of(std::begin(block), std::end(block),
                        [box](QRgb pixel) { return pixel == box; }))
                    continue;
                ++inked;
                if (std::any_of(std::begin(block), std::end(block),
                        [&block](QRgb pixel) { return pixel != block[0]; }))
                    ++split;
            }
        }
        QVERIFY2(inked > 0, "the label shows no text");
        QVERIFY2(split * 4 >= inked,
            qPrintable(QStringLiteral("only %1 of %2 inked blocks have finer edges")
                           .arg(split)
                           .arg(inked)));
    }
};

int main(int argc, char* argv[])
{
    // Read once when the application starts, so it must be set before; a screen factor from the
    // caller's desktop would multiply with it.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    QApplication app(argc, argv);
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
