// The enemies' two timers of the game window: the advance, the contacts and game over of Timer1,
// the respawn of Timer2. Ticks are driven by calling the handlers; keys are typed for real or
// handed to Form_KeyPress.

#include "checked.h"
#include "fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace {

// Places the ship and the enemies, calls a timer handler, and compares the enemies before and
// after. A Snapshot taken before the tick goes to differences, which allows only the expected
// steps of 100, so an enemy moved or hidden by mistake fails the test too. The form keeps four
// cursors between ticks: moveIndex2 and moveIndex3 for Timer1, spawnIndex2 and spawnIndex3 for
// Timer2. Tests that aim at a certain enemy set its cursor before the tick. A new game is made for
// each test and each data row, so cursors and counters start afresh.
constexpr float Ship = 1800; // the ship's designed Left and Top
const std::string GameOver = "Game over,New 3LIFES ";

// The defaulted comparison is exact, floats included. That works because positions here are whole
// numbers, which a float of this size holds without rounding.
struct Sprite {
    float left, top;
    bool visible;
    bool operator==(const Sprite&) const = default;
};

// Holds copied values, not references to the controls, so it keeps the old state while the
// handlers change the form.
struct Snapshot {
    std::array<Sprite, 4> image2;
    std::array<Sprite, 2> image3;
};

Sprite sprite(const toolkit::Image& image)
{
    return { image.Left(), image.Top(), image.Visible() };
}

Snapshot snapshot(const Form1& game)
{
    Snapshot shot;
    for (std::int16_t i = 0; i < 4; ++i)
        shot.image2[i] = sprite(game.Image2(i));
    for (std::int16_t i = 0; i < 2; ++i)
        shot.image3[i] = sprite(game.Image3(i));
    return shot;
}

// Gives text such as "Image3(1) at (1600, 1800) hidden"; a visible enemy gets no ending.
QString describe(const QString& name, int index, const Sprite& s)
{
    return QStringLiteral("%1(%2) at (%3, %4)%5")
        .arg(name)
        .arg(index)
        .arg(s.left)
        .arg(s.top)
        .arg(s.visible ? "" : " hidden");
}

// Empty when the enemies are as before except that Image3(moved3) and Image2(moved2) (-1: none)
// stand 100 further left; otherwise what differs.
QString differences(const Snapshot& before, const Form1& game, int moved3, int moved2)
{
    const Snapshot now = snapshot(game);
    QString found;
    // The old state is taken by value, so the shift below changes neither the caller's snapshot
    // nor later comparisons.
    auto compare = [&](const QString& name, int index, Sprite was, const Sprite& is, bool moved) {
        if (moved)
            was.left -= 100;
        if (!(was == is))
            found += describe(name, index, is) + ", expected " + describe(name, index, was) + "; ";
    };
    // An index of -1 equals no i, so every enemy of that kind must then stand still.
    for (int i = 0; i < 4; ++i)
        compare("Image2", i, before.image2[i], now.image2[i], i == moved2);
    for (int i = 0; i < 2; ++i)
        compare("Image3", i, before.image3[i], now.image3[i], i == moved3);
    return found;
}

// Returns the form's own control, so setting it changes the game. Any kind other than "Image2"
// selects Image3.
toolkit::Image& enemy(Form1& game, const QString& kind, int index)
{
    return kind == "Image2" ? game.Image2(static_cast<std::int16_t>(index))
                            : game.Image3(static_cast<std::int16_t>(index));
}

// Plain integer text as the counter-label rule writes it: optional "-", digits, no leading zero.
bool plainInteger(const std::string& text)
{
    // Skips one leading minus. Both "" and "-" then have no digits left and are refused.
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start == text.size())
        return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    if (text[start] == '0')
        return text.size() == 1; // "0" alone; not "-0", not "05"
    return true;
}

// A Left of -200 passes as well: fmod gives -0, which equals 0. Enemies past the left edge are
// therefore held to the same steps.
bool multipleOf100(float left) { return std::trunc(left) == left && std::fmod(left, 100.0f) == 0; }

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each test function,
// and around each row of those with data.
class TestEnemies : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timer1Cadence();
    void shotRestartsRotation_data();
    void shotRestartsRotation();
    void timer1Cursors_data();
    void timer1Cursors();
    void timer2Cadence();
    void timer2Cursors_data();
    void timer2Cursors();
    void shipMeetsSquaresFromStart();
    void shipContact_data();
    void shipContact();
    void shotContact_data();
    void shotContact();
    void gameOverOnContact();
    void gameOverTest_data();
    void gameOverTest();
    void respawn_data();
    void respawn();
    void longRun();

private:
    // Relies on init, which has checked that the game exists.
    Form1& game() const { return *fixture->game(); }
    void typeFire();

    // Lives from init to cleanup. References to the form or its controls must not outlast the test
    // that took them.
    std::unique_ptr<GameFixture> fixture;
};

void TestEnemies::init()
{
    fixture = std::make_unique<GameFixture>();
    QVERIFY(fixture->game());
}

void TestEnemies::cleanup()
{
    fixture.reset();
    GameFixture::settle();
}

// "5" as a real key: typed on the focused widget, it reaches Form_KeyPress by the key preview.
void TestEnemies::typeFire()
{
    // A failing QVERIFY returns only from this helper, not from the test that called it, which is
    // why the caller wraps the call in CHECKED.
    QVERIFY(QTest::qWaitForWindowActive(game().widget()));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    // With the focus in another window the key would never reach the game.
    QCOMPARE(focused->window(), game().widget());
    QTest::keyClick(focused, '5');
}

// Image3 has two members and Image2 four, so the pairs repeat after four ticks; nine ticks show
// two full rounds and the start of a third.
void TestEnemies::timer1Cadence()
{
    Form1& g = game();
    // Each pair is the Image3 member, then the Image2 member, that the tick must move.
    const int handled[][2] = { { 0, 0 }, { 1, 1 }, { 0, 2 }, { 1, 3 }, { 0, 0 }, { 1, 1 }, { 0, 2 },
        { 1, 3 }, { 0, 0 } };
    for (const auto& [i3, i2] : handled) {
        const Snapshot before = snapshot(g);
        g.Timer1_Timer();
        const QString diff = differences(before, g, i3, i2);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("(%1, %2): ").arg(i3).arg(i2) + diff));
        // A cursor is left one past the member just handled. After Image3(1) it is 2, and only the
        // next tick takes it back to 0.
        QCOMPARE(g.moveIndex3, i3 + 1);
        QCOMPARE(g.moveIndex2, i2 + 1);
    }
    QCOMPARE(g.Label3.Caption(), "3");
    QCOMPARE(g.Label2.Caption(), "0");
}

void TestEnemies::shotRestartsRotation_data()
{
    QTest::addColumn<int>("ticksBefore");
    QTest::addColumn<bool>("typed");

    // One to three ticks leave the rotation in the middle of a round, where the next pair would be
    // (1, 1), (0, 2) or (1, 3). After four it would be (0, 0) even without a shot.
    for (int ticks = 1; ticks <= 3; ++ticks) {
        QTest::addRow("after %d ticks, typed", ticks) << ticks << true;
        QTest::addRow("after %d ticks, Form_KeyPress", ticks) << ticks << false;
    }
}

void TestEnemies::shotRestartsRotation()
{
    QFETCH(int, ticksBefore);
    QFETCH(bool, typed);

    Form1& g = game();
    for (int i = 0; i < ticksBefore; ++i)
        g.Timer1_Timer();
    if (typed) {
        CHECKED(typeFire());
    } else {
        std::int16_t key = '5';
        g.Form_KeyPress(key);
    }
    QVERIFY(g.Shape1.Left() > 0); // the shot was fired
    // Both cursors are put one past the last member, so the next tick wraps them and starts with
    // member 0 of each kind.
    QCOMPARE(g.moveIndex3, 2);
    QCOMPARE(g.moveIndex2, 4);

    // The second tick shows that the rotation carries on from the restart and isn't stuck at
    // member 0.
    for (const auto& [i3, i2] : { std::pair { 0, 0 }, std::pair { 1, 1 } }) {
        const Snapshot before = snapshot(g);
        g.Timer1_Timer();
        const QString diff = differences(before, g, i3, i2);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
}

void TestEnemies::timer1Cursors_data()
{
    QTest::addColumn<int>("cursor3");
    QTest::addColumn<int>("cursor2");
    QTest::addColumn<int>("handled3");
    QTest::addColumn<int>("handled2");

    // The wrap comes when the cursor is used: 2 for Image3 and 4 for Image2 stand for member 0.
    // The mixed rows show that each cursor wraps by itself.
    QTest::newRow("2 and 4 wrap") << 2 << 4 << 0 << 0;
    QTest::newRow("1 and 3 are used") << 1 << 3 << 1 << 3;
    QTest::newRow("2 wraps, 3 is used") << 2 << 3 << 0 << 3;
    QTest::newRow("1 is used, 4 wraps") << 1 << 4 << 1 << 0;
    // The limits differ by kind: 2 is past the end for Image3 but a valid member of Image2.
    QTest::newRow("2 is a member of Image2") << 0 << 2 << 0 << 2;
}

void TestEnemies::timer1Cursors()
{
    QFETCH(int, cursor3);
    QFETCH(int, cursor2);
    QFETCH(int, handled3);
    QFETCH(int, handled2);

    Form1& g = game();
    g.moveIndex3 = static_cast<std::int16_t>(cursor3);
    g.moveIndex2 = static_cast<std::int16_t>(cursor2);
    const Snapshot before = snapshot(g);
    g.Timer1_Timer();
    const QString diff = differences(before, g, handled3, handled2);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(g.moveIndex3, handled3 + 1);
    QCOMPARE(g.moveIndex2, handled2 + 1);
    // Timer1 must leave the cursors of Timer2 alone.
    QCOMPARE(g.spawnIndex2, 0);
    QCOMPARE(g.spawnIndex3, 0);
}

// Every enemy is put at the edge, hidden, before each tick: the tick shows which two it handled.
void TestEnemies::timer2Cadence()
{
    Form1& g = game();
    // Taken before any tick, since the expected Tops in the loop come from here.
    const Snapshot designed = snapshot(g);
    g.Timer2_Timer();
    // In their designed places all enemies are still right of the edge, so the tick only advances
    // the cursors.
    QVERIFY2(differences(designed, g, -1, -1).isEmpty(), "the first tick changes nothing");
    QCOMPARE(g.spawnIndex2, 1);
    QCOMPARE(g.spawnIndex3, 1);

    // Here the Image2 member comes first, the other way round from timer1Cadence. The list starts
    // at (1, 1) because the tick above used up (0, 0).
    const int handled[][2]
        = { { 1, 1 }, { 2, 0 }, { 3, 1 }, { 0, 0 }, { 1, 1 }, { 2, 0 }, { 3, 1 }, { 0, 0 } };
    for (const auto& [i2, i3] : handled) {
        for (std::int16_t i = 0; i < 4; ++i) {
            g.Image2(i).setLeft(0);
            g.Image2(i).setVisible(false);
        }
        for (std::int16_t i = 0; i < 2; ++i) {
            g.Image3(i).setLeft(0);
            g.Image3(i).setVisible(false);
        }
        g.Timer2_Timer();
        for (int i = 0; i < 4; ++i) {
            // Only the member whose turn it is jumps to 7800 and is shown; the rest stay at 0 and
            // hidden, though they are due as well.
            const Sprite expected { i == i2 ? 7800.0f : 0.0f, designed.image2[i].top, i == i2 };
            QCOMPARE(sprite(g.Image2(static_cast<std::int16_t>(i))), expected);
        }
        for (int i = 0; i < 2; ++i) {
            const Sprite expected { i == i3 ? 7800.0f : 0.0f, designed.image3[i].top, i == i3 };
            QCOMPARE(sprite(g.Image3(static_cast<std::int16_t>(i))), expected);
        }
        QCOMPARE(g.spawnIndex2, i2 + 1);
        QCOMPARE(g.spawnIndex3, i3 + 1);
    }
    // The move cursors are still 0: Timer2 doesn't touch them.
    QCOMPARE(g.moveIndex3, 0);
    QCOMPARE(g.moveIndex2, 0);
}

void TestEnemies::timer2Cursors_data()
{
    QTest::addColumn<int>("cursor2");
    QTest::addColumn<int>("cursor3");
    QTest::addColumn<int>("handled2");
    QTest::addColumn<int>("handled3");

    QTest::newRow("4 and 2 wrap") << 4 << 2 << 0 << 0;
    QTest::newRow("3 and 1 are used") << 3 << 1 << 3 << 1;
    QTest::newRow("4 wraps, 1 is used") << 4 << 1 << 0 << 1;
    QTest::newRow("3 is used, 2 wraps") << 3 << 2 << 3 << 0;
    QTest::newRow("2 is a member of Image2") << 2 << 0 << 2 << 0;
}

void TestEnemies::timer2Cursors()
{
    QFETCH(int, cursor2);
    QFETCH(int, cursor3);
    QFETCH(int, handled2);
    QFETCH(int, handled3);

    Form1& g = game();
    // Both kinds are put where a respawn is due, at 0 and at -100, so the one that jumps to 7800
    // shows which cursor value was used.
    for (std::int16_t i = 0; i < 4; ++i)
        g.Image2(i).setLeft(0);
    for (std::int16_t i = 0; i < 2; ++i)
        g.Image3(i).setLeft(-100);
    g.spawnIndex2 = static_cast<std::int16_t>(cursor2);
    g.spawnIndex3 = static_cast<std::int16_t>(cursor3);
    g.Timer2_Timer();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(g.Image2(static_cast<std::int16_t>(i)).Left(), i == handled2 ? 7800 : 0);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(g.Image3(static_cast<std::int16_t>(i)).Left(), i == handled3 ? 7800 : -100);
    QCOMPARE(g.spawnIndex2, handled2 + 1);
    QCOMPARE(g.spawnIndex3, handled3 + 1);
    QCOMPARE(g.moveIndex3, 0);
    QCOMPARE(g.moveIndex2, 0);
}

// No key: the ship waits at (1800, 1800) in the row of the squares, the timers tick in turn.
void TestEnemies::shipMeetsSquaresFromStart()
{
    Form1& g = game();
    // Set once a square has come back at 7800; from then on the loop no longer expects it to be
    // hidden.
    bool respawned[2] = { false, false };
    for (int tick = 1; tick <= 160; ++tick) {
        // Read before the tick, to prove that the square was still visible and that this very tick
        // hid it.
        const bool wasHidden[2] = { !g.Image3(0).Visible(), !g.Image3(1).Visible() };
        g.Timer1_Timer();
        // Image3(0) moves on odd ticks, so tick 75 is its 38th turn: from 5400, 37 steps bring it
        // to 1700. Image3(1) moves on even ticks, so tick 112 is its 56th turn: from 7200, 55
        // steps bring it to 1700. There each is 100 left of the ship and costs a life.
        const char* lives = tick < 75 ? "3" : tick < 112 ? "2" : "1";
        QVERIFY2(g.Label3.Caption() == lives,
            qPrintable(
                QStringLiteral("tick %1: lives %2").arg(tick).arg(g.Label3.Caption().c_str())));
        if (tick == 75) {
            QVERIFY(!wasHidden[0]);
            QVERIFY(!g.Image3(0).Visible());
            QCOMPARE(g.Image3(0).Left(), 1600); // met at 1700, then moved on
        }
        if (tick == 112) {
            QVERIFY(!wasHidden[1]);
            QVERIFY(!g.Image3(1).Visible());
            QCOMPARE(g.Image3(1).Left(), 1600);
        }
        // Timer2 runs after Timer1 in each round. A square left at 1600 needs 16 more turns, or 32
        // ticks, to reach 0, so the two come back at ticks 107 and 144, within the 160.
        g.Timer2_Timer();
        for (std::int16_t i = 0; i < 2; ++i) {
            const toolkit::Image& square = g.Image3(i);
            const int met = i == 0 ? 75 : 112;
            if (tick >= met && !respawned[i]) {
                if (square.Left() == 7800) {
                    QVERIFY(square.Visible());
                    respawned[i] = true;
                } else {
                    QVERIFY2(!square.Visible(),
                        qPrintable(
                            QStringLiteral("Image3(%1) visible at tick %2").arg(i).arg(tick)));
                }
            }
        }
        // Squares that hit the ship or come back must not change the score.
        QCOMPARE(g.Label2.Caption(), "0");
    }
    QVERIFY(respawned[0]);
    QVERIFY(respawned[1]);
    QVERIFY(fixture->messages.empty());
    // The Image2 enemies are in other rows, so passing the ship's Left doesn't hide them.
    for (std::int16_t i = 0; i < 4; ++i)
        QVERIFY(g.Image2(i).Visible());
}

void TestEnemies::shipContact_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("behind"); // the ship's Left - the enemy's Left
    QTest::addColumn<float>("below"); // the ship's Top - the enemy's Top
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("costs");

    // The first and last member of each kind stand for the rest.
    const std::pair<const char*, int> enemies[]
        = { { "Image3", 0 }, { "Image3", 1 }, { "Image2", 0 }, { "Image2", 3 } };
    for (const auto& [kind, index] : enemies) {
        const auto row
            = [&](const char* name, float behind, float below, bool visible, bool costs) {
                  QTest::addRow("%s(%d) %s", kind, index, name)
                      << QString(kind) << index << behind << below << visible << costs;
              };
        // The only row that costs a life. With the ship at 3000 the enemy stands at 2900 with the
        // same Top and is visible; the tick takes the life, hides it and moves it on to 2800.
        row("100 less", 100, 0, true, true);
        row("at the ship's Left", 0, 0, true, false);
        row("200 less", 200, 0, true, false);
        // With 99 and 101 these rows show that the distance must match exactly; there is no
        // overlap test with a range.
        row("99 less", 99, 0, true, false);
        row("101 less", 101, 0, true, false);
        row("ship 1 lower", 100, 1, true, false);
        row("ship 1 higher", 100, -1, true, false);
        row("ship in the next row", 100, 600, true, false);
        row("hidden at the contact place", 100, 0, false, false);
    }
}

void TestEnemies::shipContact()
{
    QFETCH(QString, kind);
    QFETCH(int, index);
    QFETCH(float, behind);
    QFETCH(float, below);
    QFETCH(bool, visible);
    QFETCH(bool, costs);

    Form1& g = game();
    toolkit::Image& target = enemy(g, kind, index);
    constexpr float shipLeft = 3000;
    target.setLeft(shipLeft - behind);
    target.setVisible(visible);
    g.Image1.setLeft(shipLeft);
    // The ship is moved to the enemy's row and not the other way round, so the enemy keeps its
    // designed Top.
    g.Image1.setTop(target.Top() + below);
    // The other enemy of the tick, member 0 of its kind, is in a row of its own.
    g.moveIndex3 = static_cast<std::int16_t>(kind == "Image3" ? index : 0);
    g.moveIndex2 = static_cast<std::int16_t>(kind == "Image2" ? index : 0);
    // Saved now because the tick advances the cursors, and differences needs the members that were
    // handled.
    const int moved3 = g.moveIndex3, moved2 = g.moveIndex2;
    // Makes sure that the second enemy of the tick can't touch the ship and cost a life of its
    // own.
    QVERIFY(g.Image1.Top() != (kind == "Image3" ? g.Image2(0) : g.Image3(0)).Top());

    const Snapshot before = snapshot(g);
    g.Timer1_Timer();

    QCOMPARE(g.Label3.Caption(), costs ? "2" : "3");
    QCOMPARE(g.Label2.Caption(), "0");
    QCOMPARE(target.Visible(), visible && !costs);
    // The enemy moves on in the same tick, whether or not it hit the ship.
    QCOMPARE(target.Left(), shipLeft - behind - 100);
    // Only the visibility is changed here; differences takes off the step of 100 for the two moved
    // enemies itself.
    Snapshot expected = before;
    (kind == "Image3" ? expected.image3[index] : expected.image2[index]).visible
        = visible && !costs;
    const QString diff = differences(expected, g, moved3, moved2);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(g.Image1.Left(), shipLeft);
    QVERIFY(fixture->messages.empty());
}

void TestEnemies::shotContact_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("left");
    QTest::addColumn<bool>("shotFirst");
    QTest::addColumn<bool>("hides");

    // With no shot fired yet, an enemy at exactly -100 is hidden. The later rows show that 0 and
    // -200 don't do this, nor does -100 once a shot has been fired.
    for (int i = 0; i < 2; ++i)
        QTest::addRow("Image3(%d) at -100", i) << "Image3" << i << -100.0f << false << true;
    for (int i = 0; i < 4; ++i)
        QTest::addRow("Image2(%d) at -100", i) << "Image2" << i << -100.0f << false << true;
    QTest::newRow("at 0") << "Image3" << 0 << 0.0f << false << false;
    QTest::newRow("at -200") << "Image2" << 1 << -200.0f << false << false;
    QTest::newRow("Image3 at -100 after a shot") << "Image3" << 1 << -100.0f << true << false;
    QTest::newRow("Image2 at -100 after a shot") << "Image2" << 2 << -100.0f << true << false;
}

void TestEnemies::shotContact()
{
    QFETCH(QString, kind);
    QFETCH(int, index);
    QFETCH(float, left);
    QFETCH(bool, shotFirst);
    QFETCH(bool, hides);

    Form1& g = game();
    // The shot comes before the cursors are set, since firing sets them too and would undo the
    // choice of enemy.
    if (shotFirst) {
        std::int16_t key = '5';
        g.Form_KeyPress(key);
    }
    toolkit::Image& target = enemy(g, kind, index);
    target.setLeft(left);
    target.setVisible(true);
    g.moveIndex3 = static_cast<std::int16_t>(kind == "Image3" ? index : 0);
    g.moveIndex2 = static_cast<std::int16_t>(kind == "Image2" ? index : 0);
    const int moved3 = g.moveIndex3, moved2 = g.moveIndex2;
    // Read after the shot, so that only a change made by the tick itself would fail the
    // comparison.
    const std::string score = g.Label2.Caption();

    const Snapshot before = snapshot(g);
    g.Timer1_Timer();

    QCOMPARE(target.Visible(), !hides);
    QCOMPARE(target.Left(), left - 100);
    Snapshot expected = before;
    (kind == "Image3" ? expected.image3[index] : expected.image2[index]).visible = !hides;
    const QString diff = differences(expected, g, moved3, moved2);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(g.Label2.Caption(), score);
    QCOMPARE(g.Label3.Caption(), "3");

    // On its next turn at Timer2 it comes back at the right edge, visible.
    g.spawnIndex3 = static_cast<std::int16_t>(kind == "Image3" ? index : 0);
    g.spawnIndex2 = static_cast<std::int16_t>(kind == "Image2" ? index : 0);
    // After its step the enemy is at -100, -200 or -300, in each case far enough left to be due
    // for a respawn.
    g.Timer2_Timer();
    QCOMPARE(target.Left(), 7800);
    QVERIFY(target.Visible());
}

void TestEnemies::gameOverOnContact()
{
    Form1& g = game();
    toolkit::Application& app = fixture->application();
    // With no lives left, the contact set up below takes the counter to -1, which is what brings
    // up the box.
    g.Label3.setCaption("0");
    g.Label2.setCaption("17");
    g.Image3(0).setLeft(Ship - 100);

    // What the counters hold and what their labels show on the screen behind the box.
    struct Seen {
        std::string title, prompt, lives, score;
        QString livesShown, scoreShown;
        bool acceptsTicks;
    };
    std::vector<Seen> seen;
    // Reads the text from the QLabel and not from Caption, so a label that was changed but not yet
    // updated on the screen would be noticed.
    const auto shown
        = [](const toolkit::Label& label) { return static_cast<QLabel*>(label.widget())->text(); };
    // Runs while Timer1_Timer waits in the box, so it sees the counters before game over resets
    // them.
    app.setMessageBoxPresenter([&](const std::string& title, const std::string& prompt) {
        seen.push_back({ title, prompt, g.Label3.Caption(), g.Label2.Caption(), shown(g.Label3),
            shown(g.Label2), app.acceptsTicks() });
    });

    app.holdTicks(false); // so that only the open box can keep ticks back
    QVERIFY(app.acceptsTicks());
    const Snapshot before = snapshot(g);
    g.Timer1_Timer();
    app.holdTicks(true);

    QCOMPARE(seen.size(), std::size_t { 1 });
    QCOMPARE(seen[0].prompt, GameOver);
    QCOMPARE(seen[0].title, "Tavrel");
    // The player sees -1 lives and the final score behind the box; 3 and 0 come only after it is
    // closed.
    QCOMPARE(seen[0].lives, "-1");
    QCOMPARE(seen[0].score, "17");
    QCOMPARE(seen[0].livesShown, "-1");
    QCOMPARE(seen[0].scoreShown, "17");
    QVERIFY(!seen[0].acceptsTicks);

    QCOMPARE(g.Label3.Caption(), "3");
    QCOMPARE(g.Label2.Caption(), "0");
    Snapshot expected = before;
    expected.image3[0].visible = false;
    // The tick finishes after the box: both enemies still make their step and the cursors still
    // advance.
    const QString diff = differences(expected, g, 0, 0);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(g.moveIndex3, 1);
    QCOMPARE(g.moveIndex2, 1);
}

void TestEnemies::gameOverTest_data()
{
    QTest::addColumn<QString>("lives");
    QTest::addColumn<bool>("contact");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("livesAfter");
    QTest::addColumn<QString>("scoreAfter");

    // Game over needs lives of exactly -1 after the contacts of the tick, not just a negative
    // number. So -1 without a contact shows the box, while -2 doesn't.
    QTest::newRow("-1, no contact") << "-1" << false << true << "3"
                                    << "0";
    QTest::newRow("-2, no contact") << "-2" << false << false << "-2"
                                    << "5";
    QTest::newRow("0, no contact") << "0" << false << false << "0"
                                   << "5";
    // The contact is counted before the test: -1 becomes -2, which misses it, and the score of 5
    // stays.
    QTest::newRow("-1 and a contact") << "-1" << true << false << "-2"
                                      << "5";
    QTest::newRow("0 and a contact") << "0" << true << true << "3"
                                     << "0";
    QTest::newRow("1 and a contact") << "1" << true << false << "0"
                                     << "5";
}

void TestEnemies::gameOverTest()
{
    QFETCH(QString, lives);
    QFETCH(bool, contact);
    QFETCH(bool, box);
    QFETCH(QString, livesAfter);
    QFETCH(QString, scoreAfter);

    Form1& g = game();
    g.Label3.setCaption(lives.toStdString());
    g.Label2.setCaption("5");
    if (contact)
        g.Image3(0).setLeft(Ship - 100);
    // Read after the square may have been placed, so the check of its step holds with and without
    // a contact.
    const float left = g.Image3(0).Left();

    g.Timer1_Timer();

    if (box) {
        QCOMPARE(fixture->messages, std::vector { GameOver });
        QCOMPARE(fixture->messageTitles, std::vector<std::string> { "Tavrel" });
    } else {
        QVERIFY(fixture->messages.empty());
    }
    QCOMPARE(QString::fromStdString(g.Label3.Caption()), livesAfter);
    QCOMPARE(QString::fromStdString(g.Label2.Caption()), scoreAfter);
    QCOMPARE(g.Image3(0).Visible(), !contact);
    QCOMPARE(g.Image3(0).Left(), left - 100);
    // The other enemy of the tick makes its step, from 6000 to 5900, also when the box was shown.
    QCOMPARE(g.Image2(0).Left(), 5900);
}

void TestEnemies::respawn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("left");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<float>("leftAfter");
    QTest::addColumn<bool>("visibleAfter");

    for (const char* kind : { "Image2", "Image3" }) {
        const auto row = [kind](const char* name, float left, bool visible, float leftAfter,
                             bool visibleAfter) {
            QTest::addRow("%s(0) %s", kind, name)
                << QString(kind) << left << visible << leftAfter << visibleAfter;
        };
        // An enemy comes back when its Left is 0 or less, hidden or not. The row at 1 pins the
        // limit; an enemy hidden further right has to wait until it has travelled to the edge.
        row("hidden at 0", 0, false, 7800, true);
        row("visible at 0", 0, true, 7800, true);
        row("hidden at -250", -250, false, 7800, true);
        row("visible at -100", -100, true, 7800, true);
        row("hidden at 100", 100, false, 100, false);
        row("visible at 100", 100, true, 100, true);
        row("hidden at 1", 1, false, 1, false);
    }
}

void TestEnemies::respawn()
{
    QFETCH(QString, kind);
    QFETCH(float, left);
    QFETCH(bool, visible);
    QFETCH(float, leftAfter);
    QFETCH(bool, visibleAfter);

    Form1& g = game();
    toolkit::Image& target = enemy(g, kind, 0);
    target.setLeft(left);
    target.setVisible(visible);
    // Taken after the enemy is placed, so that only the effect of the tick is written into it
    // below.
    Snapshot expected = snapshot(g);
    Sprite& changed = kind == "Image2" ? expected.image2[0] : expected.image3[0];
    changed.left = leftAfter;
    changed.visible = visibleAfter;

    g.Timer2_Timer();

    // Timer2 moves nothing by 100, hence -1 for both kinds. Member 0 of the other kind has its
    // turn too and must stay as it was.
    const QString diff = differences(expected, g, -1, -1);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(g.spawnIndex2, 1);
    QCOMPARE(g.spawnIndex3, 1);
}

// Ticks of both timers and the six keys in a seeded mix, handlers called directly; the state's
// invariants hold after every event.
void TestEnemies::longRun()
{
    constexpr int Events = 300'000;
    Form1& g = game();
    const Snapshot designed = snapshot(g);
    // The fixed seed gives the same sequence of numbers on each run, so with the same standard
    // library a failure can be repeated from its event number.
    std::mt19937 random(20261222);
    // Mostly ticks, as in play; keys a tenth of the time. A key that would take the ship past
    // the top of the field or to one of its limits is swapped for the opposite one: the ship
    // stays in the field on the 100-twip steps, where the enemies can meet it (tst_keyboard
    // covers the limits).
    std::discrete_distribution<int> pick({ 45, 45, 10 });
    std::uniform_int_distribution<int> keyPick(0, 5);
    const std::int16_t keys[] = { '8', '2', '4', '6', '5', 'x' };
    int contacts = 0, shots = 0;

    for (int event = 0; event < Events; ++event) {
        const std::string livesBefore = g.Label3.Caption();
        switch (pick(random)) {
        case 0:
            g.Timer1_Timer();
            break;
        case 1:
            g.Timer2_Timer();
            break;
        default: {
            std::int16_t key = keys[keyPick(random)];
            // The swap happens before the shots are counted and never makes or removes a '5'.
            if (key == '8' && g.Image1.Top() <= 0)
                key = '2';
            else if (key == '2' && g.Image1.Top() >= 4400)
                key = '8';
            else if (key == '4' && g.Image1.Left() <= 100)
                key = '6';
            else if (key == '6' && g.Image1.Left() >= 6900)
                key = '4';
            shots += key == '5';
            g.Form_KeyPress(key);
        }
        }
        // Compares the text before and after the whole event, so a game over, which goes from 0
        // through -1 back to 3, counts as one change.
        if (g.Label3.Caption() != livesBefore)
            ++contacts;

        QString fault;
        // The upper limits are one past the last member, 2 and 4, because a cursor may rest there
        // until its next tick wraps it.
        if (g.moveIndex3 < 0 || g.moveIndex3 > 2 || g.spawnIndex3 < 0 || g.spawnIndex3 > 2
            || g.moveIndex2 < 0 || g.moveIndex2 > 4 || g.spawnIndex2 < 0 || g.spawnIndex2 > 4)
            fault = QStringLiteral("cursors %1 %2 %3 %4")
                        .arg(g.spawnIndex2)
                        .arg(g.spawnIndex3)
                        .arg(g.moveIndex3)
                        .arg(g.moveIndex2);
        const Snapshot now = snapshot(g);
        // Enemies move by 100 and come back at 7800, so each Left stays a multiple of 100, and no
        // event may change a Top.
        for (int i = 0; i < 4; ++i)
            if (!multipleOf100(now.image2[i].left) || now.image2[i].top != designed.image2[i].top)
                fault += describe("Image2", i, now.image2[i]) + " ";
        for (int i = 0; i < 2; ++i)
            if (!multipleOf100(now.image3[i].left) || now.image3[i].top != designed.image3[i].top)
                fault += describe("Image3", i, now.image3[i]) + " ";
        // Game over restarts the lives in the tick that takes them to -1, and no tick has two
        // ship contacts, so between events the lives are 0 to 3 and the score is not negative.
        const std::string& score = g.Label2.Caption();
        const std::string& lives = g.Label3.Caption();
        // plainInteger comes first, so the later tests look only at text that has at least one
        // digit.
        if (!plainInteger(score) || !plainInteger(lives) || score[0] == '-' || lives.size() != 1
            || lives[0] > '3')
            fault += QStringLiteral("counters \"%1\" \"%2\"").arg(score.c_str(), lives.c_str());
        if (!fault.isEmpty())
            QFAIL(qPrintable(QStringLiteral("after event %1: ").arg(event) + fault));
    }

    for (const std::string& message : fixture->messages)
        QCOMPARE(message, GameOver);
    qInfo("%d events: %d shots, %d changes of the lives, %zu game overs", Events, shots, contacts,
        fixture->messages.size());
    // Guards against a run that proves nothing: the mix must have led to contacts and to at least
    // one game over.
    QVERIFY(contacts > 0);
    QVERIFY(!fixture->messages.empty());
}

QTEST_MAIN(TestEnemies)
#include "tst_enemies.moc"
