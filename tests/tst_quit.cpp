/*
 * Drives the real windows with key presses, clicks and closes, then checks which windows are
 * shown, whether the program has ended and what became of the game's state. QtTest runs init and
 * cleanup around every test function and data row, so each starts from a new GameFixture;
 * yesEndsWithoutUnload drops it and builds its own application. The table test brings the program
 * into a Situation with enter, sends one Event with apply, and both settle before returning so
 * that the checks see the result. Windows are asked for again after each step, because closing the
 * game destroys its form and "No" can create another.
 */
#include "checked.h"
#include "designed.h"
#include "fixture.h"
#include "tests/player.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <optional>

namespace {

// The two asking states differ in whether the game window still exists, and the same answer has
// different results in them: "No" keeps score 7 in the first and gives score 0 in the second.
enum class Situation { Playing, AskingWhilePlaying, AskingAfterClosing };
enum class Event { EscapeInGame, CloseGame, No, Yes, CloseQuit };

// Gives an empty string while no window of the program is active, so a retried comparison simply
// fails and is tried again.
QString activeTitle()
{
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowTitle() : QString();
}

// Counts windows being shown, however briefly.
class ShowSpy : public QObject {
public:
    // A filter on the application object sees events for every object in its thread, so windows
    // created after the spy are counted too.
    ShowSpy() { qApp->installEventFilter(this); }
    ~ShowSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Child widgets get Show events as well, so isWindow() keeps only the top-level ones. The
        // isWidgetType() test has to come before the cast, since the watched object can be any
        // QObject.
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            ++shown;
        // False passes the event on, so counting does not change what is shown.
        return false;
    }
};

// The game window as designed, counting the runs of its Unload handler.
class CountedGame : public Form1 {
public:
    // Static, so the count can be read after the window it belongs to is destroyed. It also
    // carries over from one data row to the next, so the test sets it to 0 first.
    static inline int unloads = 0;
    void Form_Unload(std::int16_t& Cancel) override
    {
        ++unloads;
        Form1::Form_Unload(Cancel);
    }
};

} // namespace

// Makes the enum known to Qt's meta-type system, through which the test table stores its cells.
// The macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(Event)

// The quit window: how Escape, closing the game window, "Yes", "No" and its own close box move
// the program between playing, asking and ended.
class TestQuit : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;

    // Expects a new fixture with the game window open, which is why Playing needs no step.
    void enter(Situation situation)
    {
        switch (situation) {
        case Situation::Playing:
            break;
        case Situation::AskingWhilePlaying:
            typeInto(fixture->game()->widget(), Qt::Key_Escape);
            break;
        case Situation::AskingAfterClosing:
            fixture->game()->widget()->close();
            break;
        }
        GameFixture::settle();
    }

    // Uses the fixture's window pointers without a check: the first two events need an open game
    // window, the other three an open quit window. A new row in transitions_data must pair its
    // event with a situation that has that window.
    void apply(Event event)
    {
        switch (event) {
        case Event::EscapeInGame:
            typeInto(fixture->game()->widget(), Qt::Key_Escape);
            break;
        case Event::CloseGame:
            fixture->game()->widget()->close();
            break;
        case Event::No:
            fixture->quit()->Command2.click();
            break;
        case Event::Yes:
            fixture->quit()->Command1.click();
            break;
        case Event::CloseQuit:
            fixture->quit()->widget()->close();
            break;
        }
        GameFixture::settle();
    }

    // Closing the game window opens the quit window and destroys the game window.
    void closeGame()
    {
        fixture->game()->widget()->close();
        GameFixture::settle();
        // A failing QVERIFY returns from this helper only, not from the test, so the tests call it
        // through CHECKED.
        QVERIFY(!fixture->game());
        QVERIFY(fixture->quit());
    }

private slots:
    void init() { fixture.emplace(); }
    // Does nothing when the test has already reset the fixture itself.
    void cleanup() { fixture.reset(); }

    void transitions_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<Event>("event");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("score"); // "7" the same game, "0" a fresh one
        QTest::addColumn<QString>("active"); // empty: the window system's choice

        // The lists are compared in order, so each row must name the titles in the order
        // shownWindows() gives them.
        const QStringList both { "Quit", "game" };
        QTest::newRow("1 playing, Escape")
            << Situation::Playing << Event::EscapeInGame << both << false << "7"
            << "Quit";
        QTest::newRow("2 playing, game closed")
            << Situation::Playing << Event::CloseGame << QStringList { "Quit" } << false << ""
            << "Quit";
        QTest::newRow("3 asking while playing, Escape")
            << Situation::AskingWhilePlaying << Event::EscapeInGame << both << false << "7"
            << "Quit";
        QTest::newRow("4 asking while playing, game closed")
            << Situation::AskingWhilePlaying << Event::CloseGame << QStringList { "Quit" } << false
            << ""
            << "Quit";
        QTest::newRow("5 asking while playing, No")
            << Situation::AskingWhilePlaying << Event::No << both << false << "7"
            << "game";
        QTest::newRow("6 asking after closing, No")
            << Situation::AskingAfterClosing << Event::No << both << false << "0"
            << "game";
        QTest::newRow("7 asking while playing, Yes")
            << Situation::AskingWhilePlaying << Event::Yes << QStringList() << true << ""
            << "";
        QTest::newRow("7 asking after closing, Yes")
            << Situation::AskingAfterClosing << Event::Yes << QStringList() << true << ""
            << "";
        // Closing the quit window has two outcomes: with the game still open it goes on with its
        // score, but after the game was closed no window is left and the program ends.
        QTest::newRow("8 asking while playing, quit closed")
            << Situation::AskingWhilePlaying << Event::CloseQuit << QStringList { "game" } << false
            << "7"
            << "";
        QTest::newRow("9 asking after closing, quit closed")
            << Situation::AskingAfterClosing << Event::CloseQuit << QStringList() << true << ""
            << "";
    }

    void transitions()
    {
        QFETCH(Situation, situation);
        QFETCH(Event, event);
        QFETCH(QStringList, windows);
        QFETCH(bool, ended);
        QFETCH(QString, score);
        QFETCH(QString, active);

        // Marks this particular game, and must come before enter(), which may destroy the window.
        fixture->game()->Label2.setCaption("7");
        CHECKED(enter(situation));
        // The QPointer turns null if the widget is destroyed, so wasAsking records now whether
        // there was a quit window at all.
        const QPointer<QWidget> quitBefore = fixture->quit() ? fixture->quit()->widget() : nullptr;
        const bool wasAsking = quitBefore;
        // Where the player moved it: a window shown again stays there.
        const QPoint placed(70, 50);
        if (quitBefore)
            quitBefore->move(placed);

        CHECKED(apply(event));

        QCOMPARE(fixture->application().ended(), ended);
        QCOMPARE(shownWindows(), windows);
        // An end hides the windows without destroying their forms, so a window that is not shown
        // no longer means a null pointer and the checks below would not apply.
        if (ended)
            return;
        QCOMPARE(fixture->game() != nullptr, windows.contains("game"));
        QCOMPARE(fixture->quit() != nullptr, windows.contains("Quit"));
        // Rows 3 to 6 get here, with a quit window both before and after the event; it has to be
        // the same widget, not a new one in its place.
        if (wasAsking && fixture->quit()) {
            QVERIFY2(quitBefore, "the open quit window was destroyed");
            QCOMPARE(fixture->quit()->widget(), quitBefore.data());
            QCOMPARE(quitBefore->pos(), placed);
        }
        // Rows 2 and 4 leave no game window, so their empty score is not looked at.
        if (Form1* game = fixture->game()) {
            QCOMPARE(QString::fromStdString(game->Label2.Caption()), score);
            // The quit window never pauses the game.
            QCOMPARE(game->Timer1.Interval(), 1);
            QCOMPARE(game->Timer2.Interval(), 1);
            QVERIFY(game->Timer1.isRunning());
            QVERIFY(game->Timer2.isRunning());
        }
        // The window system may report activation late, hence the retried comparison.
        if (!active.isEmpty())
            QTRY_COMPARE(activeTitle(), active);
    }

    // The designed layout in pixels at 96 DPI, 15 twips a pixel.
    void designedLayout_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QRect>("pixels");
        // Each twip value divided by 15 gives the pixel value: 720 / 15 = 48, 240 / 15 = 16, 2415
        // / 15 = 161 and 375 / 15 = 25.
        QTest::newRow("Label1") << "Label1" << QRect(720, 240, 2415, 375) << QRect(48, 16, 161, 25);
        QTest::newRow("Command1") << "Command1" << QRect(360, 840, 1575, 315)
                                  << QRect(24, 56, 105, 21);
        QTest::newRow("Command2") << "Command2" << QRect(1920, 840, 1575, 315)
                                  << QRect(128, 56, 105, 21);
    }

    void designedLayout()
    {
        QFETCH(QString, control);
        QFETCH(QRect, twips);
        QFETCH(QRect, pixels);

        typeInto(fixture->game()->widget(), Qt::Key_Escape);
        Form2* quit = fixture->quit();
        QVERIFY(quit);
        QCOMPARE(quit->widget()->size(), QSize(255, 85)); // 3825 x 1275 twips
        QCOMPARE(quit->Caption(), "Quit");
        // The cast to the common base lets one conditional yield a label or a button. A name other
        // than "Label1" and "Command1" ends at Command2.
        const toolkit::Control& shown = control == "Label1"
            ? static_cast<toolkit::Control&>(quit->Label1)
            : control == "Command1" ? quit->Command1
                                    : quit->Command2;
        QCOMPARE(QRectF(shown.Left(), shown.Top(), shown.Width(), shown.Height()), QRectF(twips));
        QCOMPARE(shown.widget()->geometry(), pixels);
        // "Yes" reaches 15 twips, one pixel, into "No".
        QCOMPARE(quit->Command1.Left() + quit->Command1.Width() - quit->Command2.Left(), 15.f);
        // The same overlap in pixels: "Yes" ends at 24 + 105 = 129 and "No" starts at 128.
        QCOMPARE(quit->Command1.widget()
                     ->geometry()
                     .intersected(quit->Command2.widget()->geometry())
                     .width(),
            1);
    }

    void noAfterClosingGivesFreshGame()
    {
        // Changes captions, places, visibility, intervals and counters, so that anything carried
        // over into the next game would show. The reference dies with the window in closeGame(),
        // so the form is fetched again afterwards.
        Form1& old = *fixture->game();
        old.Label2.setCaption("12");
        old.Label3.setCaption("1");
        old.Image1.setLeft(3000);
        old.Image1.setTop(900);
        for (std::int16_t i = 0; i < old.Image2.size(); ++i) {
            old.Image2(i).setLeft(100 * i);
            old.Image2(i).setVisible(i % 2 == 0);
        }
        for (std::int16_t i = 0; i < old.Image3.size(); ++i) {
            old.Image3(i).setLeft(200 * i);
            old.Image3(i).setVisible(false);
        }
        old.Shape1.setLeft(1000);
        old.Shape1.setTop(1000);
        old.Shape1.setVisible(true);
        old.Timer1.setInterval(0);
        old.Timer2.setInterval(0);
        old.spawnIndex2 = 3;
        old.spawnIndex3 = 1;
        old.moveIndex3 = 2;
        old.moveIndex2 = 4;

        CHECKED(closeGame());
        fixture->quit()->Command2.click();
        GameFixture::settle();

        Form1* game = fixture->game();
        QVERIFY(game);
        QVERIFY(game->widget()->isVisible());
        QCOMPARE(game->Label2.Caption(), "0");
        QCOMPARE(game->Label3.Caption(), "3");
        QCOMPARE(game->Image1.Left(), designed::Image1Start.left);
        QCOMPARE(game->Image1.Top(), designed::Image1Start.top);
        QVERIFY(game->Image1.Visible());
        for (std::int16_t i = 0; i < 4; ++i) {
            QCOMPARE(game->Image2(i).Left(), designed::Image2Start[i].left);
            QCOMPARE(game->Image2(i).Top(), designed::Image2Start[i].top);
            QVERIFY(game->Image2(i).Visible());
        }
        for (std::int16_t i = 0; i < 2; ++i) {
            QCOMPARE(game->Image3(i).Left(), designed::Image3Start[i].left);
            QCOMPARE(game->Image3(i).Top(), designed::Image3Start[i].top);
            QVERIFY(game->Image3(i).Visible());
        }
        QCOMPARE(game->Shape1.Left(), 0.f);
        QCOMPARE(game->Shape1.Top(), 5040.f);
        QVERIFY(!game->Shape1.Visible());
        QCOMPARE(game->Timer1.Interval(), 1);
        QCOMPARE(game->Timer2.Interval(), 1);
        QVERIFY(game->Timer1.isRunning());
        QVERIFY(game->Timer2.isRunning());
        // A form object used again would still hold 3, 1, 2 and 4 here.
        QCOMPARE(game->spawnIndex2, 0);
        QCOMPARE(game->spawnIndex3, 0);
        QCOMPARE(game->moveIndex3, 0);
        QCOMPARE(game->moveIndex2, 0);
        // "No" leaves the quit window where it was.
        QVERIFY(fixture->quit());
        QVERIFY(fixture->quit()->widget()->isVisible());
    }

    void yesEndsWithoutUnload_data()
    {
        QTest::addColumn<bool>("gameOpen");
        QTest::newRow("asking while playing") << true;
        QTest::newRow("asking after closing") << false;
    }

    void yesEndsWithoutUnload()
    {
        QFETCH(bool, gameOpen);

        // The same program as the fixture's, with a game window that counts its Unload runs.
        fixture.reset();
        CountedGame::unloads = 0;
        // CountedGame stands in for Form1, so the form is still looked up as Form1 while its
        // Unload runs are counted.
        toolkit::Application app("Tavrel",
            { toolkit::describe<Form1, CountedGame>(), toolkit::describe<Form2>(),
                toolkit::describe<frmAbout>() });
        // With ticks held no timer handler runs, so the game changes only through the input sent
        // here.
        app.holdTicks(true);
        int messages = 0;
        app.setMessageBoxPresenter(
            [&messages](const std::string&, const std::string&) { ++messages; });
        auto& game = static_cast<Form1&>(app.showStartupForm());
        game.Label2.setCaption("5");
        if (gameOpen)
            typeInto(game.widget(), Qt::Key_Escape);
        else
            game.widget()->close();
        GameFixture::settle();
        auto* quit = app.find<Form2>();
        QVERIFY(quit);
        // The close has already run Unload once, while Escape leaves the game loaded. "Yes" must
        // leave either count as it is.
        const int unloads = gameOpen ? 0 : 1;
        QCOMPARE(CountedGame::unloads, unloads);

        // Created only now, so the windows opened on the way here are not counted. It stays until
        // the end of the test and so covers the later close and "No" as well.
        ShowSpy spy;
        quit->Command1.click();
        GameFixture::settle();

        QVERIFY(app.ended());
        QCOMPARE(CountedGame::unloads, unloads);
        QCOMPARE(spy.shown, 0);
        QCOMPARE(shownWindows(), QStringList());
        QCOMPARE(messages, 0);
        // Ending destroys nothing: the game window is still there as it was, its timers stopped.
        QCOMPARE(app.find<Form1>() != nullptr, gameOpen);
        // Only in this case may game be used: in the other row the close has destroyed the form it
        // refers to.
        if (gameOpen) {
            QCOMPARE(game.Label2.Caption(), "5");
            QVERIFY(!game.Timer1.isRunning());
            QVERIFY(!game.Timer2.isRunning());
            // Nothing runs after the end, not even a close of the game window.
            game.widget()->close();
            GameFixture::settle();
            QCOMPARE(CountedGame::unloads, 0);
            QVERIFY(app.find<Form1>());
        }
        // While the program runs, "No" brings up the game window, creating one if needed; after
        // the end it must neither show nor create one.
        if (auto* stillThere = app.find<Form2>())
            stillThere->Command2.click();
        GameFixture::settle();
        QCOMPARE(spy.shown, 0);
        QCOMPARE(app.find<Form1>() != nullptr, gameOpen);
    }

    void spaceAfterEscapeClicksYes()
    {
        typeInto(fixture->game()->widget(), Qt::Key_Escape);
        QVERIFY(fixture->quit());
        // Focus comes with activation and may lag behind the key press, and the space has to reach
        // the "Yes" button, so wait for it.
        QTRY_COMPARE(QApplication::focusWidget(), fixture->quit()->Command1.widget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(fixture->application().ended());
    }

    void secondEscapeLandsInQuitWindow()
    {
        QWidget* game = fixture->game()->widget();
        typeInto(game, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), fixture->quit()->Command1.widget());
        const QPointer<QWidget> quit = fixture->quit()->widget();

        // Goes to the focused button of the quit window, unlike row 3 of the table, which sends
        // the second Escape to the game window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        GameFixture::settle();

        // Neither button is a cancel button: Escape here clicks nothing.
        QVERIFY(!fixture->application().ended());
        QCOMPARE(shownWindows(), (QStringList { "Quit", "game" }));
        QCOMPARE(fixture->quit()->widget(), quit.data());
        QCOMPARE(QApplication::focusWidget(), fixture->quit()->Command1.widget());
        QCOMPARE(fixture->game()->widget(), game);
    }

    void accessKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ended");
        QTest::newRow("Alt+Y is Yes") << int(Qt::Key_Y) << true;
        QTest::newRow("Alt+N is No") << int(Qt::Key_N) << false;
    }

    void accessKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, ended);

        // After closing, so that "No" shows in a new game window.
        CHECKED(closeGame());
        typeInto(fixture->quit()->widget(), key, Qt::AltModifier);

        // An access key presses the button down for a moment; the click follows on release.
        if (ended) {
            QTRY_VERIFY(fixture->application().ended());
        } else {
            QTRY_VERIFY(fixture->game());
            // Checked only after the new game window has appeared, since before the click takes
            // effect it would hold for any key.
            QVERIFY(!fixture->application().ended());
            QCOMPARE(shownWindows(), (QStringList { "Quit", "game" }));
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the code moc generates for it is included after
// it.
QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
