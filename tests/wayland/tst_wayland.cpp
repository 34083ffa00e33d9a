#include "field.h"
#include "field_watch.h"
#include "poll.h"
#include "session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <memory>

// Runs a helper that checks with QVERIFY, and ends the test if the helper failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

// Places in the game window's client area, in pixels at scale 1.
constexpr QSize ClientSize { 524, 431 };
constexpr QPoint ShipStart { 120, 120 };
constexpr int SquareRow = 120;
constexpr int LineY = 344;
const QRect PlayField { 0, 0, 524, 343 };
const QRect ScoreArea { 152, 360, 88, 33 };
const QRect LivesArea { 328, 360, 120, 33 };
constexpr QPoint Banner { 264, 412 };
// Buttons, in their own windows' client areas.
constexpr QPoint AboutOk { 58, 131 };
constexpr QPoint QuitYes { 76, 66 };
constexpr QPoint QuitNo { 180, 66 };

constexpr QRgb Background = qRgb(22, 0, 0);
constexpr QRgb Desktop = qRgb(0x30, 0x30, 0x30); // the compositor's background
constexpr QRgb Green = qRgb(0, 192, 0);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);
constexpr QRgb Black = qRgb(0, 0, 0);

constexpr int EarlyTicks = 70;
// Where the compositor puts windows: one output of this size, at scale 1.
const QRect Screen { 0, 0, 2048, 1536 };

QPoint shipPlace(int left, int top) { return { field::toPixels(left), field::toPixels(top) }; }

QRgb pixel(const QImage& image, QPoint at)
{
    const QRgb seen = image.pixel(at);
    return qRgb(qRed(seen), qGreen(seen), qBlue(seen));
}

QImage doubled(const QImage& picture)
{
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Whether any pixel of the area differs from the others of its 2x2 block: drawn at the screen's
// own pixels, not a picture of half the size doubled.
bool finerThanDoubled(const QImage& image, const QRect& area)
{
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb corner = pixel(image, { x, y });
            if (pixel(image, { x + 1, y }) != corner || pixel(image, { x, y + 1 }) != corner
                || pixel(image, { x + 1, y + 1 }) != corner)
                return true;
        }
    }
    return false;
}

} // namespace

// The game on a real Wayland compositor, on the platform that TAVREL_TEST_PLATFORM names:
// "wayland" (a native client) or "xcb" (an X client of XWayland in the same session).
class tst_wayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void designedLayout();
    void defaultPlatform();
    void dialogsWhereTheCompositorPutsThem();
    void keys_data();
    void keys();
    void escapeOpensQuitWithFocus();
    void escapeThenNo_data();
    void escapeThenNo();
    void escapeThenYes_data();
    void escapeThenYes();
    void bannerPausesUntilResumed_data();
    void bannerPausesUntilResumed();
    void gameOverInFrontOfGame();
    void closingGameThenNo_data();
    void closingGameThenNo();
    void noWhereActivationOnlyMarksUrgent();
    void closingLastWindowEnds();
    void crispAtScaleTwo_data();
    void crispAtScaleTwo();

private:
    // The window's size in the compositor's units and the screenshot's pixels each unit, both 1
    // but for the scale tests.
    void startGame(const QProcessEnvironment& env, int windowScale = 1, int pixelScale = 1);
    void endGame();
    void waitForView(const QString& title, View& view, int milliseconds = 5000);
    void waitForNoView(const QString& title);
    void expectFocus(const QString& title);
    void focusGame();
    // Moves the ship up a row, out of the squares' way, then opens the quit window by Escape and
    // waits for its focus.
    void askFromMovedGame(View& quit);
    QImage shoot();
    void expectShipAt(QPoint place);
    void currentEnemies(QList<int>& enemies);
    void expectStill(const QList<int>& enemies);
    void expectMoving(const QList<int>& enemies);
    void answer(const View& window, const QStringList& keys, QPoint button);
    void expectCleanExit();
    bool altChordOnX(const QStringList& keys) const;
    // Until the window is drawn where the compositor has put it by then.
    void waitForFirstFrame(int pixelScale = 1);
    QString gameState() const;

    QString platform;
    Session session;
    field::Pictures pictures;
    std::unique_ptr<QProcess> game;
    View gameView;
    QImage start;
    QImage last;
};

void tst_wayland::initTestCase()
{
    platform = qEnvironmentVariable("TAVREL_TEST_PLATFORM", "wayland");
    QVERIFY2(platform == "wayland" || platform == "xcb", qPrintable(platform));
    QVERIFY2(pictures.load(TAVREL_ASSETS), "the game's pictures do not load");
    QString error;
    QVERIFY2(session.start(TAVREL_SWAY_CONFIG, TAVREL_PROGRAM, TAVREL_POINTER, error),
        qPrintable(error));
}

void tst_wayland::init()
{
    // A test whose start failed left its game behind: no cleanup runs after a failed init.
    endGame();
    if (QString(QTest::currentTestFunction()) == "crispAtScaleTwo")
        return;
    CHECKED(startGame(session.environment(platform)));
}

void tst_wayland::startGame(const QProcessEnvironment& env, int windowScale, int pixelScale)
{
    game = std::make_unique<QProcess>();
    game->setProcessChannelMode(QProcess::MergedChannels);
    session.launch(*game, env, session.program());
    QVERIFY2(game->waitForStarted(5000), qPrintable(game->errorString()));
    CHECKED(waitForView("game", gameView, 10000));
    CHECKED(waitForFirstFrame(pixelScale));
    QCOMPARE(gameView.client.size(), ClientSize * windowScale);
    start = last;
}

void tst_wayland::waitForFirstFrame(int pixelScale)
{
    // The ship in its place and the score drawn.
    QVERIFY2(pollFor(5000,
                 [&] {
                     const QList<View> views = session.views(game->processId());
                     for (const View& view : views) {
                         if (view.title == "game")
                             gameView = view;
                     }
                     const QImage shot = shoot();
                     const QImage ship = pixelScale == 1 ? pictures.ship : doubled(pictures.ship);
                     const QRect score(
                         ScoreArea.topLeft() * pixelScale, ScoreArea.size() * pixelScale);
                     return field::shows(shot, ShipStart * pixelScale, ship)
                         && field::count(shot, score, Green) > 0;
                 }),
        "the game window is not drawn");
}

void tst_wayland::cleanup()
{
    if (QTest::currentTestFailed()) {
        QString name = QString("wayland-%1-%2").arg(platform, QTest::currentTestFunction());
        if (QTest::currentDataTag())
            name += QString("-%1").arg(QTest::currentDataTag()).replace(' ', '_');
        const QString path = QDir::current().absoluteFilePath(name + ".png");
        if (!last.isNull() && last.save(path))
            qInfo("last screenshot of the game window: %s", qPrintable(path));
        const QString screen = QDir::current().absoluteFilePath(name + "-screen.png");
        if (session.screenshot({ 0, 0, 2048, 1536 }).save(screen))
            qInfo("the whole screen: %s", qPrintable(screen));
        if (game)
            qInfo("%s", qPrintable(gameState()));
    }
    endGame();
    last = QImage();
    session.command("output * scale 1");
    session.command("focus_on_window_activation focus");
}

void tst_wayland::endGame()
{
    if (game && game->state() != QProcess::NotRunning) {
        game->kill();
        game->waitForFinished(3000);
    }
    game.reset();
    gameView = {};
}

void tst_wayland::cleanupTestCase() { session.stop(); }

QString tst_wayland::gameState() const
{
    QString state = game->state() == QProcess::NotRunning
        ? QString("the game has ended with status %1").arg(game->exitCode())
        : QString("the game is running");
    return state + "; its output: " + QString::fromLocal8Bit(game->readAll());
}

QImage tst_wayland::shoot()
{
    last = session.screenshot(gameView.client);
    return last;
}

void tst_wayland::waitForView(const QString& title, View& view, int milliseconds)
{
    QList<View> found;
    const bool shown = pollFor(milliseconds, [&] {
        found.clear();
        for (const View& candidate : session.views(game->processId())) {
            if (candidate.title == title)
                found.append(candidate);
        }
        return !found.isEmpty() || game->state() == QProcess::NotRunning;
    });
    QVERIFY2(shown && !found.isEmpty(),
        qPrintable(QString("no window \"%1\" shows; %2").arg(title, gameState())));
    QCOMPARE(found.size(), 1);
    view = found.front();
}

void tst_wayland::waitForNoView(const QString& title)
{
    QVERIFY2(pollFor(5000,
                 [&] {
                     const QList<View> views = session.views(game->processId());
                     return std::none_of(views.begin(), views.end(),
                         [&](const View& view) { return view.title == title; });
                 }),
        qPrintable(QString("the window \"%1\" stays").arg(title)));
}

void tst_wayland::expectFocus(const QString& title)
{
    QString focused;
    const bool held = pollFor(3000, [&] {
        focused.clear();
        for (const View& view : session.views(game->processId())) {
            if (view.focused)
                focused = view.title;
        }
        return focused == title;
    });
    QVERIFY2(held,
        qPrintable(QString("\"%1\" has not the focus; %2 has it")
                       .arg(title, focused.isEmpty() ? "no window of the game" : focused)));
}

void tst_wayland::focusGame()
{
    // The player clicks the game window's title bar; the compositor focuses it.
    QVERIFY(session.command("focus", gameView.id));
    CHECKED(expectFocus("game"));
}

void tst_wayland::askFromMovedGame(View& quit)
{
    CHECKED(focusGame());
    session.type({ "8", "Escape" });
    CHECKED(waitForView("Quit", quit));
    CHECKED(expectFocus("Quit"));
}

void tst_wayland::expectShipAt(QPoint place)
{
    // An enemy passing over the ship hides part of it for a moment.
    QVERIFY2(pollFor(3000, [&] { return field::shows(shoot(), place, pictures.ship); }),
        qPrintable(QString("the ship is not at %1,%2").arg(place.x()).arg(place.y())));
}

void tst_wayland::currentEnemies(QList<int>& enemies)
{
    field::currentEnemies([this] { return shoot(); }, pictures, enemies);
}

void tst_wayland::expectStill(const QList<int>& enemies)
{
    field::expectStill([this] { return shoot(); }, pictures, enemies);
}

void tst_wayland::expectMoving(const QList<int>& enemies)
{
    field::expectMoving([this] { return shoot(); }, pictures, enemies);
}

void tst_wayland::answer(const View& window, const QStringList& keys, QPoint button)
{
    if (!keys.isEmpty()) {
        session.type(keys);
        return;
    }
    // A window that has just opened may still be moving into the place the compositor gives it
    // (its frame comes a moment later): click where it has settled, as the screen shows it.
    QRect before, now;
    const bool settled = pollFor(3000, [&] {
        before = now;
        now = {};
        for (const View& view : session.views(game->processId())) {
            if (view.id == window.id)
                now = view.client;
        }
        return !now.isEmpty() && now == before && pixel(session.screenshot(now), button) != Desktop;
    });
    QVERIFY2(settled, qPrintable(QString("\"%1\" does not settle").arg(window.title)));
    QVERIFY(session.click(now.topLeft() + button));
}

bool tst_wayland::altChordOnX(const QStringList& keys) const
{
    // wtype's keymaps map no key to a modifier, and X clients take Alt from the modifier map:
    // through XWayland no Alt chord typed by wtype is seen as one, whatever the program.
    return platform == "xcb" && !keys.filter("alt+").isEmpty();
}

void tst_wayland::expectCleanExit()
{
    QVERIFY2(pollFor(5000, [&] { return game->state() == QProcess::NotRunning; }),
        "the game does not end");
    QCOMPARE(game->exitStatus(), QProcess::NormalExit);
    QCOMPARE(game->exitCode(), 0);
}

void tst_wayland::designedLayout()
{
    QCOMPARE(gameView.shell, QString(platform == "wayland" ? "xdg_shell" : "xwayland"));
    // The desktop finds the window's entry, and so its name and icon, by the app id; an X window
    // by the entry's StartupWMClass.
    const QString desktopId = QFileInfo(TAVREL_DESKTOP_ENTRY).completeBaseName();
    const QString wmClass = QSettings(TAVREL_DESKTOP_ENTRY, QSettings::IniFormat)
                                .value("Desktop Entry/StartupWMClass")
                                .toString();
    if (platform == "wayland")
        QCOMPARE(gameView.appId, desktopId);
    else
        QCOMPARE(gameView.instance, wmClass);
    CHECKED(expectFocus("game"));

    const QImage& shot = start;
    for (QPoint free : { QPoint(10, 100), QPoint(262, 100), QPoint(510, 100), QPoint(10, 200),
             QPoint(262, 320), QPoint(510, 330), QPoint(200, 375), QPoint(460, 375) })
        QVERIFY2(pixel(shot, free) == Background,
            qPrintable(QString("no background at %1,%2").arg(free.x()).arg(free.y())));
    QVERIFY2(field::shows(shot, ShipStart, pictures.ship), "the ship is not at 120,120");
    QVERIFY2(field::shows(shot, { 242, 362 }, pictures.ship, { 61, 29 }),
        "the lives icon is not the ship at 242,362");
    const auto enemies = field::enemies(shot, pictures);
    QVERIFY2(enemies && field::ticksToReach(*enemies, EarlyTicks),
        "the enemies are not where the first ticks take them from their designed places");
    for (int x = 0; x < ClientSize.width(); ++x)
        QVERIFY2(pixel(shot, { x, LineY - 1 }) == Blue && pixel(shot, { x, LineY }) == Blue
                && pixel(shot, { x, LineY + 1 }) == Background,
            qPrintable(QString("the blue line is not two pixels high at x %1").arg(x)));
    QVERIFY2(field::onlyShadesOf(shot, { 64, 360, 89, 33 }, Green)
            && field::count(shot, { 64, 360, 89, 33 }, Green) > 5,
        "\"Score =\" is not green at 64,360");
    QVERIFY2(field::count(shot, ScoreArea, Green) > 5, "the score is not green at 152,360");
    QVERIFY2(field::count(shot, LivesArea, Red) > 5, "the lives are not red at 328,360");
    const QRect banner(0, 392, ClientSize.width(), ClientSize.height() - 392);
    const QRect yellow = field::boundsOf(shot, banner, Yellow);
    QVERIFY2(field::onlyShadesOf(shot, banner, Yellow) && field::count(shot, banner, Yellow) > 50
            && std::abs(yellow.center().x() - Banner.x()) <= 8 && pixel(shot, { 1, 394 }) == Black,
        "the banner is not a centred yellow \"About\" across the bottom on black");
}

void tst_wayland::defaultPlatform()
{
    // Started from the desktop's menu, the game gets no platform: in a Wayland session it is a
    // Wayland client, with XWayland only as Qt's fallback when the Wayland plugin is missing.
    endGame();
    QProcessEnvironment env = session.environment(platform);
    env.remove("QT_QPA_PLATFORM");
    CHECKED(startGame(env));
    QCOMPARE(gameView.shell, QString("xdg_shell"));
}

void tst_wayland::dialogsWhereTheCompositorPutsThem()
{
    // A Wayland window cannot choose its place, and sway puts X windows where it likes too: the
    // dialogs open where the compositor puts new windows, whole on the screen, beside the game.
    CHECKED(focusGame());
    session.type({ "8", "Escape" });
    View quit;
    CHECKED(waitForView("Quit", quit));
    QVERIFY2(Screen.contains(quit.client),
        qPrintable(
            QString("the quit window lies at %1,%2").arg(quit.client.x()).arg(quit.client.y())));
    QVERIFY(session.command("kill", quit.id));
    CHECKED(waitForNoView("Quit"));
    CHECKED(focusGame());
    QVERIFY(session.click(gameView.client.topLeft() + Banner));
    View about;
    CHECKED(waitForView("About Tavrel", about));
    QVERIFY2(Screen.contains(about.client),
        qPrintable(
            QString("the About window lies at %1,%2").arg(about.client.x()).arg(about.client.y())));
    // Both are what they are designed to be, at their designed sizes.
    QCOMPARE(quit.client.size(), QSize(255, 85));
    QCOMPARE(about.client.size(), QSize(351, 150));
}

void tst_wayland::keys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QPoint>("ship");
    QTest::addColumn<bool>("scores");

    QTest::newRow("8 up") << QStringList { "8" } << shipPlace(1800, 1700) << false;
    QTest::newRow("2 down") << QStringList { "2" } << shipPlace(1800, 1900) << false;
    QTest::newRow("4 left") << QStringList { "4" } << shipPlace(1700, 1800) << false;
    QTest::newRow("6 right") << QStringList { "6" } << shipPlace(1900, 1800) << false;
    // A move after the shot tells when the shot has been handled.
    QTest::newRow("5 fires") << QStringList { "5", "8" } << shipPlace(1800, 1700) << true;
}

void tst_wayland::keys()
{
    QFETCH(QStringList, keys);
    QFETCH(QPoint, ship);
    QFETCH(bool, scores);

    CHECKED(focusGame());
    session.type(keys);
    CHECKED(expectShipAt(ship));
    const bool scored = pollFor(scores ? 2000 : 0, [&] {
        return field::findInRow(shoot(), SquareRow, pictures.square).isEmpty()
            && last.copy(ScoreArea) != start.copy(ScoreArea);
    });
    QCOMPARE(scored, scores);
}

void tst_wayland::escapeOpensQuitWithFocus()
{
    View quit;
    CHECKED(askFromMovedGame(quit));
    // Keys go to the quit window now: the ship stays where the first key put it.
    session.type({ "8", "8" });
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    CHECKED(expectFocus("Quit"));
}

void tst_wayland::escapeThenNo_data()
{
    QTest::addColumn<QStringList>("keys"); // none: the button is clicked
    QTest::newRow("Alt+N") << QStringList { "alt+n" };
    QTest::newRow("Tab, Space") << QStringList { "Tab", "space" };
    QTest::newRow("No clicked") << QStringList {};
}

void tst_wayland::escapeThenNo()
{
    QFETCH(QStringList, keys);
    if (altChordOnX(keys))
        QSKIP("wtype cannot type Alt chords to X clients");

    View quit;
    CHECKED(askFromMovedGame(quit));

    CHECKED(answer(quit, keys, QuitNo));
    CHECKED(expectFocus("game"));
    // The same game, and the keys fly the ship again; the quit window stays open.
    session.type({ "6" });
    CHECKED(expectShipAt(shipPlace(1900, 1700)));
    CHECKED(waitForView("Quit", quit));
}

void tst_wayland::escapeThenYes_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Alt+Y") << QStringList { "alt+y" };
    QTest::newRow("Space on the focused Yes") << QStringList { "space" };
    QTest::newRow("Yes clicked") << QStringList {};
}

void tst_wayland::escapeThenYes()
{
    QFETCH(QStringList, keys);
    if (altChordOnX(keys))
        QSKIP("wtype cannot type Alt chords to X clients");

    // Out of the squares' row, so that no game-over box comes in the way.
    View quit;
    CHECKED(askFromMovedGame(quit));
    CHECKED(answer(quit, keys, QuitYes));
    CHECKED(expectCleanExit());
}

void tst_wayland::bannerPausesUntilResumed_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("OK clicked") << QStringList {};
    QTest::newRow("Enter") << QStringList { "Return" };
    QTest::newRow("Escape") << QStringList { "Escape" };
}

void tst_wayland::bannerPausesUntilResumed()
{
    QFETCH(QStringList, keys);

    // Away from the squares' row, so no game-over box can come in the way.
    CHECKED(focusGame());
    session.type({ "8" });
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    QVERIFY(session.click(gameView.client.topLeft() + Banner));
    View about;
    CHECKED(waitForView("About Tavrel", about));
    CHECKED(expectFocus("About Tavrel"));
    QList<int> paused;
    CHECKED(currentEnemies(paused));
    CHECKED(expectStill(paused));

    CHECKED(answer(about, keys, AboutOk));
    CHECKED(waitForNoView("About Tavrel"));
    CHECKED(expectMoving(paused));
}

void tst_wayland::gameOverInFrontOfGame()
{
    // No key: the squares and the enemies that come back meet the ship four times.
    View box;
    CHECKED(waitForView("Tavrel", box, 20000));
    CHECKED(expectFocus("Tavrel"));
    // In front of the game window: over it, and what the screen shows there is the box.
    CHECKED(waitForView("game", gameView));
    QVERIFY2(gameView.client.contains(box.client),
        qPrintable(QString("the box at %1,%2 is not over the game window")
                       .arg(box.client.x())
                       .arg(box.client.y())));
    const QImage shown = session.screenshot(box.client);
    QCOMPARE(field::count(shown, shown.rect(), Background), 0);
    // Sway raises whatever window the player activates, the game window over its box too (the X
    // client hands the focus back to the box); the box still holds the game: keys typed now do
    // nothing until OK.
    QVERIFY(session.command("focus", gameView.id));
    session.type({ "8" });
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 600)
        QVERIFY2(field::shows(shoot(), ShipStart, pictures.ship), "a key moved the ship");
    QVERIFY(session.command("focus", box.id));
    CHECKED(expectFocus("Tavrel"));

    session.type({ "Return" });
    CHECKED(waitForNoView("Tavrel"));
    CHECKED(expectFocus("game"));
    // The next contact is more than a second away.
    QVERIFY2(pollFor(1000,
                 [&] {
                     return shoot().copy(LivesArea) == start.copy(LivesArea)
                         && last.copy(ScoreArea) == start.copy(ScoreArea);
                 }),
        "the counters do not read 3 and 0 again");
}

void tst_wayland::closingGameThenNo_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Alt+N") << QStringList { "alt+n" };
    QTest::newRow("No clicked") << QStringList {};
}

void tst_wayland::closingGameThenNo()
{
    QFETCH(QStringList, keys);
    if (altChordOnX(keys))
        QSKIP("wtype cannot type Alt chords to X clients");

    // A moved ship tells a fresh game window from the old one.
    CHECKED(focusGame());
    session.type({ "8" });
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    const qint64 closed = gameView.id;
    QVERIFY(session.command("kill", gameView.id));
    View quit;
    CHECKED(waitForView("Quit", quit));
    CHECKED(waitForNoView("game"));
    CHECKED(expectFocus("Quit"));

    CHECKED(answer(quit, keys, QuitNo));
    CHECKED(waitForView("game", gameView));
    QVERIFY(gameView.id != closed);
    CHECKED(waitForFirstFrame());
    CHECKED(expectFocus("game"));
    session.type({ "2" });
    CHECKED(expectShipAt(shipPlace(1800, 1900)));
}

void tst_wayland::noWhereActivationOnlyMarksUrgent()
{
    // A compositor that lets no window take the focus, even with a token (sway's own default),
    // marks the game window as asking for attention instead; the quit window keeps the focus.
    QVERIFY(session.command("focus_on_window_activation urgent"));
    View quit;
    CHECKED(askFromMovedGame(quit));
    session.type({ "Tab", "space" });
    QVERIFY2(pollFor(3000,
                 [&] {
                     const QList<View> views = session.views(game->processId());
                     return std::any_of(views.begin(), views.end(),
                         [](const View& view) { return view.title == "game" && view.urgent; });
                 }),
        "the game window does not ask for attention");
    CHECKED(expectFocus("Quit"));
}

void tst_wayland::closingLastWindowEnds()
{
    // The close request of the window's close box.
    QVERIFY(session.command("kill", gameView.id));
    View quit;
    CHECKED(waitForView("Quit", quit));
    CHECKED(waitForNoView("game"));
    CHECKED(expectFocus("Quit"));
    QVERIFY(session.command("kill", quit.id));
    CHECKED(expectCleanExit());
}

void tst_wayland::crispAtScaleTwo_data()
{
    QTest::addColumn<bool>("outputScale"); // else Qt's own scale factor
    QTest::newRow("QT_SCALE_FACTOR=2") << false;
    QTest::newRow("output scale 2") << true;
}

void tst_wayland::crispAtScaleTwo()
{
    QFETCH(bool, outputScale);

    QProcessEnvironment env = session.environment(platform);
    if (outputScale)
        QVERIFY(session.command("output * scale 2"));
    else
        env.insert("QT_SCALE_FACTOR", "2");
    // The window's size and the ship's pixels, doubled, in the screen's own pixels.
    CHECKED(startGame(env, outputScale ? 1 : 2, 2));
    const QImage shot = shoot();
    QCOMPARE(shot.size(), ClientSize * 2);
    QVERIFY2(field::shows(shot, ShipStart * 2, doubled(pictures.ship)),
        "the ship is not drawn as its own pixels, each doubled");
    const auto squares = field::findInRow(shot, SquareRow * 2, doubled(pictures.square));
    QVERIFY2(!squares.isEmpty(), "no square is drawn as its own pixels, each doubled");
    for (int y : { LineY * 2 - 2, LineY * 2 + 1 })
        QCOMPARE(pixel(shot, { 100, y }), Blue);
    QCOMPARE(pixel(shot, { 100, LineY * 2 - 3 }), Background);
    QCOMPARE(pixel(shot, { 100, LineY * 2 + 2 }), Background);
    // The text, though, a native client draws at the screen's pixels; an X client of XWayland
    // draws at half of them, and the compositor doubles its picture.
    const bool sharpText = finerThanDoubled(shot, { 128, 720, 176, 66 }); // "Score ="
    qInfo("the counters' text is drawn %s",
        sharpText ? "at the screen's pixels" : "at half of them, doubled");
    if (platform == "wayland")
        QVERIFY2(sharpText, "the text is a doubled picture");
}

QTEST_GUILESS_MAIN(tst_wayland)
#include "tst_wayland.moc"
