#include "checked.h"
#include "designed.h"
#include "field.h"
#include "field_watch.h"
#include "layout.h"
#include "poll.h"
#include "screen_driver.h"
#include "tavrel_identity.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace designed;
using Window = ScreenDriver::Window;
using Feature = ScreenDriver::Feature;

// Skips a scenario on a desktop that cannot run it, saying why.
#define SKIP_IF(reason)                                                                            \
    do {                                                                                           \
        if (const QString why = (reason); !why.isEmpty())                                          \
            QSKIP(qPrintable(why));                                                                \
    } while (false)

namespace {

QPoint shipPlace(float left, float top) { return toPixels(Place { left, top }); }

const QPoint MovedShip = shipPlace(1800, 1700);

// How long a held key is down: long enough for it to repeat many times.
constexpr int KeyHeldMilliseconds = 1000;

QStringList repeated(const QString& key, int times)
{
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys.append(key);
    return keys;
}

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

// The real program on the desktop that TAVREL_SCREEN_DESKTOP names (see ScreenDriver::create),
// driven as a player would; needs what `scripts/setup --test` installs.
class TestScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void designedLayout();
    void desktopIdentity();
    void defaultPlatform();
    void dialogsWholeOnScreen();
    void movementKeys_data();
    void movementKeys();
    void shot_data();
    void shot();
    void enemiesDrift();
    void contactsCostLives();
    void gameOver_data();
    void gameOver();
    void pauseThroughBanner_data();
    void pauseThroughBanner();
    void aboutCloseBoxKeepsPause();
    void escapeOpensQuitWithFocus();
    void escapeThenNo_data();
    void escapeThenNo();
    void escapeThenYes_data();
    void escapeThenYes();
    void enterInQuitWindowClicksNothing_data();
    void enterInQuitWindowClicksNothing();
    void closingGameThenNo_data();
    void closingGameThenNo();
    void closingLastWindowEnds();
    void refusedActivationOnlyMarksUrgent();
    void minimisedWindowComesBack_data();
    void minimisedWindowComesBack();
    void escapeAfterSystemInfoMessage();
    void heldKeyOnSystemInfo_data();
    void heldKeyOnSystemInfo();
    void heldDigitKeepsMoving();
    void crispAtScaleTwo_data();
    void crispAtScaleTwo();
    void frameLeftToTheGame();
    void windowTakenAway_data();
    void windowTakenAway();
    void messageBoxTakenAway();
    void showingAnOpenWindowRaisesIt();
    void closedByTheDesktopWhileABoxIsOpen_data();
    void closedByTheDesktopWhileABoxIsOpen();
    void forgedEventsChangeNothing_data();
    void forgedEventsChangeNothing();
    void boxOpenedBehindAnotherProgram_data();
    void boxOpenedBehindAnotherProgram();

private:
    // Starts the game and waits for its first frame: its client area, in the screen's pixels,
    // that many times its designed size.
    void startGame(
        const QStringList& arguments, const QProcessEnvironment& environment, int pixelScale = 1);
    void startGame() { startGame({}, driver->environment()); }
    // The same with this search path for programs.
    void restartGame(const QString& searchPath);
    void endGame();
    void waitForFirstFrame(int pixelScale);
    // The game window's client area as the screen shows it now.
    QImage shoot();
    void waitForWindow(const QString& title, Window& window);
    void waitForNoWindow(const QString& title);
    void expectFocus(Window window);
    // The message box shows its own face: the light dialog colour, with its dark text on it.
    void expectBoxFace(Window box);
    void typeIntoGame(const QStringList& keys);
    void expectShipAt(QPoint place);
    void currentEnemies(QList<int>& enemies);
    void pausedEnemies(QList<int>& enemies);
    // Watches the field long enough for running enemies to move many steps.
    void expectStill(const QList<int>& enemies);
    void expectMoving(const QList<int>& enemies);
    void openAbout(Window& about);
    // Moves the ship up a row, so that the same game tells itself from a fresh one and no square
    // meets it, then opens the quit window by Escape and waits for its focus.
    void askFromMovedGame(Window& quit);
    // Types the keys into the window, or clicks the button if there are none.
    void answer(Window window, const QStringList& keys, QPoint button);
    void expectCleanExit();
    // Another program unmaps or destroys the window, as a broken or hostile one may.
    void takeAway(Window window, const QString& how);
    // Sends the game an event about its window that the X server did not generate.
    void forge(Window window, const QString& event);
    // Those windows stay as they are, and the game runs, for a while.
    void expectWindowsStay(const QList<QPair<QString, Window>>& windows);
    QString gameState() const;
    // Saves the last picture of the game window and one of the whole screen, for a failed test.
    void keepPictures();

    std::unique_ptr<ScreenDriver> driver;
    field::Pictures pictures;
    std::unique_ptr<QProcess> game;
    Window gameWindow = 0;
    QRect client;
    QImage start; // the client area as first drawn
    QImage last; // the latest screenshot, kept when a test fails
};

void TestScreen::initTestCase()
{
    const QString desktop = qEnvironmentVariable("TAVREL_SCREEN_DESKTOP", "x11");
    driver = ScreenDriver::create(desktop, TAVREL_PROGRAM);
    QVERIFY2(driver, qPrintable("no desktop \"" + desktop + "\""));
    QVERIFY2(pictures.load(TAVREL_ASSETS), "the game's pictures do not load");
    QString error;
    QVERIFY2(driver->start(error), qPrintable(error));
}

void TestScreen::init()
{
    // A test whose start failed left its game behind: no cleanup runs after a failed init.
    endGame();
    // These start their games themselves.
    if (QStringList { "crispAtScaleTwo", "showingAnOpenWindowRaisesIt" }.contains(
            QTest::currentTestFunction()))
        return;
    startGame();
    // No cleanup runs after a failed init: what the screen showed is kept here.
    if (QTest::currentTestFailed())
        keepPictures();
}

void TestScreen::startGame(
    const QStringList& arguments, const QProcessEnvironment& environment, int pixelScale)
{
    game = std::make_unique<QProcess>();
    game->setProcessChannelMode(QProcess::MergedChannels);
    QString error;
    QVERIFY2(driver->launch(*game, arguments, environment, error), qPrintable(error));
    CHECKED(waitForWindow("game", gameWindow));
    CHECKED(waitForFirstFrame(pixelScale));
    // At a scale of its own the scenario compares the window's size itself.
    if (pixelScale == 1)
        QCOMPARE(client.size(), ClientSize);
    start = last;
}

void TestScreen::waitForFirstFrame(int pixelScale)
{
    // The ship in its place and both counters drawn, where the desktop has put the window by then.
    const QImage ship = pixelScale == 1 ? pictures.ship : doubled(pictures.ship);
    const auto scaled = [pixelScale](const QRect& area) {
        return QRect(area.topLeft() * pixelScale, area.size() * pixelScale);
    };
    QVERIFY2(waitUntil([&] {
        client = driver->clientArea(gameWindow);
        return field::shows(shoot(), ShipStart * pixelScale, ship)
            && field::count(last, scaled(ScoreArea), Green) > 0
            && field::count(last, scaled(LivesArea), Red) > 0;
    }),
        "the game window is not drawn");
}

void TestScreen::restartGame(const QString& searchPath)
{
    endGame();
    CHECKED(waitForNoWindow("game"));
    QProcessEnvironment environment = driver->environment();
    environment.insert("PATH", searchPath);
    CHECKED(startGame({}, environment));
}

void TestScreen::endGame()
{
    if (game && game->state() != QProcess::NotRunning) {
        game->kill();
        game->waitForFinished(waits::Patience);
    }
    game.reset();
    gameWindow = 0;
}

void TestScreen::cleanup()
{
    if (QTest::currentTestFailed())
        keepPictures();
    endGame();
    last = QImage();
    driver->reset();
}

void TestScreen::keepPictures()
{
    QString name = QString("screen-%1-%2").arg(driver->name(), QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += QString("-%1").arg(QTest::currentDataTag()).replace(' ', '_');
    const QString path = QDir::current().absoluteFilePath(name + ".png");
    if (!last.isNull() && last.save(path))
        qInfo("last screenshot of the game window: %s", qPrintable(path));
    const QString screen = QDir::current().absoluteFilePath(name + "-screen.png");
    if (driver->grab(driver->screen()).save(screen))
        qInfo("the whole screen: %s", qPrintable(screen));
    if (game)
        qInfo("%s", qPrintable(gameState()));
}

void TestScreen::cleanupTestCase()
{
    if (driver)
        driver->stop();
}

QString TestScreen::gameState() const
{
    QString state = game->state() == QProcess::NotRunning
        ? QString("the game has ended with status %1").arg(game->exitCode())
        : QString("the game is running");
    return state + "; its output: " + QString::fromLocal8Bit(game->readAll());
}

QImage TestScreen::shoot()
{
    last = driver->grab(client);
    return last;
}

void TestScreen::waitForWindow(const QString& title, Window& window)
{
    QList<Window> found;
    const bool shown = waitUntil([&] {
        found = driver->windows(title);
        return !found.isEmpty() || game->state() == QProcess::NotRunning;
    });
    QVERIFY2(shown && !found.isEmpty(),
        qPrintable(QString("no window \"%1\" shows; %2").arg(title, gameState())));
    QCOMPARE(found.size(), 1);
    window = found.front();
}

void TestScreen::waitForNoWindow(const QString& title)
{
    QVERIFY2(waitUntil([&] { return driver->windows(title).isEmpty(); }),
        qPrintable(QString("the window \"%1\" stays").arg(title)));
}

void TestScreen::expectFocus(Window window)
{
    Window focused = 0;
    const bool held = waitUntil([&] { return (focused = driver->focused()) == window; });
    const QString holder = focused ? driver->title(focused) : QString();
    QVERIFY2(held,
        qPrintable(QString("\"%1\" has not the focus; %2 has it")
                       .arg(driver->title(window),
                           holder.isEmpty() ? "no window of the game" : "\"" + holder + "\"")));
}

void TestScreen::expectBoxFace(Window box)
{
    const auto light
        = [](QRgb c) { return qRed(c) >= 0xc0 && qGreen(c) >= 0xc0 && qBlue(c) >= 0xc0; };
    const auto dark = [](QRgb c) { return qRed(c) < 0x60 && qGreen(c) < 0x60 && qBlue(c) < 0x60; };
    int lightShare = 0;
    int darkPixels = 0;
    // (A compositing desktop shows a window a frame or two after it has mapped it.)
    const bool drawn = waitUntil([&] {
        last = driver->grab(driver->clientArea(box));
        int lit = 0;
        darkPixels = 0;
        for (int y = 0; y < last.height(); ++y) {
            for (int x = 0; x < last.width(); ++x) {
                const QRgb seen = last.pixel(x, y);
                lit += light(seen) ? 1 : 0;
                darkPixels += dark(seen) ? 1 : 0;
            }
        }
        lightShare = last.isNull() ? 0 : 100 * lit / (last.width() * last.height());
        // Most of the box is its face; its title-less text and OK's caption are dark on it.
        return lightShare >= 60 && darkPixels >= 20;
    });
    QVERIFY2(drawn,
        qPrintable(QString("the box is not drawn: %1% of it light, %2 dark pixels")
                       .arg(lightShare)
                       .arg(darkPixels)));
}

void TestScreen::typeIntoGame(const QStringList& keys)
{
    QVERIFY(driver->focus(gameWindow));
    driver->type(keys);
}

void TestScreen::expectShipAt(QPoint place)
{
    // An enemy passing over the ship hides part of it for a moment.
    if (waitUntil([&] { return field::shows(shoot(), place, pictures.ship); }))
        return;
    const QRect magenta = field::boundsOf(last, PlayField, Magenta);
    QFAIL(qPrintable(QString("the ship is not at %1,%2; magenta spans %3,%4 to %5,%6")
                         .arg(place.x())
                         .arg(place.y())
                         .arg(magenta.left())
                         .arg(magenta.top())
                         .arg(magenta.right())
                         .arg(magenta.bottom())));
}

void TestScreen::currentEnemies(QList<int>& enemies)
{
    field::currentEnemies([this] { return shoot(); }, pictures, enemies);
}

void TestScreen::pausedEnemies(QList<int>& enemies)
{
    field::pausedEnemies([this] { return shoot(); }, pictures, enemies);
}

void TestScreen::expectStill(const QList<int>& enemies)
{
    field::expectStill([this] { return shoot(); }, pictures, enemies);
}

void TestScreen::expectMoving(const QList<int>& enemies)
{
    field::expectMoving([this] { return shoot(); }, pictures, enemies);
}

void TestScreen::openAbout(Window& about)
{
    QVERIFY(driver->click(gameWindow, Banner));
    CHECKED(waitForWindow("About Tavrel", about));
    QVERIFY(driver->putAside(about));
}

void TestScreen::askFromMovedGame(Window& quit)
{
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    CHECKED(typeIntoGame({ "Escape" }));
    CHECKED(waitForWindow("Quit", quit));
    CHECKED(expectFocus(quit));
    QVERIFY(driver->putAside(quit));
}

void TestScreen::answer(Window window, const QStringList& keys, QPoint button)
{
    if (keys.isEmpty()) {
        QVERIFY2(driver->click(window, button),
            qPrintable(QString("\"%1\" takes no click").arg(driver->title(window))));
        return;
    }
    QVERIFY(driver->focus(window));
    driver->type(keys);
}

void TestScreen::expectCleanExit()
{
    QVERIFY2(
        waitUntil([&] { return game->state() == QProcess::NotRunning; }), "the game does not end");
    QCOMPARE(game->exitStatus(), QProcess::NormalExit);
    QCOMPARE(game->exitCode(), 0);
}

void TestScreen::takeAway(Window window, const QString& how)
{
    if (how == "unmapped")
        QVERIFY2(driver->unmap(window), "the window stays");
    else
        QVERIFY2(driver->destroy(window), "the window cannot be destroyed");
}

void TestScreen::forge(Window window, const QString& event)
{
    QProcess forger;
    forger.setProcessChannelMode(QProcess::MergedChannels);
    driver->startProgram(
        forger, TAVREL_FORGE_EVENT, { event, QString::number(window) }, driver->environment());
    QVERIFY(forger.waitForFinished(waits::Patience));
    QVERIFY2(forger.exitStatus() == QProcess::NormalExit && forger.exitCode() == 0,
        forger.readAll().constData());
}

void TestScreen::expectWindowsStay(const QList<QPair<QString, Window>>& windows)
{
    // A quit window, unless it is one of them, would say that the game window went.
    const bool quitListed = std::any_of(
        windows.begin(), windows.end(), [](const auto& shown) { return shown.first == "Quit"; });
    QString what;
    const bool stayed = holdsThroughout([&] {
        if (game->state() != QProcess::Running) {
            what = gameState();
            return false;
        }
        for (const auto& [title, window] : windows) {
            if (driver->windows(title) != QList<Window> { window }) {
                what = QString("the window \"%1\" went or came anew").arg(title);
                return false;
            }
        }
        what = "the quit window opened";
        return quitListed || driver->windows("Quit").isEmpty();
    });
    QVERIFY2(stayed, qPrintable(what));
}

void TestScreen::designedLayout()
{
    QCOMPARE(driver->title(gameWindow), QString("game"));
    QCOMPARE(client.size(), ClientSize);
    CHECKED(expectFocus(gameWindow));
    // The layout shows whole only in the game's first ticks: then a square crosses the ship. A
    // frame caught while being drawn gets another look; a game whose frames came too late for
    // that (on a busy machine) is started again.
    QStringList problems = layoutProblems(start, pictures);
    const bool shown = problems.isEmpty() || waitUntil([&] {
        problems = layoutProblems(shoot(), pictures);
        if (problems.isEmpty())
            return true;
        const auto enemies = field::enemies(last, pictures);
        if (!enemies || !field::ticksToReach(*enemies, EarlyTicks)) {
            endGame();
            waitForNoWindow("game");
            startGame();
        }
        return QTest::currentTestFailed();
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(shown, qPrintable(problems.join("; ")));
}

// A task bar lists each window under the desktop entry that matches the window's class (an X
// window's, by the entry's StartupWMClass) or app id (a Wayland window's, by the entry's name),
// and shows the window's own icon at the size it needs, unscaled.
void TestScreen::desktopIdentity()
{
    QCOMPARE(driver->shell(gameWindow), driver->askedShell());
    const QString startupClass = QSettings(TAVREL_DESKTOP_ENTRY, QSettings::IniFormat)
                                     .value("Desktop Entry/StartupWMClass")
                                     .toString();
    QVERIFY2(!startupClass.isEmpty(), TAVREL_DESKTOP_ENTRY);

    Window about = 0;
    CHECKED(openAbout(about));
    CHECKED(typeIntoGame({ "Escape" }));
    Window quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    const struct {
        const char* name;
        Window window;
    } windows[] = { { "game", gameWindow }, { "About", about }, { "Quit", quit } };
    for (const auto& window : windows) {
        const QString wanted
            = driver->shell(window.window) == "xdg_shell" ? QString(TAVREL_APP_ID) : startupClass;
        const QStringList names = driver->entryNames(window.window);
        QVERIFY2(names.contains(wanted),
            qPrintable(QString("%1 window: %2 lacks the desktop entry's %3")
                           .arg(window.name, names.join(", "), wanted)));
    }

    SKIP_IF(driver->lacks(Feature::Icons));
    const QImage art
        = QImage(QString(TAVREL_ASSETS) + "/icon.xpm").convertToFormat(QImage::Format_ARGB32);
    for (const auto& window : windows) {
        QStringList sizes;
        for (const QImage& icon : driver->icons(window.window)) {
            QCOMPARE(icon.width(), icon.height());
            sizes.append(QString::number(icon.width()));
            // Where the art fits a whole number of times it is there, enlarged pixel by pixel.
            if (icon.width() % art.width() == 0) {
                const int factor = icon.width() / art.width();
                QVERIFY2(icon == art.scaled(art.size() * factor),
                    qPrintable(QString("%1 window: the %2 pixel icon is not the art at %3:1")
                                   .arg(window.name)
                                   .arg(icon.width())
                                   .arg(factor)));
            }
        }
        QStringList themeSizes;
        for (const int size : tavrel_identity::iconSizes)
            themeSizes.append(QString::number(size));
        QVERIFY2(sizes == themeSizes,
            qPrintable(QString("%1 window: icon sizes %2").arg(window.name, sizes.join(" "))));
    }
}

void TestScreen::defaultPlatform()
{
    if (driver->defaultShell() == "xdg_shell")
        SKIP_IF(driver->lacks(Feature::NativeWindows));
    // Started from the desktop's menu, the game gets no platform and takes the desktop's own.
    endGame();
    QProcessEnvironment environment = driver->environment();
    environment.remove("QT_QPA_PLATFORM");
    CHECKED(startGame({}, environment));
    QCOMPARE(driver->shell(gameWindow), driver->defaultShell());
}

void TestScreen::dialogsWholeOnScreen()
{
    // A Wayland window cannot choose its place, and desktops put X windows where they like too:
    // the dialogs open where the desktop puts new windows, whole on the screen.
    const QRect screen = driver->screen();
    CHECKED(typeIntoGame({ "8", "Escape" }));
    Window quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    const QRect quitArea = driver->clientArea(quit);
    QVERIFY2(screen.contains(quitArea),
        qPrintable(QString("the quit window lies at %1,%2").arg(quitArea.x()).arg(quitArea.y())));
    QVERIFY(driver->close(quit));
    CHECKED(waitForNoWindow("Quit"));
    QVERIFY(driver->focus(gameWindow));
    QVERIFY(driver->click(gameWindow, Banner));
    Window about = 0;
    CHECKED(waitForWindow("About Tavrel", about));
    const QRect aboutArea = driver->clientArea(about);
    QVERIFY2(screen.contains(aboutArea),
        qPrintable(
            QString("the About window lies at %1,%2").arg(aboutArea.x()).arg(aboutArea.y())));
    // Both are what they are designed to be, at their designed sizes.
    QCOMPARE(quitArea.size(), QuitSize);
    QCOMPARE(aboutArea.size(), AboutSize);
}

void TestScreen::movementKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");

    QTest::newRow("8 up") << QStringList { "8" } << 1800 << 1700;
    QTest::newRow("2 down") << QStringList { "2" } << 1800 << 1900;
    QTest::newRow("4 left") << QStringList { "4" } << 1700 << 1800;
    QTest::newRow("6 right") << QStringList { "6" } << 1900 << 1800;
    QTest::newRow("other characters do nothing")
        << QStringList { "a", "7", "9", "0", "1", "3", "KP_Add", "6" } << 1900 << 1800;
    QTest::newRow("keypad digits") << QStringList { "KP_8", "KP_6" } << 1900 << 1700;
    QTest::newRow("a digit with Alt or the logo key does nothing")
        << QStringList { "alt+6", "super+6", "alt+2", "super+4", "8" } << 1800 << 1700;
    // Down to Top 2700 first, a row no enemy crosses. Past 6960 each "6" goes back 10 twips:
    // 6900, 7000, 6990, 6980, 6970, 6960, 6950.
    QTest::newRow("right limit creeps back")
        << repeated("2", 9) + repeated("6", 57) << 6950 << 2700;
    // 100, then 110 instead of 0, then 10, 20, ... 60: never at 0 or less.
    QTest::newRow("left limit creeps back") << repeated("2", 9) + repeated("4", 24) << 60 << 2700;
    // 4500, then 4490, 4480, 4470.
    QTest::newRow("bottom limit creeps back") << repeated("2", 30) << 1800 << 4470;
}

void TestScreen::movementKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(int, left);
    QFETCH(int, top);
    SKIP_IF(driver->cannotType(keys));

    CHECKED(typeIntoGame(keys));
    CHECKED(expectShipAt(shipPlace(left, top)));
}

void TestScreen::shot_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QPoint>("shipAfter");
    QTest::addColumn<bool>("hits");

    // A move after the shot tells when the shot has been handled.
    QTest::newRow("in the squares' row") << QStringList { "5", "8" } << MovedShip << true;
    QTest::newRow("in an empty row")
        << QStringList { "8", "5", "6" } << shipPlace(1900, 1700) << false;
}

void TestScreen::shot()
{
    QFETCH(QStringList, keys);
    QFETCH(QPoint, shipAfter);
    QFETCH(bool, hits);

    CHECKED(typeIntoGame(keys));
    CHECKED(expectShipAt(shipAfter));
    if (hits) {
        QVERIFY2(waitUntil([&] {
            return field::findInRow(shoot(), SquareRow, pictures.square).isEmpty()
                && last.copy(ScoreArea) != start.copy(ScoreArea);
        }),
            "the squares stay, or the score stays");
    } else {
        QCOMPARE(field::findInRow(last, SquareRow, pictures.square).size(), 2);
        QVERIFY2(last.copy(ScoreArea) == start.copy(ScoreArea), "a miss changed the score");
    }
    // The circles are in other rows: a shot never reaches them.
    for (int row : { 0, 40, 240, 280 })
        QCOMPARE(field::findInRow(last, row, pictures.circle).size(), 1);
}

void TestScreen::enemiesDrift()
{
    // Out of the squares' row, so that none of them meets the ship and disappears.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    // Counted over frames, not time: between two frames every enemy moves left or stays, but for
    // a pair across which one came back at the right edge, which does not count.
    QList<int> moved(6, 0);
    std::optional<QList<int>> previous;
    QString seen;
    const bool far = waitUntil([&] {
        const auto now = field::enemies(shoot(), pictures);
        if (!now)
            return false;
        if (previous) {
            QList<int> step(6);
            for (int index = 0; index < 6; ++index)
                step[index] = (*previous)[index] - (*now)[index];
            if (std::all_of(step.begin(), step.end(), [](int pixels) { return pixels >= 0; })) {
                for (int index = 0; index < 6; ++index)
                    moved[index] += step[index];
            }
        }
        previous = now;
        seen = field::describe(moved);
        // Each square 100 pixels or more, each circle 50 or more: many steps of each.
        return std::all_of(
                   moved.begin(), moved.begin() + 4, [](int pixels) { return pixels >= 50; })
            && moved[4] >= 100 && moved[5] >= 100;
    });
    QVERIFY2(far, qPrintable("the enemies went only " + seen + " pixels left"));
    const double squares = moved[4] + moved[5], circles = moved[0] + moved[1] + moved[2] + moved[3];
    const double ratio = (squares / 2) / (circles / 4);
    QVERIFY2(ratio > 1.6 && ratio < 2.5,
        qPrintable(QString("squares go %1 times as fast as circles").arg(ratio)));
}

void TestScreen::contactsCostLives()
{
    // No key: the ship waits in the squares' row and the first one reaches it after 75 ticks.
    const QImage threeLives = start.copy(LivesArea);
    QVERIFY2(waitUntil([&] { return shoot().copy(LivesArea) != threeLives; }),
        "no square meets the ship");
    // A square meets the ship once it has crossed it, a step left of the ship's left edge: the
    // one that met it is gone instead of passing on, and none is seen further left, however late
    // this picture was taken.
    const int meeting = toPixels(Image1Start.left - EnemyStep);
    for (int square : field::findInRow(last, SquareRow, pictures.square))
        QVERIFY2(square >= meeting, qPrintable(QString("a square goes on at %1").arg(square)));
    QVERIFY2(last.copy(ScoreArea) == start.copy(ScoreArea), "a contact changed the score");

    const QImage twoLives = last.copy(LivesArea);
    QVERIFY2(waitUntil([&] { return shoot().copy(LivesArea) != twoLives; }),
        "the second square does not meet the ship");
    QVERIFY(last.copy(LivesArea) != threeLives);
}

void TestScreen::gameOver_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "space";
}

void TestScreen::gameOver()
{
    QFETCH(QString, key);
    SKIP_IF(driver->lacks(Feature::BoxOverOwner));

    // Up to the first circle's row, a shot for 2 points, and back to meet the squares.
    CHECKED(typeIntoGame(repeated("8", 12) + QStringList { "5" } + repeated("2", 12)));
    CHECKED(expectShipAt(ShipStart));
    QVERIFY2(waitUntil([&] { return shoot().copy(ScoreArea) != start.copy(ScoreArea); }),
        "the shot did not score");

    // Four contacts, with enemies coming back at the right edge for the third and fourth.
    Window box = 0;
    CHECKED(waitForWindow("Tavrel", box));
    CHECKED(expectFocus(box));
    // In front of the game window: over it, and what the screen shows there is the box.
    const QRect boxArea = driver->clientArea(box);
    QVERIFY2(client.contains(boxArea),
        qPrintable(QString("the box at %1,%2 is not over the game window")
                       .arg(boxArea.x())
                       .arg(boxArea.y())));
    // (A compositing desktop shows a window a frame or two after it has mapped it.)
    QVERIFY2(waitUntil([&] {
        const QImage shown = driver->grab(boxArea);
        return field::count(shown, shown.rect(), Background) == 0;
    }),
        "the game shows through the box");
    CHECKED(expectBoxFace(box));
    QVERIFY(driver->putAside(box));
    QVERIFY2(waitUntil([&] { return shoot().copy(LivesArea) != start.copy(LivesArea); }),
        "the lives do not show the last one lost");

    // The player may bring the game window forward over its box (an X client hands the focus
    // back to the box at once); the box still holds the game: keys typed now do nothing.
    driver->activate(gameWindow);
    driver->type({ "8" });
    QVERIFY2(holdsThroughout([&] { return field::shows(shoot(), ShipStart, pictures.ship); }),
        "a key moved the ship");
    QVERIFY(driver->focus(box));
    driver->type({ key });
    CHECKED(waitForNoWindow("Tavrel"));
    CHECKED(expectFocus(gameWindow));
    // The next contact is more than a second away.
    QVERIFY2(waitUntil([&] {
        return shoot().copy(LivesArea) == start.copy(LivesArea)
            && last.copy(ScoreArea) == start.copy(ScoreArea);
    }),
        "the counters do not read 3 and 0 again");
}

void TestScreen::pauseThroughBanner_data()
{
    QTest::addColumn<QStringList>("keys"); // none: OK is clicked
    QTest::newRow("OK clicked") << QStringList {};
    QTest::newRow("Escape") << QStringList { "Escape" };
    QTest::newRow("Enter") << QStringList { "Return" };
}

void TestScreen::pauseThroughBanner()
{
    QFETCH(QStringList, keys);

    // Away from the squares' row, so no game-over box can come in the way.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    Window about = 0;
    CHECKED(openAbout(about));
    CHECKED(expectFocus(about));
    QList<int> paused;
    CHECKED(pausedEnemies(paused));
    CHECKED(expectStill(paused));

    CHECKED(answer(about, keys, AboutOk));
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectMoving(paused));
}

void TestScreen::aboutCloseBoxKeepsPause()
{
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    Window about = 0;
    CHECKED(openAbout(about));
    QList<int> paused;
    CHECKED(pausedEnemies(paused));

    QVERIFY(driver->close(about));
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectStill(paused));

    // Only the banner again and then OK resume the game.
    CHECKED(openAbout(about));
    CHECKED(expectStill(paused));
    CHECKED(answer(about, { "Return" }, AboutOk));
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectMoving(paused));
}

void TestScreen::escapeOpensQuitWithFocus()
{
    Window quit = 0;
    CHECKED(askFromMovedGame(quit));
    // Keys go to the quit window now: the ship stays where the first key put it.
    driver->type({ "8", "8" });
    CHECKED(expectShipAt(MovedShip));
    CHECKED(expectFocus(quit));
}

void TestScreen::escapeThenNo_data()
{
    QTest::addColumn<QStringList>("keys"); // none: No is clicked
    QTest::newRow("Alt+N") << QStringList { "alt+n" };
    QTest::newRow("Tab, Space") << QStringList { "Tab", "space" };
    QTest::newRow("No clicked") << QStringList {};
}

void TestScreen::escapeThenNo()
{
    QFETCH(QStringList, keys);
    SKIP_IF(driver->cannotType(keys));
    if (keys.isEmpty())
        SKIP_IF(driver->lacks(Feature::ClickActivation));

    Window quit = 0;
    CHECKED(askFromMovedGame(quit));
    // The question does not pause the game.
    QList<int> asked;
    CHECKED(currentEnemies(asked));
    CHECKED(expectMoving(asked));

    CHECKED(answer(quit, keys, QuitNo));
    CHECKED(expectFocus(gameWindow));
    // The same game, and the keys fly the ship again; the quit window stays open.
    QCOMPARE(driver->windows("game"), QList<Window> { gameWindow });
    QCOMPARE(driver->windows("Quit"), QList<Window> { quit });
    CHECKED(expectShipAt(MovedShip));
    driver->type({ "6" });
    CHECKED(expectShipAt(shipPlace(1900, 1700)));
}

void TestScreen::escapeThenYes_data()
{
    QTest::addColumn<QStringList>("keys"); // none: Yes is clicked
    QTest::newRow("Alt+Y") << QStringList { "alt+y" };
    QTest::newRow("Space on the focused Yes") << QStringList { "space" };
    QTest::newRow("Yes clicked") << QStringList {};
}

void TestScreen::escapeThenYes()
{
    QFETCH(QStringList, keys);
    SKIP_IF(driver->cannotType(keys));

    Window quit = 0;
    CHECKED(askFromMovedGame(quit));
    CHECKED(answer(quit, keys, QuitYes));
    CHECKED(expectCleanExit());
}

void TestScreen::enterInQuitWindowClicksNothing_data()
{
    QTest::addColumn<QString>("enter");
    QTest::addColumn<bool>("onNo");
    QTest::newRow("Return, Yes focused") << "Return" << false;
    QTest::newRow("keypad Enter, Yes focused") << "KP_Enter" << false;
    QTest::newRow("Return, No focused") << "Return" << true;
    QTest::newRow("keypad Enter, No focused") << "KP_Enter" << true;
}

void TestScreen::enterInQuitWindowClicksNothing()
{
    QFETCH(QString, enter);
    QFETCH(bool, onNo);

    Window quit = 0;
    CHECKED(askFromMovedGame(quit));

    // Neither button is the default. After Enter, Tab and Space click the other button, which
    // only a quit window that Enter left alone takes: Yes ends the program, No brings the same
    // game forward. Had Enter clicked Yes, nothing would be left to come forward; had it clicked
    // No, the game window would have the focus and take Tab and Space as keys of its own.
    QStringList keys;
    if (onNo)
        keys << "Tab";
    driver->type(keys << enter << "Tab"
                      << "space");
    if (onNo) {
        CHECKED(expectCleanExit());
        return;
    }
    CHECKED(expectFocus(gameWindow));
    QCOMPARE(game->state(), QProcess::Running);
    QCOMPARE(driver->windows("Quit"), QList<Window> { quit });
    CHECKED(expectShipAt(MovedShip));
}

void TestScreen::closingGameThenNo_data()
{
    QTest::addColumn<QStringList>("keys"); // none: No is clicked
    QTest::newRow("Alt+N") << QStringList { "alt+n" };
    QTest::newRow("No clicked") << QStringList {};
}

void TestScreen::closingGameThenNo()
{
    QFETCH(QStringList, keys);
    SKIP_IF(driver->cannotType(keys));

    // A shot that scores and a moved ship: the game is no longer as designed.
    CHECKED(typeIntoGame({ "5", "8" }));
    CHECKED(expectShipAt(MovedShip));
    QVERIFY2(waitUntil([&] { return shoot().copy(ScoreArea) != start.copy(ScoreArea); }),
        "the shot did not score");

    const Window closed = gameWindow;
    QVERIFY(driver->close(gameWindow));
    Window quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    CHECKED(waitForNoWindow("game"));
    CHECKED(expectFocus(quit));

    CHECKED(answer(quit, keys, QuitNo));
    CHECKED(waitForWindow("game", gameWindow));
    QVERIFY(gameWindow != closed);
    CHECKED(waitForFirstFrame(1));
    QVERIFY2(waitUntil([&] {
        return field::shows(shoot(), ShipStart, pictures.ship)
            && last.copy(ScoreArea) == start.copy(ScoreArea)
            && last.copy(LivesArea) == start.copy(LivesArea);
    }),
        "the new game window is not a fresh game");
    const auto enemies = field::enemies(last, pictures);
    QVERIFY2(enemies && field::ticksToReach(*enemies, EarlyTicks),
        "the enemies of the new game window are not at their designed places");
    CHECKED(expectFocus(gameWindow));
    driver->type({ "2" });
    CHECKED(expectShipAt(shipPlace(1800, 1900)));
}

void TestScreen::closingLastWindowEnds()
{
    QVERIFY(driver->close(gameWindow));
    Window quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    CHECKED(waitForNoWindow("game"));
    CHECKED(expectFocus(quit));
    QVERIFY(driver->close(quit));
    CHECKED(expectCleanExit());
}

void TestScreen::refusedActivationOnlyMarksUrgent()
{
    SKIP_IF(driver->lacks(Feature::RefusedActivation));
    // A desktop that lets no window take the focus, even with a token (sway's own default),
    // marks the game window as asking for attention instead; the quit window keeps the focus.
    QVERIFY(driver->refuseActivation());
    Window quit = 0;
    CHECKED(askFromMovedGame(quit));
    driver->type({ "Tab", "space" });
    QVERIFY2(waitUntil([&] { return driver->isUrgent(gameWindow); }),
        "the game window does not ask for attention");
    CHECKED(expectFocus(quit));
}

void TestScreen::minimisedWindowComesBack_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("About, by the banner") << "About Tavrel";
    QTest::newRow("game, by No") << "game";
}

void TestScreen::minimisedWindowComesBack()
{
    QFETCH(QString, window);
    SKIP_IF(driver->lacks(Feature::Minimise));
    // Each row shows the minimised window again by a click.
    SKIP_IF(driver->lacks(Feature::ClickActivation));

    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    Window shown = 0;
    Window quit = 0;
    QList<int> paused;
    if (window == "game") {
        CHECKED(typeIntoGame({ "Escape" }));
        CHECKED(waitForWindow("Quit", quit));
        QVERIFY(driver->putAside(quit));
        shown = gameWindow;
    } else {
        CHECKED(openAbout(shown));
        CHECKED(pausedEnemies(paused));
    }
    const QRect before = driver->clientArea(shown);
    QVERIFY2(driver->minimise(shown), "the desktop does not minimise the window");

    if (window == "game")
        CHECKED(answer(quit, {}, QuitNo));
    else
        QVERIFY(driver->click(gameWindow, Banner));

    QVERIFY2(
        waitUntil([&] { return driver->isViewable(shown); }), "the minimised window stays hidden");
    CHECKED(expectFocus(shown));
    // The same window, where it was, and the same game.
    QCOMPARE(driver->windows(window), QList<Window> { shown });
    QCOMPARE(driver->clientArea(shown), before);
    CHECKED(expectShipAt(MovedShip));
    if (window == "About Tavrel")
        CHECKED(expectStill(paused));
}

void TestScreen::escapeAfterSystemInfoMessage()
{
    SKIP_IF(driver->cannotType({ "alt+s" }));
    // The game's search path has no system information program: the message follows.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    Window about = 0;
    CHECKED(openAbout(about));
    QList<int> paused;
    CHECKED(pausedEnemies(paused));

    QVERIFY(driver->focus(about));
    driver->type({ "alt+s" });
    Window message = 0;
    CHECKED(waitForWindow("Tavrel", message));
    CHECKED(expectFocus(message));
    driver->type({ "Return" });
    CHECKED(waitForNoWindow("Tavrel"));
    CHECKED(expectFocus(about));
    CHECKED(expectStill(paused));

    // The next key is the About window's, as before the message.
    driver->type({ "Escape" });
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectMoving(paused));
    QVERIFY2(driver->windows("Quit").isEmpty(), "the quit window opened");
}

void TestScreen::heldKeyOnSystemInfo_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("aboutStays");
    // Enter is OK's key, wherever the focus is: About closes and nothing starts.
    QTest::newRow("Enter") << "Return" << 0 << false;
    QTest::newRow("Space") << "space" << 1 << true;
    QTest::newRow("Alt+S") << "alt+s" << 1 << true;
}

void TestScreen::heldKeyOnSystemInfo()
{
    QFETCH(QString, key);
    QFETCH(int, starts);
    QFETCH(bool, aboutStays);
    SKIP_IF(driver->cannotType({ key }));

    // A stand-in for the system information program that notes each start, in a folder that the
    // game's user, whoever the desktop runs it as, may search and write.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::setPermissions(folder.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther));
    const QString log = folder.filePath("started");
    CHECKED(writeFile(
        folder.filePath("kinfocenter"), notingScript("started", log.toLocal8Bit()), true, true));
    CHECKED(restartGame(folder.path()));

    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    Window about = 0;
    CHECKED(openAbout(about));
    QVERIFY(driver->focus(about));
    driver->type({ "Tab" }); // the focus from OK to "System Info..."
    driver->hold(key, KeyHeldMilliseconds);

    const auto started = [&] { return int(fileLines(log).size()); };
    if (starts > 0)
        QVERIFY2(waitUntil([&] { return started() >= starts; }), "the program never starts");
    if (aboutStays) {
        QCOMPARE(driver->windows("About Tavrel"), QList<Window> { about });
        // Escape comes after every repeat of the held key: once it has closed the window, the
        // game has handled them all.
        QVERIFY(driver->focus(about));
        driver->type({ "Escape" });
    }
    CHECKED(waitForNoWindow("About Tavrel"));
    QList<int> running;
    CHECKED(currentEnemies(running));
    CHECKED(expectMoving(running));
    QCOMPARE(started(), starts);
    QVERIFY2(driver->windows("Tavrel").isEmpty(), "a message box opened");
    QCOMPARE(driver->windows("game"), QList<Window> { gameWindow });
}

void TestScreen::heldDigitKeepsMoving()
{
    // Buttons click once for a held key; the game's own keys repeat, and the ship keeps going.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    driver->hold("6", KeyHeldMilliseconds);
    QVERIFY2(waitUntil([&] {
        const QImage shot = shoot();
        for (int left = 2100; left <= 6900; left += 100) {
            if (field::shows(shot, shipPlace(left, 1700), pictures.ship))
                return true;
        }
        return false;
    }),
        "a held 6 moved the ship less than three steps");
}

// A desktop may hand a window's frame to the program after the window has shown (sway's "border
// csd"; KWin without a decoration theme, from the start): Qt then draws one around the client
// area, which keeps its designed size, where Qt alone would shrink it to fit the frame in the
// window's old size.
void TestScreen::frameLeftToTheGame()
{
    SKIP_IF(driver->lacks(Feature::FrameLeftToProgram));
    QVERIFY(driver->leaveFrameToProgram(gameWindow));
    QVERIFY2(waitUntil([&] { return driver->clientArea(gameWindow).size() == ClientSize; }),
        qPrintable(QString("the client area in the game's own frame is %1 x %2")
                       .arg(driver->clientArea(gameWindow).width())
                       .arg(driver->clientArea(gameWindow).height())));
    CHECKED(waitForFirstFrame(1));
}

void TestScreen::crispAtScaleTwo_data()
{
    QTest::addColumn<bool>("outputScale"); // else Qt's own scale factor
    QTest::newRow("QT_SCALE_FACTOR=2") << false;
    QTest::newRow("output scale 2") << true;
}

void TestScreen::crispAtScaleTwo()
{
    QFETCH(bool, outputScale);
    SKIP_IF(driver->lacks(outputScale ? Feature::OutputScale : Feature::DoubledWindow));

    QProcessEnvironment environment = driver->environment();
    if (outputScale)
        QVERIFY(driver->setOutputScale(2));
    else
        environment.insert("QT_SCALE_FACTOR", "2");
    // The window's size and the ship's pixels, doubled, in the screen's own pixels.
    CHECKED(startGame({}, environment, 2));
    QCOMPARE(driver->clientArea(gameWindow).size(), ClientSize * (outputScale ? 1 : 2));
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
    if (driver->askedShell() == "xdg_shell")
        QVERIFY2(sharpText, "the text is a doubled picture");
}

void TestScreen::windowTakenAway_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("then"); // what brings it back, if anything

    // Nothing the player could do would bring it back: the game does, where it was.
    QTest::newRow("game unmapped: back at once") << "game"
                                                 << "unmapped"
                                                 << "";
    QTest::newRow("About unmapped: back at once") << "About Tavrel"
                                                  << "unmapped"
                                                  << "";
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

void TestScreen::windowTakenAway()
{
    QFETCH(QString, window);
    QFETCH(QString, how);
    QFETCH(QString, then);
    SKIP_IF(driver->lacks(Feature::TakeAway));

    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    Window taken = gameWindow;
    QList<int> paused;
    if (window == "About Tavrel") {
        CHECKED(openAbout(taken));
        CHECKED(pausedEnemies(paused));
    } else if (window == "Quit") {
        driver->type({ "Escape" });
        CHECKED(waitForWindow(window, taken));
        QVERIFY(driver->putAside(taken));
    }
    const QRect before = driver->clientArea(taken);
    QElapsedTimer sinceTaken;
    sinceTaken.start();
    CHECKED(takeAway(taken, how));
    // Back at once, on its own: what follows finds the desktop as the player would, but where the
    // other program maps it again itself.
    if (how == "unmapped" && then != "map")
        QVERIFY2(waitUntil([&] { return driver->isViewable(taken); }), "the window stays unmapped");
    const qint64 backAfter = sinceTaken.elapsed();

    if (then == "map") {
        QVERIFY(driver->map(taken));
    } else if (then == "banner") {
        QVERIFY(driver->click(gameWindow, Banner));
    } else if (then == "Escape") {
        CHECKED(typeIntoGame({ "Escape" }));
    } else if (then == "close game") {
        QVERIFY(driver->close(gameWindow));
    }

    if (window == "game" && how == "destroyed") {
        // The quit window asks, and "No" brings a new game.
        Window quit = 0;
        CHECKED(waitForWindow("Quit", quit));
        CHECKED(answer(quit, { "alt+n" }, QuitNo));
        CHECKED(waitForWindow("game", gameWindow));
        QVERIFY(gameWindow != taken);
        CHECKED(waitForFirstFrame(1));
        CHECKED(typeIntoGame({ "8" }));
        CHECKED(expectShipAt(MovedShip));
        return;
    }
    Window back = 0;
    CHECKED(waitForWindow(window, back));
    if (how == "unmapped") {
        // The same window, where it was, with what it held.
        QCOMPARE(back, taken);
        // The game moves it back once the desktop has placed it anew: that takes a turn or two.
        QVERIFY2(waitUntil([&] { return driver->isViewable(back); }), "the window stays unmapped");
        QTRY_COMPARE_WITH_TIMEOUT(driver->clientArea(back), before, waits::Patience);
        if (then.isEmpty())
            qInfo("mapped again %lld ms after the unmap, where it was %lld ms after", backAfter,
                qint64(sinceTaken.elapsed()));
    } else {
        QVERIFY(back != taken);
        if (window == "About Tavrel")
            QVERIFY(driver->putAside(back));
    }
    CHECKED(expectFocus(back));

    if (window == "game") {
        driver->type({ "2" });
        CHECKED(expectShipAt(ShipStart));
    } else if (window == "About Tavrel") {
        CHECKED(expectStill(paused));
        driver->type({ "Return" });
        CHECKED(waitForNoWindow(window));
        CHECKED(expectMoving(paused));
    } else {
        driver->type({ "alt+n" });
        CHECKED(waitForWindow("game", gameWindow));
        CHECKED(expectFocus(gameWindow));
        // A game window closed comes back as a new game; one left open keeps its ship.
        client = driver->clientArea(gameWindow);
        CHECKED(expectShipAt(then == "close game" ? ShipStart : MovedShip));
    }
}

// The game-over box is the one window the player must answer while nothing else runs.
void TestScreen::messageBoxTakenAway()
{
    SKIP_IF(driver->lacks(Feature::TakeAway));
    // The ship waits in the squares' row: four of them meet it, and the game is over.
    Window box = 0;
    CHECKED(waitForWindow("Tavrel", box));
    QVERIFY(driver->putAside(box));

    QVERIFY(driver->unmap(box));
    QVERIFY2(waitUntil([&] { return driver->windows("Tavrel") == QList<Window> { box }; }),
        "the unmapped box does not come back");

    CHECKED(takeAway(box, "destroyed"));
    // Answered with OK: the counters start again and the game goes on.
    CHECKED(waitForNoWindow("Tavrel"));
    QList<int> running;
    CHECKED(currentEnemies(running));
    CHECKED(expectMoving(running));
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
}

// Where no window manager raises what is activated, the program itself brings a shown window to
// the top of the stack.
void TestScreen::showingAnOpenWindowRaisesIt()
{
    SKIP_IF(driver->lacks(Feature::Unmanaged));
    QString error;
    const std::unique_ptr<ScreenDriver> bare = driver->unmanaged(error);
    QVERIFY2(bare, qPrintable(error));
    QProcess game;
    QVERIFY2(bare->launch(game, {}, bare->environment(), error), qPrintable(error));
    const auto only = [&](const QString& title) {
        QList<Window> found;
        waitUntil([&] { return (found = bare->windows(title)).size() == 1; });
        return found.size() == 1 ? found.front() : Window(0);
    };
    const Window shown = only("game");
    QVERIFY2(shown, "no game window shows");
    QVERIFY2(waitUntil([&] {
        return field::shows(bare->grab(bare->clientArea(shown)), ShipStart, pictures.ship);
    }),
        "the game window is not drawn");
    // With no window manager, the X server gives the keys to the window the program focused.
    bare->type({ "Escape" });
    const Window quit = only("Quit");
    QVERIFY2(quit, "no quit window shows");
    const auto above = [&](Window upper, Window lower) {
        const QList<Window> order = bare->stackingOrder();
        return order.indexOf(upper) > order.indexOf(lower) && order.indexOf(lower) >= 0;
    };
    QVERIFY2(waitUntil([&] { return above(quit, shown); }),
        "the quit window does not open above the game");

    bare->type({ "alt+n" });
    QVERIFY2(waitUntil([&] { return above(shown, quit); }),
        "\"No\" leaves the game window under the quit window");
    game.kill();
    game.waitForFinished(waits::Patience);
}

void TestScreen::closedByTheDesktopWhileABoxIsOpen_data()
{
    QTest::addColumn<QString>("window");
    // The game-over box, or the System Info message from the About window.
    QTest::newRow("game, the game-over box open") << "game";
    QTest::newRow("Quit, the game-over box open") << "Quit";
    QTest::newRow("About, the System Info message open") << "About Tavrel";
}

// However the desktop closes a window (its close box, Alt+F4, a compositor's close), a close
// that comes while a message box is open is refused: the box holds every window until it is
// answered, and then the player goes on as before it.
void TestScreen::closedByTheDesktopWhileABoxIsOpen()
{
    QFETCH(QString, window);
    Window closed = gameWindow;
    Window box = 0;
    QList<int> paused;
    if (window == "About Tavrel") {
        SKIP_IF(driver->cannotType({ "alt+s" }));
        // Away from the squares' row, so no game-over box comes meanwhile.
        CHECKED(typeIntoGame({ "8" }));
        CHECKED(expectShipAt(MovedShip));
        CHECKED(openAbout(closed));
        CHECKED(pausedEnemies(paused));
        QVERIFY(driver->focus(closed));
        driver->type({ "alt+s" });
        CHECKED(waitForWindow("Tavrel", box));
    } else {
        if (window == "Quit") {
            CHECKED(typeIntoGame({ "Escape" }));
            CHECKED(waitForWindow("Quit", closed));
            QVERIFY(driver->putAside(closed));
        }
        // The ship waits in the squares' row: four of them meet it, and the game is over.
        CHECKED(waitForWindow("Tavrel", box));
    }
    CHECKED(expectFocus(box));

    QVERIFY(driver->close(closed));
    CHECKED(expectWindowsStay({ { window, closed }, { "Tavrel", box } }));

    QVERIFY(driver->focus(box));
    driver->type({ "Return" });
    CHECKED(waitForNoWindow("Tavrel"));
    QCOMPARE(driver->windows(window), QList<Window> { closed });
    if (window == "About Tavrel") {
        CHECKED(expectFocus(closed));
        CHECKED(expectStill(paused));
        driver->type({ "Return" });
        CHECKED(waitForNoWindow(window));
        CHECKED(expectMoving(paused));
        return;
    }
    if (window == "Quit") {
        // "No" by its key where the desktop types it, else by a click.
        const QStringList no
            = driver->cannotType({ "alt+n" }).isEmpty() ? QStringList { "alt+n" } : QStringList {};
        if (no.isEmpty())
            SKIP_IF(driver->lacks(Feature::ClickActivation));
        CHECKED(answer(closed, no, QuitNo));
    }
    CHECKED(expectFocus(gameWindow));
    driver->type({ "8" });
    CHECKED(expectShipAt(MovedShip));
    QVERIFY2(game->state() == QProcess::Running, qPrintable(gameState()));
}

void TestScreen::forgedEventsChangeNothing_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("destroy") << "destroy";
    QTest::newRow("unmap") << "unmap";
    QTest::newRow("map") << "map";
    // A forged map does not undo a real unmap: "No" still brings the game window back.
    QTest::newRow("a real unmap, then a forged map") << "unmapped, map";
}

// An event that another client sent, not the X server, says nothing about a window.
void TestScreen::forgedEventsChangeNothing()
{
    QFETCH(QString, event);
    SKIP_IF(driver->lacks(Feature::TakeAway));

    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(MovedShip));
    const QRect before = driver->clientArea(gameWindow);
    Window quit = 0;
    if (event == "unmapped, map") {
        CHECKED(typeIntoGame({ "Escape" }));
        CHECKED(waitForWindow("Quit", quit));
        QVERIFY(driver->putAside(quit));
        QVERIFY2(driver->unmap(gameWindow), "the window stays");
        CHECKED(forge(gameWindow, "map"));
    } else {
        CHECKED(forge(gameWindow, event));
        CHECKED(expectWindowsStay({ { "game", gameWindow } }));
        CHECKED(typeIntoGame({ "Escape" }));
        CHECKED(waitForWindow("Quit", quit));
    }
    CHECKED(answer(quit, {}, QuitNo));
    QVERIFY2(waitUntil([&] { return driver->isViewable(gameWindow); }),
        "the game window stays unmapped");
    // The same window, where it was, with the same game; the game moves it back once the
    // desktop has placed it anew.
    QCOMPARE(driver->windows("game"), QList<Window> { gameWindow });
    QTRY_COMPARE_WITH_TIMEOUT(driver->clientArea(gameWindow), before, waits::Patience);
    CHECKED(expectFocus(gameWindow));
    driver->type({ "2" });
    CHECKED(expectShipAt(ShipStart));
}

// A box that opens while another program is in front leaves that program the keyboard, asks for
// attention, and has the focus as soon as the player comes back to the game.
void TestScreen::boxOpenedBehindAnotherProgram_data()
{
    QTest::addColumn<QString>("how"); // how the player comes back to the game
    QTest::newRow("the desktop's focus for the game window") << "focus";
    QTest::newRow("a click on the game window, beside the box") << "click game";
    QTest::newRow("a click on the box") << "click box";
}

void TestScreen::boxOpenedBehindAnotherProgram()
{
    QFETCH(QString, how);
    SKIP_IF(driver->lacks(Feature::ForeignWindow));
    QProcess other;
    driver->startAnotherProgram(other);
    Window front = 0;
    QVERIFY2(waitUntil([&] {
        front = driver->focused();
        return front != 0 && front != gameWindow;
    }),
        "the other program does not take the focus");
    // Clear of the game window: the lives counter, which tells the game is over, stays in sight
    // wherever the desktop placed the other program.
    QVERIFY(driver->putAside(front));

    // The ship waits in the squares' row: four of them meet it, and the game is over. Where the
    // desktop leaves the other program the focus as a window maps, the box shows behind it;
    // elsewhere it waits for the player to come back before it maps.
    const bool shownBehind = driver->lacks(Feature::BoxShownBehind).isEmpty();
    Window box = 0;
    if (shownBehind)
        CHECKED(waitForWindow("Tavrel", box));
    // The lives read -1 while the game-over box is open, shown or waiting: wider than the 3 at
    // the start, or any other single digit.
    const int digitWidth = field::boundsOf(start, LivesArea, Red).width();
    QVERIFY2(waitUntil([&] {
        return field::boundsOf(shoot(), LivesArea, Red).width() > digitWidth * 3 / 2;
    }),
        "the game is not over");
    if (driver->lacks(Feature::Attention).isEmpty()) {
        QVERIFY2(waitUntil([&] {
            return (box != 0 && driver->isUrgent(box)) || driver->isUrgent(gameWindow);
        }),
            "no window of the game asks for attention");
    }
    QCOMPARE(driver->focused(), front);
    // What the player types goes to the program in front; the box waits.
    driver->type({ "Return", "space" });
    if (shownBehind)
        CHECKED(expectWindowsStay({ { "Tavrel", box } }));
    else
        CHECKED(expectWindowsStay({ { "game", gameWindow } }));
    QVERIFY2(driver->windows("Tavrel").size() == (shownBehind ? 1 : 0),
        "the box shows where the desktop would give it the focus");
    QCOMPARE(driver->focused(), front);

    if (how == "focus") {
        driver->activate(gameWindow);
    } else if (how == "click box") {
        SKIP_IF(driver->lacks(Feature::BoxShownBehind));
        QVERIFY(driver->click(box, { 5, 5 }));
    } else {
        // A corner of the game window that the box, over its middle, leaves free.
        const QPoint beside(10, 10);
        QVERIFY2(!box
                || !driver->clientArea(box)
                        .translated(-client.topLeft())
                        .adjusted(-20, -40, 20, 20)
                        .contains(beside),
            "the box covers the corner");
        QVERIFY(driver->click(gameWindow, beside));
    }
    if (!shownBehind)
        CHECKED(waitForWindow("Tavrel", box));
    CHECKED(expectFocus(box));
    CHECKED(expectBoxFace(box));
    driver->type({ "Return" });
    CHECKED(waitForNoWindow("Tavrel"));
    CHECKED(expectFocus(gameWindow));
    other.kill();
    other.waitForFinished(waits::Patience);
}

QTEST_GUILESS_MAIN(TestScreen)
#include "tst_screen.moc"
