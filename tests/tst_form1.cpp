/*
 * Starts a fresh program for every test and compares the game window with the values in
 * designed.h: positions, sizes, captions, timers, colours, fonts and icon sizes. The remaining
 * tests drive addToCounter() on the counter labels and check that the score keeps its place as its
 * text grows and that resizing the window moves no control. The tests share just the fixture,
 * which init() fills and cleanup() empties, so no test depends on another's changes. Controls hold
 * positions in design units and their widgets hold pixels, so a test that changes a control calls
 * syncWidgets() before it reads the widget.
 */
#include "designed.h"
#include "fixture.h"

#include "game/counter_label.h"

#include <QIcon>
#include <QLabel>
#include <QTest>

#include <optional>

// The game window as designed, and the counters' arithmetic on their label texts.
class TestForm1 : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;
    // Dereferences both the optional and the window pointer, so it may be called only between
    // init() and cleanup() and while the game window is open.
    Form1& game() { return *fixture->game(); }

private slots:
    // Qt Test calls this before each data row too, so every row of a table starts with a new
    // program.
    void init() { fixture.emplace(); }
    void cleanup() { fixture.reset(); }

    void designedStart()
    {
        auto& game = this->game();
        QCOMPARE(game.Caption(), "game");
        QCOMPARE(game.widget()->size(), designed::ClientSize);
        QCOMPARE(game.Image1.Left(), designed::Image1Start.left);
        QCOMPARE(game.Image1.Top(), designed::Image1Start.top);
        QCOMPARE(game.Image1.Width(), 915.f);
        QCOMPARE(game.Image1.Height(), 510.f);

        for (std::int16_t i = 0; i < 4; ++i) {
            const designed::Place place = designed::Image2Start[i];
            QCOMPARE(std::pair(game.Image2(i).Left(), game.Image2(i).Top()),
                std::pair(place.left, place.top));
            QCOMPARE(game.Image2(i).Width(), 270.f);
            QCOMPARE(game.Image2(i).Height(), 300.f);
            QVERIFY(game.Image2(i).Visible());
        }
        for (std::int16_t i = 0; i < 2; ++i) {
            const designed::Place place = designed::Image3Start[i];
            QCOMPARE(std::pair(game.Image3(i).Left(), game.Image3(i).Top()),
                std::pair(place.left, place.top));
            QVERIFY(game.Image3(i).Visible());
        }
        QVERIFY(!game.Shape1.Visible());
        QCOMPARE(std::pair(game.Shape1.Left(), game.Shape1.Top()), std::pair(0.f, 5040.f));
        QCOMPARE(game.Label1.Caption(), "Score =");
        QCOMPARE(game.Label2.Caption(), "0");
        QCOMPARE(game.Label4.Caption(), "=");
        QCOMPARE(game.Label3.Caption(), "3");
        QCOMPARE(game.Label5.Caption(), "About");
        QCOMPARE(game.Timer1.Interval(), 1);
        QCOMPARE(game.Timer2.Interval(), 1);
        QVERIFY(game.Timer1.isRunning());
        QVERIFY(game.Timer2.isRunning());
        QCOMPARE(game.spawnIndex2, 0);
        QCOMPARE(game.spawnIndex3, 0);
        QCOMPARE(game.moveIndex3, 0);
        QCOMPARE(game.moveIndex2, 0);
        QVERIFY(!fixture->quit());
        QVERIFY(!fixture->about());
    }

    // Where each control sits on screen, in pixels of the client area.
    // The program hands the icon theme's sizes to the toolkit: a task bar finds each of them in
    // the window icon instead of scaling (blurring) the art.
    void iconOffersTheThemeSizes()
    {
        QList<QSize> theme;
        for (const int size : tavrel_identity::iconSizes)
            theme.append(QSize(size, size));
        QCOMPARE(game().widget()->windowIcon().availableSizes(), theme);
    }

    void widgetsAtTheirPixels_data() { designed::addPixelRows(); }

    void widgetsAtTheirPixels()
    {
        QFETCH(QString, name);
        // findChild() searches by object name and gives null when no widget has it, so the check
        // below must come before the geometry is read.
        auto* widget = game().widget()->findChild<QWidget*>(name);
        QVERIFY(widget);
        QTEST(widget->geometry(), "pixels");
    }

    void labelColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("box");
        const QColor green(designed::Green), red(designed::Red), black(designed::Black);
        QTest::newRow("score caption") << "Label1" << green << black;
        QTest::newRow("score") << "Label2" << green << black;
        QTest::newRow("equals") << "Label4" << red << black;
        QTest::newRow("lives") << "Label3" << red << black;
        QTest::newRow("banner") << "Label5" << QColor(designed::Yellow) << black;
    }

    void labelColours()
    {
        QFETCH(QString, name);
        auto* label = game().widget()->findChild<QLabel*>(name);
        QVERIFY(label);
        QTEST(label->palette().color(QPalette::WindowText), "text");
        // A label paints its Window colour only when it fills its own background; without this
        // check the right palette could still leave the box undrawn.
        QVERIFY(label->autoFillBackground());
        QTEST(label->palette().color(QPalette::Window), "box");
    }

    void bannerFont()
    {
        const QFont font = game().Label5.widget()->font();
        QCOMPARE(font.pointSizeF(), 24.0);
        QVERIFY(font.bold());
        QVERIFY(font.italic());
        QCOMPARE(game().Label2.widget()->font().pointSizeF(), 18.0);
        QVERIFY(!game().Label2.widget()->font().italic());
    }

    void counterArithmetic_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("after");
        QTest::newRow("9 + 1") << "9" << 1.0 << "10";
        QTest::newRow("1 + 2") << "1" << 2.0 << "3";
        QTest::newRow("0 - 1") << "0" << -1.0 << "-1";
        QTest::newRow("-1 - 1") << "-1" << -1.0 << "-2";
        QTest::newRow("99998 + 2") << "99998" << 2.0 << "100000";
        // A format with six significant digits, such as %g, writes 100000 in full but turns
        // 1000000 into 1e+06, so this row is the one that shows such a format in use.
        QTest::newRow("999999 + 1") << "999999" << 1.0 << "1000000";
    }

    void counterArithmetic()
    {
        QFETCH(QString, before);
        QFETCH(double, change);
        game().Label2.setCaption(before.toStdString());
        addToCounter(game().Label2, change);
        QTEST(QString::fromStdString(game().Label2.Caption()), "after");
    }

    // A locale with a decimal comma and digit grouping must not leak into the counters.
    void counterIgnoresTheLocale()
    {
        // The default locale belongs to the whole process. It is set back before the comparison
        // because a failing QCOMPARE returns at once and would leave the German locale to the
        // later tests. With grouping, 1001 would read 1.001.
        QLocale::setDefault(QLocale(QLocale::German));
        game().Label2.setCaption("999");
        addToCounter(game().Label2, 2);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(game().Label2.Caption(), "1001");
    }

    void autoSizedLabelKeepsItsLeftEdge()
    {
        auto& score = game().Label2;
        // Measured while the caption is still the designed "0", so the width is that of one digit;
        // 9 + 1 then gives the two digits of "10".
        const float narrow = score.Width();
        score.setCaption("9");
        addToCounter(score, 1);
        QCOMPARE(score.Caption(), "10");
        QVERIFY(score.Width() > narrow);
        QCOMPARE(score.Left(), 2280.f);
        QCOMPARE(score.Top(), 5400.f);
        // Brings the widgets up to date with their controls before they are read. The design has
        // 15 units to a pixel here: 2280 / 15 = 152.
        game().syncWidgets();
        QCOMPARE(score.widget()->x(), 152);
        QCOMPARE(static_cast<QLabel*>(score.widget())->text(), "10");

        auto& lives = game().Label3;
        const float withoutSign = lives.Width();
        // 0 - 1 gives "-1", which must come out wider than the designed "3" while the left edge
        // stays at 4920.
        lives.setCaption("0");
        addToCounter(lives, -1);
        QVERIFY(lives.Width() > withoutSign);
        QCOMPARE(lives.Left(), 4920.f);
    }

    void resizingMovesNothing()
    {
        QWidget* window = game().widget();
        // The list of children and the list of their places run in parallel, so the same index in
        // both means the same widget after the resize.
        const auto before = window->findChildren<QWidget*>();
        QList<QRect> places;
        for (QWidget* child : before)
            places << child->geometry();
        window->resize(900, 700);
        window->showMaximized();
        // Lets the pending resize and layout events arrive; compared earlier, the places could
        // look unchanged merely because nothing had been handled yet.
        QCoreApplication::processEvents();
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(before[i]->geometry(), places[i]);
        QCOMPARE(game().Image1.Left(), 1800.f);
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
