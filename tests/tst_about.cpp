/*
 * Clicks the game's banner, works the About window it opens by button, key or close box, and then
 * looks at three things: which windows are shown, whether the About window still exists, and the
 * intervals of the two timers. An interval of 0 means paused and 1 means running. Each test starts
 * from a fresh game in a fresh fixture, and lets the application settle after a click or a close
 * before it looks at the windows left. Later tests close the game itself while the About window
 * stays open.
 */
#include "fixture.h"
#include "tests/player.h"

#include "tests/registry_seeding.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <map>
#include <optional>

// The About window and the pause it makes of the game's two timers.
class TestAbout : public QObject {
    Q_OBJECT

    std::optional<registry_seeding::Cleared> registry;
    // Declared after the registry guard and built after it, so the game lives wholly within the
    // cleared registry.
    std::optional<GameFixture> fixture;

    // With no position given, QTest clicks the middle of the widget.
    void clickBanner() { QTest::mouseClick(fixture->game()->Label5.widget(), Qt::LeftButton); }

    // A failed check returns from this helper alone: the test that called it is marked as failed
    // but runs on. The game must exist, so a test that has closed it cannot call this.
    void checkIntervals(int expected)
    {
        Form1* game = fixture->game();
        QVERIFY(game);
        QCOMPARE(game->Timer1.Interval(), expected);
        QCOMPARE(game->Timer2.Interval(), expected);
        QCOMPARE(game->Timer1.isRunning(), expected != 0);
        QCOMPARE(game->Timer2.isRunning(), expected != 0);
    }

private slots:
    // QtTest runs this before every test and before every data row, so no row sees the windows or
    // timers of another.
    void init()
    {
        // Should a key reach "System Info..." by mistake, it finds nothing and says so.
        registry.emplace();
        fixture.emplace();
    }

    void cleanup()
    {
        // The reverse of init: the game is gone before the registry guard is released.
        fixture.reset();
        registry.reset();
    }

    // A click on the banner is the left button pressed and let go over it; any other press
    // leaves the game running and opens nothing.
    void bannerClick_data()
    {
        QTest::addColumn<int>("button");
        // A key of the places map in bannerClick; a name missing there makes its at() throw.
        QTest::addColumn<QString>("releasedAt");
        QTest::addColumn<bool>("opens");

        QTest::newRow("left, let go where pressed") << int(Qt::LeftButton) << "inside" << true;
        QTest::newRow("left, let go at its far corner")
            << int(Qt::LeftButton) << "far corner" << true;
        QTest::newRow("right") << int(Qt::RightButton) << "inside" << false;
        QTest::newRow("middle") << int(Qt::MiddleButton) << "inside" << false;
        QTest::newRow("left, let go just right of it")
            << int(Qt::LeftButton) << "right of it" << false;
        QTest::newRow("left, let go above it") << int(Qt::LeftButton) << "above it" << false;
    }

    void bannerClick()
    {
        QFETCH(int, button);
        QFETCH(QString, releasedAt);
        QFETCH(bool, opens);

        QWidget* banner = fixture->game()->Label5.widget();
        // In a QRect, right() and bottomRight() are the last pixels inside. For a banner 100 wide,
        // right() is 99, so "far corner" is still on it and right() + 1 is the first column off
        // it.
        const QRect area = banner->rect();
        const QPoint pressed(30, 10);
        const std::map<QString, QPoint> places { { "inside", pressed },
            { "far corner", area.bottomRight() }, { "right of it", { area.right() + 1, 10 } },
            { "above it", { 30, -1 } } };
        const auto which = static_cast<Qt::MouseButton>(button);
        QTest::mousePress(banner, which, {}, pressed);
        // The release goes to the banner even when the point lies outside, just as Qt gives a
        // release to the widget that took the press.
        QTest::mouseRelease(banner, which, {}, places.at(releasedAt));
        GameFixture::settle();
        QCOMPARE(fixture->about() != nullptr, opens);
        QCOMPARE(shownWindows(),
            opens ? QStringList({ "About Tavrel", "game" }) : QStringList({ "game" }));
        checkIntervals(opens ? 0 : 1);
    }

    // The steps run in order; open and interval describe the state after the last one. The close
    // box leaves the interval at 0, and OK alone brings it back to 1.
    void pause_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("interval");

        QTest::newRow("1 banner opens and pauses") << QStringList { "banner" } << true << 0;
        QTest::newRow("2 OK resumes and closes") << QStringList { "banner", "ok" } << false << 1;
        QTest::newRow("3 close box closes, still paused")
            << QStringList { "banner", "close" } << false << 0;
        QTest::newRow("4 banner again while open")
            << QStringList { "banner", "banner" } << true << 0;
        QTest::newRow("4 banner again after the game was activated")
            << QStringList { "banner", "game", "banner" } << true << 0;
        QTest::newRow("5 banner after the close box opens a new one")
            << QStringList { "banner", "close", "banner" } << true << 0;
        QTest::newRow("5 then OK resumes")
            << QStringList { "banner", "close", "banner", "ok" } << false << 1;
    }

    void pause()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, open);
        QFETCH(int, interval);

        for (const QString& step : steps) {
            // A QPointer turns null when its widget is destroyed, which is how the checks below
            // tell a destroyed window from a hidden one.
            const QPointer<QWidget> before
                = fixture->about() ? fixture->about()->widget() : nullptr;
            // Where the player moved it: a window shown again stays there.
            const QPoint placed(40 + 10 * int(steps.size()), 30);
            // Noted before the step, since the step may destroy the window and so empty the
            // pointer.
            const bool wasOpen = before;
            if (before)
                before->move(placed);
            if (step == "banner") {
                clickBanner();
            } else if (step == "game") {
                QWidget* game = fixture->game()->widget();
                game->activateWindow();
                QTRY_VERIFY(game->isActiveWindow());
                // This step changes the active window and nothing else. Going on would reach the
                // last branch below, which expects the About window to be gone.
                continue;
            } else if (step == "ok") {
                fixture->about()->cmdOK.click();
            } else {
                // Also catches a misspelt step in the data.
                QCOMPARE(step, "close");
                fixture->about()->widget()->close();
            }
            GameFixture::settle();

            if (step == "banner") {
                QVERIFY(fixture->about());
                // Only a window that was closed is made again, and its Load sets the caption.
                if (wasOpen) {
                    QVERIFY2(before, "the open About window was destroyed");
                    QCOMPARE(fixture->about()->widget(), before.data());
                    // In the row of two banner clicks the window was moved to (60, 30) before the
                    // second, and must still be there.
                    QCOMPARE(before->pos(), placed);
                }
                QCOMPARE(fixture->about()->Caption(), "About Tavrel");
                // Activation may arrive some time after the window is shown, so this waits for it.
                QTRY_COMPARE(QApplication::activeWindow(), fixture->about()->widget());
            } else {
                QVERIFY(!fixture->about());
                QVERIFY(before.isNull());
            }
        }

        const QStringList windows
            = open ? QStringList { "About Tavrel", "game" } : QStringList { "game" };
        QCOMPARE(shownWindows(), windows);
        checkIntervals(interval);
        QVERIFY(!fixture->application().ended());
    }

    // The picture fills Image1's box, resampled to it, not cut off at the box's edges.
    void pictureIsStretchedToItsBox()
    {
        clickBanner();
        QWidget* image = fixture->about()->Image1.widget();
        QCOMPARE(image->size(), QSize(55, 71)); // 825 x 1065 twips
        // Both pictures are brought to one pixel format, so that equal colours compare as equal
        // numbers.
        const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = QImage(":/about.xpm").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(108, 143));
        // By default scaled() ignores the aspect ratio and takes the nearest pixel, so 108 x 143
        // becomes exactly 55 x 71.
        const QImage stretched = picture.scaled(image->size());
        // What the box would show if the picture were drawn at its own size from the top left
        // corner.
        const QImage clipped = picture.copy(QRect(QPoint(0, 0), image->size()));

        // Counts the places where the two differ. It walks the size of the first, so both must be
        // equally large.
        const auto differing = [](const QImage& a, const QImage& b) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x)
                    count += a.pixel(x, y) != b.pixel(x, y);
            }
            return count;
        };
        // 3905 pixels: the two references must differ at more than 976 of them, and the widget may
        // differ from the stretched one at fewer than 195.
        const int pixels = 55 * 71;
        // The picture must tell the two apart, or this test could not.
        QVERIFY(differing(stretched, clipped) > pixels / 4);
        // Nearest-pixel sampling may pick a neighbour at a few places.
        QVERIFY2(differing(shown, stretched) < pixels / 20,
            qPrintable(QString("%1 of %2 pixels differ from the stretched picture")
                           .arg(differing(shown, stretched))
                           .arg(pixels)));
    }

    void opensWithFocusOnOK()
    {
        clickBanner();
        QVERIFY(fixture->about());
        QCOMPARE(fixture->about()->Caption(), "About Tavrel");
        QTRY_COMPARE(QApplication::activeWindow(), fixture->about()->widget());
        // Qt has no focus widget while none of its windows is active, hence the wait above.
        QCOMPARE(QApplication::focusWidget(), fixture->about()->cmdOK.widget());
    }

    void keysWorkWhilePaused()
    {
        clickBanner();
        Form1& game = *fixture->game();
        QWidget* window = game.widget();

        typeInto(window, Qt::Key_6);
        QCOMPARE(game.Image1.Left(), 1900.f);
        typeInto(window, Qt::Key_2);
        QCOMPARE(game.Image1.Top(), 1900.f);
        typeInto(window, Qt::Key_8);
        // Top went to 1900 with 2, and 8 takes the same 100 off again.
        QCOMPARE(game.Image1.Top(), 1800.f);

        // Back in the row of the two square enemies, both ahead of the ship.
        typeInto(window, Qt::Key_5);
        QVERIFY(!game.Image3(0).Visible());
        QVERIFY(!game.Image3(1).Visible());
        // Both enemies are hit and counted by the key press itself, as the timers still stand at
        // 0.
        QCOMPARE(game.Label2.Caption(), "2");
        checkIntervals(0);

        typeInto(window, Qt::Key_Escape);
        QVERIFY(fixture->quit());
        // The game is still there behind the Quit window, and Escape has not set its timers going.
        checkIntervals(0);
    }

    // In Qt, Return is the main key and Enter the one on the keypad, so each has a row.
    void keysClickOK_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("tabFirst");

        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("Escape with the focus on System Info") << int(Qt::Key_Escape) << true;
    }

    void keysClickOK()
    {
        QFETCH(int, key);
        QFETCH(bool, tabFirst);

        clickBanner();
        // This reference is dead once the key has closed the window; the checks after that ask the
        // fixture again.
        frmAbout& about = *fixture->about();
        QTRY_COMPARE(QApplication::focusWidget(), about.cmdOK.widget());
        if (tabFirst) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), about.cmdSysInfo.widget());
        }

        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        GameFixture::settle();

        QVERIFY(!fixture->about());
        checkIntervals(1);
        // System Info would have left a message here, so an empty list shows that the key clicked
        // OK even with the focus on the other button.
        QVERIFY(fixture->messages.empty());
    }

    void newGameRunsWhileAboutOpen()
    {
        clickBanner();
        const QPointer<QWidget> about = fixture->about()->widget();
        fixture->game()->widget()->close();
        GameFixture::settle();
        QCOMPARE(shownWindows(), (QStringList { "About Tavrel", "Quit" }));

        fixture->quit()->Command2.click();
        GameFixture::settle();
        // The pause was made on the game that was closed; the new one starts with its timers
        // running, and the same About window stays open.
        checkIntervals(1);
        QVERIFY(fixture->about());
        QCOMPARE(fixture->about()->widget(), about.data());

        // A mark on the new game: if OK replaced the game instead of resuming it, the 4 would be
        // lost.
        fixture->game()->Label2.setCaption("4");
        fixture->about()->cmdOK.click();
        GameFixture::settle();

        checkIntervals(1);
        QCOMPARE(fixture->game()->Label2.Caption(), "4");
        QCOMPARE(shownWindows(), (QStringList { "Quit", "game" }));
        QVERIFY(!fixture->application().ended());
    }

    void aboutOutlivesTheGame()
    {
        clickBanner();
        fixture->game()->widget()->close();
        GameFixture::settle();
        fixture->quit()->widget()->close();
        GameFixture::settle();

        QCOMPARE(shownWindows(), QStringList { "About Tavrel" });
        // One open window is enough to keep the application from ending.
        QVERIFY(!fixture->application().ended());

        // OK finds no game to resume and makes none, hidden or shown: the last window goes.
        fixture->about()->cmdOK.click();
        GameFixture::settle();

        QVERIFY(!fixture->game());
        QVERIFY(!fixture->about());
        // The list of forms would also show one that was made but kept hidden, which the shown
        // windows would not.
        QVERIFY(fixture->application().openForms().empty());
        QVERIFY(fixture->application().ended());
        QCOMPARE(shownWindows(), QStringList());
    }
};

// Makes a main that sets up a QApplication and runs the private slots. The class is declared in a
// .cpp file, so the code moc makes for it has to be included after it.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
