#include <QImage>
#include <QTest>

// The theme's icons are the window icon's pixel art scaled by nearest neighbour: each icon pixel
// is the art pixel under its centre (the upper or left one where the centre falls on an edge),
// transparency included, so no colour is ever blended.
class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void nearestNeighbour_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : { 16, 32, 48, 64, 128 })
            QTest::addRow("%dx%d", size, size) << size;
    }

    void nearestNeighbour()
    {
        QFETCH(int, size);
        const QImage art = QImage(QStringLiteral(ICON_ART)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(art.size(), QSize(32, 32));
        const QString path = QStringLiteral(ICON_DIR "/%1x%1/apps/tavrel.png").arg(size);
        const QImage png(path);
        QVERIFY2(!png.isNull(), qPrintable(path));
        QCOMPARE(png.size(), QSize(size, size));
        QVERIFY(png.hasAlphaChannel());
        const QImage icon = png.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int artX = ((2 * x + 1) * art.width() - 1) / (2 * size);
                const int artY = ((2 * y + 1) * art.height() - 1) / (2 * size);
                if (icon.pixel(x, y) != art.pixel(artX, artY))
                    QFAIL(qPrintable(
                        QStringLiteral("pixel (%1, %2) is #%3, art pixel (%4, %5) is #%6")
                            .arg(x)
                            .arg(y)
                            .arg(icon.pixel(x, y), 8, 16, QLatin1Char('0'))
                            .arg(artX)
                            .arg(artY)
                            .arg(art.pixel(artX, artY), 8, 16, QLatin1Char('0'))));
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestIcons)
#include "tst_icons.moc"
