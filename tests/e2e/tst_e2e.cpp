#include "desktop.h"
#include "field.h"
#include "field_watch.h"
#include "poll.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

// Runs a helper that checks with QVERIFY, and ends the test if the helper failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

// Places in the game window's client area, in pixels.
constexpr QSize ClientSize { 524, 431 };
constexpr QPoint ShipStart { 120, 120 };
constexpr int SquareRow = 120; // the squares' row, Top 1800, where the ship starts
constexpr int LineY = 344; // Line1 at 5160, two pixels wide
const QRect PlayField { 0, 0, 524, 343 };
const QRect ScoreArea { 152, 360, 88, 33 }; // Label2, with room to grow up to the lives icon
const QRect LivesArea { 328, 360, 120, 33 }; // Label3, with room for a minus sign
constexpr QPoint Banner { 264, 412 };
// Buttons, in their own windows' client areas.
constexpr QPoint AboutOk { 58, 131 };
constexpr QPoint QuitYes { 76, 66 };
constexpr QPoint QuitNo { 180, 66 };
// Where a dialog is put so that it hides nothing of the game window.
constexpr QPoint Aside { 640, 440 };

constexpr QRgb Background = qRgb(22, 0, 0);
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Green = qRgb(0, 192, 0);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);
constexpr QRgb Orange = qRgb(255, 128, 0);

// The first screenshot comes a few ticks after start; by tick 75 the first square meets the ship.
constexpr int EarlyTicks = 70;

QPoint shipPlace(int left, int top) { return { field::toPixels(left), field::toPixels(top) }; }

QStringList repeated(const QString& key, int times)
{
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys.append(key);
    return keys;
}

QRgb pixel(const QImage& image, int x, int y)
{
    const QRgb seen = image.pixel(x, y);
    return qRgb(qRed(seen), qGreen(seen), qBlue(seen));
}

} // namespace

class tst_e2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void designedLayout();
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
    void escapeThenNo_data();
    void escapeThenNo();
    void escapeThenYes_data();
    void escapeThenYes();
    void enterInQuitWindowClicksNothing_data();
    void enterInQuitWindowClicksNothing();
    void closingGameThenNo();
    void closingLastWindowEnds();
    void desktopIdentity();
    void minimisedWindowComesBack_data();
    void minimisedWindowComesBack();
    void escapeAfterSystemInfoMessage();
    void heldKeyOnSystemInfo_data();
    void heldKeyOnSystemInfo();
    void heldDigitKeepsMoving();
    void qtOptionsHaveNoEffect();

private:
    // Starts the game with these arguments and, unless empty, this search path, and waits for
    // its first frame.
    void startGame(const QStringList& arguments = {}, const QString& searchPath = {});
    void restartGame(const QStringList& arguments, const QString& searchPath);
    QStringList layoutProblems(const QImage& client) const;
    // The game window's client area as the screen shows it now.
    QImage shoot();
    void waitForWindow(const QString& title, quint64& window, int milliseconds = 5000);
    void waitForNoWindow(const QString& title);
    void typeIntoGame(const QStringList& keys);
    void expectShipAt(QPoint place);
    void currentEnemies(QList<int>& enemies);
    // Watches the field long enough for running enemies to move many steps.
    void expectStill(const QList<int>& enemies);
    void expectMoving(const QList<int>& enemies);
    void openAbout(quint64& about);
    // Moves the ship up a row, so that the same game tells itself from a fresh one, then opens the
    // quit window by Escape and waits for its focus; the window is moved aside from the game.
    void askFromMovedGame(quint64& quit);
    void answer(quint64 window, const QString& how, QPoint button);
    void expectCleanExit();
    QString gameState() const;

    Desktop desktop;
    field::Pictures pictures;
    std::unique_ptr<QProcess> game;
    quint64 gameWindow = 0;
    QRect client;
    QImage start; // the client area as first drawn
    QImage last; // the latest screenshot, kept when a test fails
};

void tst_e2e::initTestCase()
{
    QVERIFY2(pictures.load(TAVREL_ASSETS), "the game's pictures do not load");
    QString error;
    QVERIFY2(desktop.start(error), qPrintable(error));
}

void tst_e2e::init() { CHECKED(startGame()); }

void tst_e2e::startGame(const QStringList& arguments, const QString& searchPath)
{
    game = std::make_unique<QProcess>();
    game->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = desktop.environment();
    if (!searchPath.isEmpty())
        environment.insert("PATH", searchPath);
    desktop.launch(*game, TAVREL_PROGRAM, arguments, environment);
    QVERIFY2(game->waitForStarted(5000), qPrintable(game->errorString()));
    CHECKED(waitForWindow("game", gameWindow, 10000));
    client = desktop.clientArea(gameWindow);
    QCOMPARE(client.size(), ClientSize);
    // The first frame: the ship in its place and both counters drawn.
    QVERIFY2(pollFor(5000,
                 [&] {
                     return field::shows(shoot(), ShipStart, pictures.ship)
                         && field::count(last, ScoreArea, Green) > 0
                         && field::count(last, LivesArea, Red) > 0;
                 }),
        "the game window is not drawn");
    start = last;
    QVERIFY(desktop.activate(gameWindow));
}

void tst_e2e::restartGame(const QStringList& arguments, const QString& searchPath)
{
    game->kill();
    game->waitForFinished(3000);
    CHECKED(waitForNoWindow("game"));
    CHECKED(startGame(arguments, searchPath));
}

void tst_e2e::cleanup()
{
    if (QTest::currentTestFailed()) {
        QString name = QString("e2e-%1").arg(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            name += QString("-%1").arg(QTest::currentDataTag()).replace(' ', '_');
        const QString path = QDir::current().absoluteFilePath(name + ".png");
        if (!last.isNull() && last.save(path))
            qInfo("last screenshot of the game window: %s", qPrintable(path));
        if (game)
            qInfo("%s", qPrintable(gameState()));
    }
    if (game && game->state() != QProcess::NotRunning) {
        game->kill();
        game->waitForFinished(3000);
    }
    game.reset();
    gameWindow = 0;
    last = QImage();
}

void tst_e2e::cleanupTestCase() { desktop.stop(); }

QStringList tst_e2e::layoutProblems(const QImage& shot) const
{
    QStringList problems;
    for (QPoint free : { QPoint(10, 100), QPoint(262, 100), QPoint(510, 100), QPoint(10, 200),
             QPoint(262, 320), QPoint(510, 330), QPoint(200, 375), QPoint(460, 375) }) {
        if (pixel(shot, free.x(), free.y()) != Background)
            problems << QString("background at %1,%2").arg(free.x()).arg(free.y());
    }
    if (!field::shows(shot, ShipStart, pictures.ship))
        problems << "the ship is not at 120,120";
    // The lives icon shows the ship inside a two-pixel sunken frame, clipped at the bottom.
    if (!field::shows(shot, { 242, 362 }, pictures.ship, { 61, 29 }))
        problems << "the lives icon is not the ship in a sunken box at 240,360";
    const auto enemies = field::enemies(shot, pictures);
    if (!enemies)
        problems
            << "the rows do not show one circle each at 0, 40, 240, 280 and two squares at 120";
    else if (!field::ticksToReach(*enemies, EarlyTicks))
        problems << "enemies at " + field::describe(*enemies)
                + " are not where the first ticks take them from their designed places";
    for (int x = 0; x < ClientSize.width(); ++x) {
        if (pixel(shot, x, LineY - 1) != Blue || pixel(shot, x, LineY) != Blue) {
            problems << QString("the blue line is missing at x %1").arg(x);
            break;
        }
    }
    for (int x : { 5, 262, 518 }) {
        if (pixel(shot, x, LineY - 2) != Background || pixel(shot, x, LineY + 1) != Background)
            problems << QString("the line is thicker than two pixels at x %1").arg(x);
    }
    if (field::count(shot, PlayField, Orange) > 0)
        problems << "the shot shows before any key";

    // The counters are auto-sized: their boxes take the size of their texts in the font at hand.
    // Measured at the right edge: "Score =" runs on under the score's left edge.
    const auto autoSized = [&](QPoint place) {
        const int width = field::widthUntil(shot, place + QPoint(0, 5), Background);
        return QRect(place,
            QSize(width,
                field::heightUntil(shot, place + QPoint(std::max(width - 1, 0), 0), Background)));
    };
    const struct {
        const char* label;
        QRect box;
        QRgb colour;
    } texts[] = {
        { "Label1 \"Score =\"", { 64, 360, 89, 33 }, Green },
        { "Label2 \"0\"", autoSized({ 152, 360 }), Green },
        { "Label4 \"=\"", autoSized({ 312, 360 }), Red },
        { "Label3 \"3\"", autoSized({ 328, 360 }), Red },
    };
    for (const auto& text : texts) {
        if (text.box.width() < 6 || text.box.width() > 90 || text.box.height() < 20
            || text.box.height() > 40 || !field::onlyShadesOf(shot, text.box, text.colour)
            || field::count(shot, text.box, text.colour) < 5
            || pixel(shot, text.box.left(), text.box.top()) != Black)
            problems << QString("%1 is not in its colour on a black box at %2,%3, %4 x %5")
                            .arg(text.label)
                            .arg(text.box.left())
                            .arg(text.box.top())
                            .arg(text.box.width())
                            .arg(text.box.height());
    }
    const QRect banner(0, 392, ClientSize.width(), ClientSize.height() - 392);
    const QRect yellow = field::boundsOf(shot, banner, Yellow);
    if (!field::onlyShadesOf(shot, banner, Yellow) || field::count(shot, banner, Yellow) < 50
        || std::abs(yellow.center().x() - Banner.x()) > 8 || pixel(shot, 1, 394) != Black
        || pixel(shot, 522, 429) != Black)
        problems << "the banner is not a centred yellow \"About\" across the bottom on black";
    return problems;
}

QImage tst_e2e::shoot()
{
    last = desktop.screenshot().copy(client);
    return last;
}

QString tst_e2e::gameState() const
{
    QString state = game->state() == QProcess::NotRunning
        ? QString("the game has ended with status %1").arg(game->exitCode())
        : QString("the game is running");
    return state + "; its output: " + QString::fromLocal8Bit(game->readAll());
}

void tst_e2e::waitForWindow(const QString& title, quint64& window, int milliseconds)
{
    QList<quint64> found;
    const bool shown = pollFor(milliseconds, [&] {
        found = desktop.windows(game->processId(), title);
        return !found.isEmpty() || game->state() == QProcess::NotRunning;
    });
    QVERIFY2(shown && !found.isEmpty(),
        qPrintable(QString("no window \"%1\" shows; %2").arg(title, gameState())));
    QCOMPARE(found.size(), 1);
    window = found.front();
}

void tst_e2e::waitForNoWindow(const QString& title)
{
    QVERIFY2(pollFor(5000, [&] { return desktop.windows(game->processId(), title).isEmpty(); }),
        qPrintable(QString("the window \"%1\" stays").arg(title)));
}

void tst_e2e::typeIntoGame(const QStringList& keys)
{
    QVERIFY(desktop.activate(gameWindow));
    desktop.type(keys);
}

void tst_e2e::expectShipAt(QPoint place)
{
    // An enemy passing over the ship hides part of it for a moment.
    if (pollFor(3000, [&] { return field::shows(shoot(), place, pictures.ship); }))
        return;
    const QRect magenta = field::boundsOf(last, PlayField, qRgb(255, 0, 255));
    QFAIL(qPrintable(QString("the ship is not at %1,%2; magenta spans %3,%4 to %5,%6")
                         .arg(place.x())
                         .arg(place.y())
                         .arg(magenta.left())
                         .arg(magenta.top())
                         .arg(magenta.right())
                         .arg(magenta.bottom())));
}

void tst_e2e::currentEnemies(QList<int>& enemies)
{
    field::currentEnemies([this] { return shoot(); }, pictures, enemies);
}

void tst_e2e::expectStill(const QList<int>& enemies)
{
    field::expectStill([this] { return shoot(); }, pictures, enemies);
}

void tst_e2e::expectMoving(const QList<int>& enemies)
{
    field::expectMoving([this] { return shoot(); }, pictures, enemies);
}

void tst_e2e::openAbout(quint64& about)
{
    desktop.click(client.topLeft() + Banner);
    CHECKED(waitForWindow("About Tavrel", about));
    QVERIFY(desktop.move(about, Aside));
}

void tst_e2e::askFromMovedGame(quint64& quit)
{
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    CHECKED(typeIntoGame({ "Escape" }));
    CHECKED(waitForWindow("Quit", quit));
    QVERIFY2(pollFor(3000, [&] { return desktop.activeWindow() == quit; }),
        "the quit window does not take the focus");
    QVERIFY(desktop.move(quit, Aside));
}

void tst_e2e::answer(quint64 window, const QString& how, QPoint button)
{
    if (how == "click") {
        desktop.click(desktop.clientArea(window).topLeft() + button);
        return;
    }
    QVERIFY(desktop.activate(window));
    desktop.type({ how });
}

void tst_e2e::expectCleanExit()
{
    QVERIFY2(pollFor(5000, [&] { return game->state() == QProcess::NotRunning; }),
        "the game does not end");
    QCOMPARE(game->exitStatus(), QProcess::NormalExit);
    QCOMPARE(game->exitCode(), 0);
}

void tst_e2e::designedLayout()
{
    QCOMPARE(desktop.title(gameWindow), QString("game"));
    const QStringList problems = layoutProblems(start);
    // A frame caught while being drawn gets another look, while the enemies are still early.
    const bool drawnLater
        = !problems.isEmpty() && pollFor(1000, [&] { return layoutProblems(shoot()).isEmpty(); });
    QVERIFY2(problems.isEmpty() || drawnLater, qPrintable(problems.join("; ")));
}

void tst_e2e::movementKeys_data()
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
    // xdotool reaches the keypad's digits by its level shift, as Shift or NumLock does.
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

void tst_e2e::movementKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(int, left);
    QFETCH(int, top);

    CHECKED(typeIntoGame(keys));
    CHECKED(expectShipAt(shipPlace(left, top)));
}

void tst_e2e::shot_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QPoint>("shipAfter");
    QTest::addColumn<bool>("hits");

    // A move after the shot tells when the shot has been handled.
    QTest::newRow("in the squares' row")
        << QStringList { "5", "8" } << shipPlace(1800, 1700) << true;
    QTest::newRow("in an empty row")
        << QStringList { "8", "5", "6" } << shipPlace(1900, 1700) << false;
}

void tst_e2e::shot()
{
    QFETCH(QStringList, keys);
    QFETCH(QPoint, shipAfter);
    QFETCH(bool, hits);

    CHECKED(typeIntoGame(keys));
    CHECKED(expectShipAt(shipAfter));
    if (hits) {
        QVERIFY2(pollFor(2000,
                     [&] {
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

void tst_e2e::enemiesDrift()
{
    // Out of the squares' row, so that none of them meets the ship and disappears.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    QList<int> from;
    CHECKED(currentEnemies(from));
    std::optional<QList<int>> to;
    QVERIFY2(pollFor(3000,
                 [&] {
                     to = field::enemies(shoot(), pictures);
                     return to && from[4] - (*to)[4] >= 100;
                 }),
        "the first square does not cover 100 pixels");
    double squares = 0, circles = 0;
    for (int index = 0; index < 6; ++index) {
        const int moved = from[index] - (*to)[index];
        QVERIFY2(moved > 0,
            qPrintable(QString("enemy %1 did not move left: %2 to %3")
                           .arg(index)
                           .arg(from[index])
                           .arg((*to)[index])));
        (index < 4 ? circles : squares) += moved;
    }
    const double ratio = (squares / 2) / (circles / 4);
    QVERIFY2(ratio > 1.6 && ratio < 2.5,
        qPrintable(QString("squares go %1 times as fast as circles").arg(ratio)));
}

void tst_e2e::contactsCostLives()
{
    // No key: the ship waits in the squares' row and the first one reaches it after 75 ticks.
    const QImage threeLives = start.copy(LivesArea);
    QVERIFY2(pollFor(4000, [&] { return shoot().copy(LivesArea) != threeLives; }),
        "no square meets the ship");
    // The square that met the ship is gone instead of passing on; the other is still coming.
    for (int square : field::findInRow(last, SquareRow, pictures.square))
        QVERIFY2(square > ShipStart.x() + pictures.ship.width(),
            qPrintable(QString("a square goes on at %1").arg(square)));
    QVERIFY2(last.copy(ScoreArea) == start.copy(ScoreArea), "a contact changed the score");

    const QImage twoLives = last.copy(LivesArea);
    QVERIFY2(pollFor(4000, [&] { return shoot().copy(LivesArea) != twoLives; }),
        "the second square does not meet the ship");
    QVERIFY(last.copy(LivesArea) != threeLives);
}

void tst_e2e::gameOver_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "space";
}

void tst_e2e::gameOver()
{
    QFETCH(QString, key);

    // Up to the first circle's row, a shot for 2 points, and back to meet the squares.
    CHECKED(typeIntoGame(repeated("8", 12) + QStringList { "5" } + repeated("2", 12)));
    CHECKED(expectShipAt(ShipStart));
    QVERIFY2(pollFor(2000, [&] { return shoot().copy(ScoreArea) != start.copy(ScoreArea); }),
        "the shot did not score");

    // Four contacts, with enemies coming back at the right edge for the third and fourth.
    quint64 box = 0;
    CHECKED(waitForWindow("Tavrel", box, 20000));
    QVERIFY(desktop.move(box, Aside));
    QVERIFY2(pollFor(2000, [&] { return shoot().copy(LivesArea) != start.copy(LivesArea); }),
        "the lives do not show the last one lost");
    QVERIFY(desktop.activate(box));
    desktop.type({ key });
    CHECKED(waitForNoWindow("Tavrel"));
    // The next contact is more than a second away.
    QVERIFY2(pollFor(1000,
                 [&] {
                     return shoot().copy(LivesArea) == start.copy(LivesArea)
                         && last.copy(ScoreArea) == start.copy(ScoreArea);
                 }),
        "the counters do not read 3 and 0 again");
}

void tst_e2e::pauseThroughBanner_data()
{
    QTest::addColumn<QString>("resume");
    QTest::newRow("OK clicked") << "click";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Enter") << "Return";
}

void tst_e2e::pauseThroughBanner()
{
    QFETCH(QString, resume);

    // Away from the squares' row, so no game-over box can come in the way.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    quint64 about = 0;
    CHECKED(openAbout(about));
    QList<int> paused;
    CHECKED(currentEnemies(paused));
    CHECKED(expectStill(paused));

    CHECKED(answer(about, resume, AboutOk));
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectMoving(paused));
}

void tst_e2e::aboutCloseBoxKeepsPause()
{
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    quint64 about = 0;
    CHECKED(openAbout(about));
    QList<int> paused;
    CHECKED(currentEnemies(paused));

    desktop.close(about);
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectStill(paused));

    // Only the banner again and then OK resume the game.
    CHECKED(openAbout(about));
    CHECKED(expectStill(paused));
    CHECKED(answer(about, "Return", AboutOk));
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectMoving(paused));
}

void tst_e2e::escapeThenNo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Alt+N") << "alt+n";
    QTest::newRow("No clicked") << "click";
}

void tst_e2e::escapeThenNo()
{
    QFETCH(QString, how);

    quint64 quit = 0;
    CHECKED(askFromMovedGame(quit));
    // The question does not pause the game.
    QList<int> asked;
    CHECKED(currentEnemies(asked));
    CHECKED(expectMoving(asked));

    CHECKED(answer(quit, how, QuitNo));
    QVERIFY2(pollFor(3000, [&] { return desktop.activeWindow() == gameWindow; }),
        "the game window does not come forward");
    QCOMPARE(desktop.windows(game->processId(), "game"), QList<quint64> { gameWindow });
    QCOMPARE(desktop.windows(game->processId(), "Quit"), QList<quint64> { quit });
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
}

void tst_e2e::escapeThenYes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Alt+Y") << "alt+y";
    QTest::newRow("Yes clicked") << "click";
}

void tst_e2e::escapeThenYes()
{
    QFETCH(QString, how);

    CHECKED(typeIntoGame({ "Escape" }));
    quint64 quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    CHECKED(answer(quit, how, QuitYes));
    CHECKED(expectCleanExit());
}

void tst_e2e::enterInQuitWindowClicksNothing_data()
{
    QTest::addColumn<QString>("enter");
    QTest::addColumn<bool>("onNo");
    QTest::newRow("Return, Yes focused") << "Return" << false;
    QTest::newRow("keypad Enter, Yes focused") << "KP_Enter" << false;
    QTest::newRow("Return, No focused") << "Return" << true;
    QTest::newRow("keypad Enter, No focused") << "KP_Enter" << true;
}

void tst_e2e::enterInQuitWindowClicksNothing()
{
    QFETCH(QString, enter);
    QFETCH(bool, onNo);

    quint64 quit = 0;
    CHECKED(askFromMovedGame(quit));

    // Neither button is the default. After Enter, Tab and Space click the other button, which
    // only a quit window that Enter left alone takes: Yes ends the program, No brings the same
    // game forward. Had Enter clicked Yes, nothing would be left to come forward; had it clicked
    // No, the game window would have the focus and take Tab and Space as keys of its own.
    QStringList keys;
    if (onNo)
        keys << "Tab";
    desktop.type(keys << enter << "Tab"
                      << "space");
    if (onNo) {
        CHECKED(expectCleanExit());
        return;
    }
    QVERIFY2(pollFor(3000, [&] { return desktop.activeWindow() == gameWindow; }),
        "the game window does not come forward");
    QCOMPARE(game->state(), QProcess::Running);
    QCOMPARE(desktop.windows(game->processId(), "Quit"), QList<quint64> { quit });
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
}

void tst_e2e::closingGameThenNo()
{
    // A shot that scores and a moved ship: the game is no longer as designed.
    CHECKED(typeIntoGame({ "5", "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    QVERIFY2(pollFor(2000, [&] { return shoot().copy(ScoreArea) != start.copy(ScoreArea); }),
        "the shot did not score");

    const quint64 closed = gameWindow;
    desktop.close(gameWindow);
    quint64 quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    CHECKED(waitForNoWindow("game"));

    CHECKED(answer(quit, "alt+n", QuitNo));
    CHECKED(waitForWindow("game", gameWindow));
    QVERIFY(gameWindow != closed);
    client = desktop.clientArea(gameWindow);
    QVERIFY2(pollFor(2000,
                 [&] {
                     return field::shows(shoot(), ShipStart, pictures.ship)
                         && last.copy(ScoreArea) == start.copy(ScoreArea)
                         && last.copy(LivesArea) == start.copy(LivesArea);
                 }),
        "the new game window is not a fresh game");
    const auto enemies = field::enemies(last, pictures);
    QVERIFY2(enemies && field::ticksToReach(*enemies, EarlyTicks),
        "the enemies of the new game window are not at their designed places");
}

void tst_e2e::closingLastWindowEnds()
{
    desktop.close(gameWindow);
    quint64 quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    CHECKED(waitForNoWindow("game"));
    desktop.close(quit);
    CHECKED(expectCleanExit());
}

// A task bar lists each window under the desktop entry whose StartupWMClass matches the window's
// class, and shows the window's own icon at the size it needs, unscaled.
void tst_e2e::desktopIdentity()
{
    QFile entry(TAVREL_DESKTOP_ENTRY);
    QVERIFY2(entry.open(QIODevice::ReadOnly | QIODevice::Text), TAVREL_DESKTOP_ENTRY);
    QString startupClass;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("StartupWMClass="))
            startupClass = QString::fromUtf8(line.mid(int(qstrlen("StartupWMClass="))));
    }
    QVERIFY(!startupClass.isEmpty());

    const QImage art
        = QImage(QString(TAVREL_ASSETS) + "/icon.xpm").convertToFormat(QImage::Format_ARGB32);
    quint64 about = 0;
    CHECKED(openAbout(about));
    typeIntoGame({ "Escape" });
    quint64 quit = 0;
    CHECKED(waitForWindow("Quit", quit));
    const struct {
        const char* name;
        quint64 window;
    } windows[] = { { "game", gameWindow }, { "About", about }, { "Quit", quit } };
    for (const auto& window : windows) {
        const QStringList names = desktop.windowClass(window.window);
        QVERIFY2(names.contains(startupClass),
            qPrintable(QString("%1 window: WM_CLASS %2 lacks the desktop entry's %3")
                           .arg(window.name, names.join(", "), startupClass)));
        QStringList sizes;
        for (const QImage& icon : desktop.icons(window.window)) {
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
        QVERIFY2(sizes == QString("16 22 24 32 48 64 128 256").split(' '),
            qPrintable(QString("%1 window: icon sizes %2").arg(window.name, sizes.join(" "))));
    }
}

void tst_e2e::minimisedWindowComesBack_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("About, by the banner") << "About Tavrel";
    QTest::newRow("game, by No") << "game";
}

void tst_e2e::minimisedWindowComesBack()
{
    QFETCH(QString, window);

    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    quint64 shown = 0;
    quint64 quit = 0;
    QList<int> paused;
    if (window == "game") {
        CHECKED(typeIntoGame({ "Escape" }));
        CHECKED(waitForWindow("Quit", quit));
        QVERIFY(desktop.move(quit, Aside));
        shown = gameWindow;
    } else {
        CHECKED(openAbout(shown));
        CHECKED(currentEnemies(paused));
    }
    const QRect before = desktop.clientArea(shown);
    QVERIFY2(desktop.minimise(shown), "the window manager does not minimise the window");

    if (window == "game")
        CHECKED(answer(quit, "click", QuitNo));
    else
        desktop.click(client.topLeft() + Banner);

    QVERIFY2(pollFor(3000, [&] { return desktop.isViewable(shown); }),
        "the minimised window stays hidden");
    QVERIFY2(pollFor(3000, [&] { return desktop.activeWindow() == shown; }),
        "the window comes back without the focus");
    // The same window, where it was, and the same game.
    QCOMPARE(desktop.windows(game->processId(), window), QList<quint64> { shown });
    QCOMPARE(desktop.clientArea(shown), before);
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    if (window == "About Tavrel")
        CHECKED(expectStill(paused));
}

void tst_e2e::escapeAfterSystemInfoMessage()
{
    // Nowhere to look for a system information program: the message follows.
    QTemporaryDir nothing;
    QVERIFY(nothing.isValid());
    CHECKED(restartGame({}, nothing.path()));
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    quint64 about = 0;
    CHECKED(openAbout(about));
    QList<int> paused;
    CHECKED(currentEnemies(paused));

    QVERIFY(desktop.activate(about));
    desktop.type({ "alt+s" });
    quint64 message = 0;
    CHECKED(waitForWindow("Tavrel", message));
    QVERIFY2(pollFor(3000, [&] { return desktop.activeWindow() == message; }),
        "the message does not take the focus");
    desktop.type({ "Return" });
    CHECKED(waitForNoWindow("Tavrel"));
    QVERIFY2(pollFor(3000, [&] { return desktop.activeWindow() == about; }),
        "the About window does not get the focus back");
    CHECKED(expectStill(paused));

    // The next key is the About window's, as before the message.
    desktop.type({ "Escape" });
    CHECKED(waitForNoWindow("About Tavrel"));
    CHECKED(expectMoving(paused));
    QVERIFY2(desktop.windows(game->processId(), "Quit").isEmpty(), "the quit window opened");
}

void tst_e2e::heldKeyOnSystemInfo_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("aboutStays");
    // Enter is OK's key, wherever the focus is: About closes and nothing starts.
    QTest::newRow("Enter") << "Return" << 0 << false;
    QTest::newRow("Space") << "space" << 1 << true;
    QTest::newRow("Alt+S") << "alt+s" << 1 << true;
}

void tst_e2e::heldKeyOnSystemInfo()
{
    QFETCH(QString, key);
    QFETCH(int, starts);
    QFETCH(bool, aboutStays);

    // A stand-in for the system information program that notes each start.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString log = folder.filePath("started");
    QFile program(folder.filePath("kinfocenter"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(QString("#!/bin/sh\necho started >> '%1'\n").arg(log).toLocal8Bit());
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CHECKED(restartGame({}, folder.path()));

    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    quint64 about = 0;
    CHECKED(openAbout(about));
    QVERIFY(desktop.activate(about));
    desktop.type({ "Tab" }); // the focus from OK to "System Info..."
    desktop.hold(key, 1000);

    const auto started = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    if (starts > 0)
        QVERIFY2(pollFor(3000, [&] { return started() >= starts; }), "the program never starts");
    if (aboutStays) {
        QCOMPARE(desktop.windows(game->processId(), "About Tavrel"), QList<quint64> { about });
        // Escape comes after every repeat of the held key: once it has closed the window, the
        // game has handled them all.
        QVERIFY(desktop.activate(about));
        desktop.type({ "Escape" });
    }
    CHECKED(waitForNoWindow("About Tavrel"));
    QList<int> running;
    CHECKED(currentEnemies(running));
    CHECKED(expectMoving(running));
    QCOMPARE(started(), starts);
    QVERIFY2(desktop.windows(game->processId(), "Tavrel").isEmpty(), "a message box opened");
    QCOMPARE(desktop.windows(game->processId(), "game"), QList<quint64> { gameWindow });
}

void tst_e2e::heldDigitKeepsMoving()
{
    // Buttons click once for a held key; the game's own keys repeat, and the ship keeps going.
    CHECKED(typeIntoGame({ "8" }));
    CHECKED(expectShipAt(shipPlace(1800, 1700)));
    desktop.hold("6", 1000);
    QVERIFY2(pollFor(3000,
                 [&] {
                     const QImage shot = shoot();
                     for (int left = 2100; left <= 6900; left += 100) {
                         if (field::shows(shot, shipPlace(left, 1700), pictures.ship))
                             return true;
                     }
                     return false;
                 }),
        "a held 6 moved the ship less than three steps");
}

void tst_e2e::qtOptionsHaveNoEffect()
{
    CHECKED(restartGame({ "-title", "x", "-geometry", "10x10" }, {}));
    QCOMPARE(desktop.title(gameWindow), QString("game"));
    QCOMPARE(desktop.clientArea(gameWindow).size(), ClientSize);
    QVERIFY(desktop.windows(game->processId(), "x").isEmpty());
}

QTEST_GUILESS_MAIN(tst_e2e)
#include "tst_e2e.moc"
