/*
 * Runs the game as a separate process on a display started by the test, then has another client
 * unmap or destroy one of its windows and checks what comes back. One test instead checks the
 * stacking order on a display without a window manager. init() and cleanup() give a test its own
 * game process; the helpers share on, gameWindow and client. shoot() crops the screen to client,
 * so after a new game window appears both gameWindow and client must be read again before pictures
 * are compared. Results are polled, because the game and the X server answer in their own time.
 */
#include "checked.h"
#include "desktop.h"
#include "field.h"
#include "field_watch.h"
#include "poll.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// ShipStart, ShipUp and Banner count from the top left corner of the game's client area. Aside
// goes to Desktop::move() as it stands, without that corner added.
constexpr QPoint ShipStart { 120, 120 };
constexpr QPoint ShipUp { 120, 113 }; // after one "8": Top 1700
constexpr QPoint Banner { 264, 412 };
constexpr QPoint Aside { 640, 440 };

} // namespace

// What X lets one program do to another's windows, and what the X server alone decides where no
// window manager runs: the game is driven as a player would, while another client takes its
// windows away.
class TestWindowSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowTakenAway_data();
    void windowTakenAway();
    void messageBoxTakenAway();
    void showingAnOpenWindowRaisesIt();

private:
    void startGame(const Desktop& on);
    void waitForWindow(const QString& title, quint64& window, int milliseconds = 5000);
    void waitForNoWindow(const QString& title);
    void takeAway(quint64 window, const QString& how);
    QImage shoot();
    void expectShipAt(QPoint place);
    void moveShipUp();

    Desktop desktop;
    // The display the current game runs on; the helpers go through this pointer, not through
    // desktop.
    const Desktop* on = &desktop;
    field::Pictures pictures;
    std::unique_ptr<QProcess> game;
    quint64 gameWindow = 0;
    // Where the game window's contents lie on the screen. It goes stale when the game window is
    // replaced.
    QRect client;
};

void TestWindowSystem::initTestCase()
{
    QVERIFY2(pictures.load(TAVREL_ASSETS), "the game's pictures do not load");
    QString error;
    QVERIFY2(desktop.start(error), qPrintable(error));
}

void TestWindowSystem::init()
{
    // startGame() may have pointed this at a Desktop local to the previous test, which no longer
    // exists.
    on = &desktop;
    // That test starts its game on a display of its own. The match is by name, so renaming the
    // slot means changing this string too.
    if (QTest::currentTestFunction() != QLatin1String("showingAnOpenWindowRaisesIt"))
        CHECKED(startGame(desktop));
}

// Also called from within showingAnOpenWindowRaisesIt(). reset() leaves game null, so the second
// run skips both the output and the kill.
void TestWindowSystem::cleanup()
{
    if (game && QTest::currentTestFailed())
        qInfo("the game's output: %s", game->readAll().constData());
    if (game) {
        game->kill();
        game->waitForFinished(3000);
    }
    game.reset();
    gameWindow = 0;
}

// The order matters: on is set first because the wait for the window reads it, and client is set
// before the picture check because shoot() crops to it. Waiting for the ship to be drawn keeps a
// test from typing into a window that is mapped but still blank.
void TestWindowSystem::startGame(const Desktop& display)
{
    on = &display;
    game = std::make_unique<QProcess>();
    game->setProcessChannelMode(QProcess::MergedChannels);
    display.launch(*game, TAVREL_PROGRAM);
    QVERIFY2(game->waitForStarted(5000), qPrintable(game->errorString()));
    CHECKED(waitForWindow("game", gameWindow, 10000));
    client = on->clientArea(gameWindow);
    QVERIFY2(pollFor(5000, [&] { return field::shows(shoot(), ShipStart, pictures.ship); }),
        "the game window is not drawn");
}

// Needs exactly one window of that title: two of them fail as surely as none. On failure the
// caller's window keeps its old value.
void TestWindowSystem::waitForWindow(const QString& title, quint64& window, int milliseconds)
{
    QList<quint64> found;
    const bool shown = pollFor(milliseconds, [&] {
        found = on->windows(game->processId(), title);
        // A game that has exited will show nothing more, so the poll ends early and the size check
        // below reports it.
        return found.size() == 1 || game->state() == QProcess::NotRunning;
    });
    QVERIFY2(shown && found.size() == 1,
        qPrintable(QString("no window \"%1\" shows; the game is %2")
                       .arg(title, game->state() == QProcess::Running ? "running" : "gone")));
    window = found.front();
}

void TestWindowSystem::waitForNoWindow(const QString& title)
{
    QVERIFY2(pollFor(5000, [&] { return on->windows(game->processId(), title).isEmpty(); }),
        qPrintable(QString("the window \"%1\" stays").arg(title)));
}

// Only the exact word "unmapped" unmaps; any other text destroys the window. Destroying is done by
// a helper process, which gets the window's id as a decimal argument and must exit with 0.
void TestWindowSystem::takeAway(quint64 window, const QString& how)
{
    if (how == "unmapped") {
        on->unmap(window);
        // Waits until the unmapping has taken effect, so that a later search for the window cannot
        // find it still in its old state.
        QVERIFY2(pollFor(3000, [&] { return !on->isViewable(window); }), "the window stays");
        return;
    }
    QProcess destroyer;
    on->launch(destroyer, TAVREL_DESTROY_WINDOW, { QString::number(window) });
    QVERIFY(destroyer.waitForFinished(5000));
    QVERIFY2(destroyer.exitCode() == 0, destroyer.readAllStandardError().constData());
}

QImage TestWindowSystem::shoot() { return on->screenshot().copy(client); }

void TestWindowSystem::expectShipAt(QPoint place)
{
    QVERIFY2(pollFor(3000, [&] { return field::shows(shoot(), place, pictures.ship); }),
        qPrintable(QString("the ship is not at %1,%2").arg(place.x()).arg(place.y())));
}

// Up a row, out of the squares' way: no game-over box comes in the way of a test.
void TestWindowSystem::moveShipUp()
{
    // Typed keys go to the window with the focus, which may be another one by now.
    QVERIFY(on->activate(gameWindow));
    on->type({ "8" });
    CHECKED(expectShipAt(ShipUp));
}

// The window column is both the title to look for and the choice of branch in windowTakenAway();
// how is passed on to takeAway(). An empty then means no further action: the destroyed game window
// should lead to the quit window by itself.
void TestWindowSystem::windowTakenAway_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("then"); // what brings it back, if anything

    QTest::newRow("game unmapped, mapped again by the other program") << "game"
                                                                      << "unmapped"
                                                                      << "map";
    QTest::newRow("game destroyed: as by its close box") << "game"
                                                         << "destroyed"
                                                         << "";
    QTest::newRow("About unmapped, then the banner") << "About Tavrel"
                                                     << "unmapped"
                                                     << "banner";
    QTest::newRow("About destroyed, then the banner") << "About Tavrel"
                                                      << "destroyed"
                                                      << "banner";
    QTest::newRow("Quit unmapped, then Escape") << "Quit"
                                                << "unmapped"
                                                << "Escape";
    QTest::newRow("Quit unmapped, then the game window closed") << "Quit"
                                                                << "unmapped"
                                                                << "close game";
    QTest::newRow("Quit destroyed, then Escape") << "Quit"
                                                 << "destroyed"
                                                 << "Escape";
}

// Opens the row's window, takes it away, does what should bring it back, then checks its identity,
// its focus and that it still works. The ship is moved first, so that a game that kept its state
// (ship at y 113) can be told from a new one (y 120).
void TestWindowSystem::windowTakenAway()
{
    QFETCH(QString, window);
    QFETCH(QString, how);
    QFETCH(QString, then);

    CHECKED(moveShipUp());
    quint64 taken = gameWindow;
    QList<int> paused;
    if (window == "About Tavrel") {
        on->click(client.topLeft() + Banner);
        CHECKED(waitForWindow(window, taken));
        // shoot() copies a part of the screen, so a window lying over the game would be in the
        // picture.
        QVERIFY(on->move(taken, Aside));
        // Read while About is open; the still and moving checks further down are given this same
        // list.
        CHECKED(field::currentEnemies([this] { return shoot(); }, pictures, paused));
    } else if (window == "Quit") {
        on->type({ "Escape" });
        CHECKED(waitForWindow(window, taken));
        QVERIFY(on->move(taken, Aside));
    }
    // Taken after the move aside, so it is the moved place that an unmapped window has to return
    // to.
    const QRect before = on->clientArea(taken);
    CHECKED(takeAway(taken, how));

    if (then == "map") {
        on->map(taken);
    } else if (then == "banner") {
        on->click(client.topLeft() + Banner);
    } else if (then == "Escape") {
        QVERIFY(on->activate(gameWindow));
        on->type({ "Escape" });
    } else if (then == "close game") {
        on->close(gameWindow);
    }

    if (window == "game" && how == "destroyed") {
        // The quit window asks, and "No" brings a new game.
        quint64 quit = 0;
        CHECKED(waitForWindow("Quit", quit));
        QVERIFY(on->activate(quit));
        on->type({ "alt+n" });
        CHECKED(waitForWindow("game", gameWindow));
        QVERIFY(gameWindow != taken);
        // The new window need not open where the old one was, and moveShipUp() compares pictures
        // cropped to client.
        client = on->clientArea(gameWindow);
        CHECKED(moveShipUp());
        return;
    }
    quint64 back = 0;
    CHECKED(waitForWindow(window, back));
    if (how == "unmapped") {
        // The same window, where it was, with what it held.
        QCOMPARE(back, taken);
        QCOMPARE(on->clientArea(back), before);
    } else {
        // A destroyed window's successor has a new id and opens at a place of its own, so About
        // has to be moved aside again.
        QVERIFY(back != taken);
        if (window == "About Tavrel")
            QVERIFY(on->move(back, Aside));
    }
    QVERIFY2(pollFor(3000, [&] { return on->activeWindow() == back; }),
        "the window comes back without the focus");

    if (window == "game") {
        // One step down from y 113 gives y 120: the ship kept its row while the window was away,
        // and the keys reach the game again.
        on->type({ "2" });
        CHECKED(expectShipAt(ShipStart));
    } else if (window == "About Tavrel") {
        // The enemies must stand still while the returned About is open and move only after Return
        // has closed it.
        CHECKED(field::expectStill([this] { return shoot(); }, pictures, paused));
        on->type({ "Return" });
        CHECKED(waitForNoWindow(window));
        CHECKED(field::expectMoving([this] { return shoot(); }, pictures, paused));
    } else {
        on->type({ "alt+n" });
        CHECKED(waitForWindow("game", gameWindow));
        QVERIFY2(pollFor(3000, [&] { return on->activeWindow() == gameWindow; }),
            "the game window does not come forward");
        // A game window closed comes back as a new game; one left open keeps its ship.
        client = on->clientArea(gameWindow);
        CHECKED(expectShipAt(then == "close game" ? ShipStart : ShipUp));
    }
}

// The game-over box is the one window the player must answer while nothing else runs.
void TestWindowSystem::messageBoxTakenAway()
{
    // The ship waits in the squares' row: four of them meet it, and the game is over.
    quint64 box = 0;
    // The long limit leaves the squares time to reach the ship.
    CHECKED(waitForWindow("Tavrel", box, 30000));
    QVERIFY(on->move(box, Aside));

    // Not through takeAway(): the box comes back unasked, perhaps before a poll could see it gone.
    on->unmap(box);
    // Comparing with a list of one id demands the same window again, with no second box beside it.
    QVERIFY2(
        pollFor(3000,
            [&] { return on->windows(game->processId(), "Tavrel") == QList<quint64> { box }; }),
        "the unmapped box does not come back");

    CHECKED(takeAway(box, "destroyed"));
    // Answered with OK: the counters start again and the game goes on.
    CHECKED(waitForNoWindow("Tavrel"));
    QList<int> running;
    CHECKED(field::currentEnemies([this] { return shoot(); }, pictures, running));
    CHECKED(field::expectMoving([this] { return shoot(); }, pictures, running));
    CHECKED(moveShipUp());
}

// Where no window manager raises what is activated, the program itself brings a shown window to
// the top of the stack.
void TestWindowSystem::showingAnOpenWindowRaisesIt()
{
    Desktop bare;
    QString error;
    QVERIFY2(bare.start(error, Desktop::Manager::None), qPrintable(error));
    CHECKED(startGame(bare));
    // With no window manager, the X server gives the keys to the window the program focused.
    bare.type({ "Escape" });
    quint64 quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    // The order runs from bottom to top: with the game at index 0 and the quit window at 1,
    // above(quit, gameWindow) holds. A window not listed has index -1, and the comparison then
    // fails whichever of the two is missing.
    const auto above = [&](quint64 upper, quint64 lower) {
        const QList<quint64> order = bare.stackingOrder();
        return order.indexOf(upper) > order.indexOf(lower) && order.indexOf(lower) >= 0;
    };
    QVERIFY2(pollFor(3000, [&] { return above(quit, gameWindow); }),
        "the quit window does not open above the game");

    bare.type({ "alt+n" });
    QVERIFY2(pollFor(3000, [&] { return above(gameWindow, quit); }),
        "\"No\" leaves the game window under the quit window");
    // The game goes with its display.
    cleanup();
}

// The display is started in initTestCase(), after main has made its application object, so that
// object must not need one.
QTEST_GUILESS_MAIN(TestWindowSystem)
#include "tst_window_system.moc"
