/*
 * Drives the ship and its shot from the keyboard and checks where they end up, the score and which
 * enemies stay visible. Most tests call the form's key handler directly through press(), so focus
 * and modifiers play no part; the later ones send real key and mouse events to the widgets and
 * compare snapshots from gameState(). A new GameFixture is built before each test row, and the
 * expected numbers count on its designed start with the ship at 1800, 1800. Tests with a _data
 * method run once per row of it.
 */
#include "designed.h"
#include "fixture.h"
#include "game_state.h"

#include <QApplication>
#include <QTest>

#include <optional>

// Data columns carry their values through Qt's metatype system, so a vector must be known to it
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::vector<float>)

// The ship under the digit keys, and the shot on "5".
class TestKeyboard : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;
    // The reference lasts only as long as the current fixture, so nothing may keep it past
    // cleanup().
    Form1& game() { return *fixture->game(); }

    void press(char key)
    {
        // Form_KeyPress takes its code by non-const reference, so it needs a variable of exactly
        // this type; whatever the handler writes back is dropped here.
        std::int16_t code = key;
        game().Form_KeyPress(code);
    }

    void hideAllEnemies()
    {
        for (std::int16_t i = 0; i < game().Image2.size(); ++i)
            game().Image2(i).setVisible(false);
        for (std::int16_t i = 0; i < game().Image3.size(); ++i)
            game().Image3(i).setVisible(false);
    }

private slots:
    // Runs before each data row as well as each plain test, so moved ships, hidden enemies and
    // scores never carry over.
    void init() { fixture.emplace(); }
    void cleanup() { fixture.reset(); }

    // Positions are listed press by press. A key steps 100 until the ship is at or past its limit,
    // where a press moves it 10 back instead. For '6' the limit is 6960: 6900 goes to 7000, then
    // 6990 down to 6950, which is below the limit again, so the next press jumps to 7050.
    void repeatedKey_data()
    {
        QTest::addColumn<char>("key");
        QTest::addColumn<float>("start");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<std::vector<float>>("positions");

        QTest::newRow("right limit creeps back")
            << '6' << 6900.f << true
            << std::vector<float> { 7000, 6990, 6980, 6970, 6960, 6950, 7050, 7040, 7030, 7020,
                   7010, 7000, 6990 };
        // The limit here is 100, itself included: 200 goes to 100, 100 goes back to 110, and 110
        // jumps to 10. From there the ship needs ten presses of 10 to reach 110 and jump again.
        QTest::newRow("left limit creeps back") << '4' << 300.f << false
                                                << std::vector<float> { 200, 100, 110, 10, 20, 30,
                                                       40, 50, 60, 70, 80, 90, 100, 110, 10 };
        // The limit here is 4460: 4500 creeps back to 4450, and the next press gives 4550.
        QTest::newRow("bottom limit creeps back")
            << '2' << 4300.f << false
            << std::vector<float> { 4400, 4500, 4490, 4480, 4470, 4460, 4450, 4550, 4540 };
        // '8' has no such limit, so the steps of 100 go on through zero into negative places.
        QTest::newRow("no limit at the top")
            << '8' << 150.f << false << std::vector<float> { 50, -50, -150, -250, -350 };
    }

    void repeatedKey()
    {
        QFETCH(char, key);
        QFETCH(float, start);
        QFETCH(std::vector<float>, positions);

        // True for both '4' and '6', which change Left; '2' and '8' change Top.
        const bool moveLeft = key == '4' || key == '6';
        auto& ship = game().Image1;
        if (moveLeft)
            ship.setLeft(start);
        else
            ship.setTop(start);
        // The coordinate the key must not touch, read once before the first press and compared
        // after each one.
        const float other = moveLeft ? ship.Top() : ship.Left();

        for (float expected : positions) {
            press(key);
            QCOMPARE(moveLeft ? ship.Left() : ship.Top(), expected);
            QCOMPARE(moveLeft ? ship.Top() : ship.Left(), other);
        }
    }

    // Pairs of rows sit on either side of each limit, one twip apart: '6' at 6960 goes back to
    // 6950, while at 6959 it still steps to 7059.
    void limitIncludesItsValue_data()
    {
        QTest::addColumn<char>("key");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::addColumn<float>("expectedLeft");
        QTest::addColumn<float>("expectedTop");

        QTest::newRow("6 at 6960") << '6' << 6960.f << 1800.f << 6950.f << 1800.f;
        QTest::newRow("6 at 6959") << '6' << 6959.f << 1800.f << 7059.f << 1800.f;
        QTest::newRow("4 at 100") << '4' << 100.f << 1800.f << 110.f << 1800.f;
        QTest::newRow("4 at 101") << '4' << 101.f << 1800.f << 1.f << 1800.f;
        // A limit binds only the key that moves towards it: from 7000 the '4' key takes a full
        // step to 6900, and likewise '8' from 4500 to 4400.
        QTest::newRow("4 at the right limit") << '4' << 7000.f << 1800.f << 6900.f << 1800.f;
        QTest::newRow("2 at 4460") << '2' << 1800.f << 4460.f << 1800.f << 4450.f;
        QTest::newRow("2 at 4459") << '2' << 1800.f << 4459.f << 1800.f << 4559.f;
        QTest::newRow("8 at the bottom limit") << '8' << 1800.f << 4500.f << 1800.f << 4400.f;
        QTest::newRow("8 at 0") << '8' << 1800.f << 0.f << 1800.f << -100.f;
        QTest::newRow("6 in the field") << '6' << 1800.f << 1800.f << 1900.f << 1800.f;
        QTest::newRow("2 in the field") << '2' << 1800.f << 1800.f << 1800.f << 1900.f;
    }

    void limitIncludesItsValue()
    {
        QFETCH(char, key);
        QFETCH(float, left);
        QFETCH(float, top);
        game().Image1.setLeft(left);
        game().Image1.setTop(top);
        press(key);
        QTEST(game().Image1.Left(), "expectedLeft");
        QTEST(game().Image1.Top(), "expectedTop");
    }

    void otherCharactersChangeNothing_data()
    {
        QTest::addColumn<int>("code");
        // The element type is spelled out because the list mixes char and int, from which none
        // could be deduced.
        for (int code :
            std::initializer_list<int> { '0', '1', '3', '7', '9', 'a', 'Z', ' ', 13, 8, '+' })
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }

    void otherCharactersChangeNothing()
    {
        QFETCH(int, code);
        std::int16_t keyAscii = static_cast<std::int16_t>(code);
        game().Form_KeyPress(keyAscii);
        // The handler could change the code through its reference; for a character it has no use
        // for, the code must come back as it was.
        QCOMPARE(keyAscii, static_cast<std::int16_t>(code));
        QCOMPARE(game().Image1.Left(), 1800.f);
        QCOMPARE(game().Image1.Top(), 1800.f);
        QCOMPARE(game().Label2.Caption(), "0");
        QCOMPARE(game().Shape1.Left(), 0.f);
        QCOMPARE(game().Shape1.Top(), 5040.f);
        QCOMPARE(game().moveIndex3, 0);
        QCOMPARE(game().moveIndex2, 0);
        for (std::int16_t i = 0; i < 2; ++i)
            QVERIFY(game().Image3(i).Visible());
        QVERIFY(!fixture->quit());
    }

    // From the designed start the shot clears the two squares of the ship's row, scoring 1 each.
    void shotClearsTheShipsRow()
    {
        // The local name hides the method, so this-> is needed to call it in the initializer.
        auto& game = this->game();
        const float shipLeft = game.Image1.Left();

        press('5');

        QVERIFY(!game.Image3(0).Visible());
        QVERIFY(!game.Image3(1).Visible());
        for (std::int16_t i = 0; i < 4; ++i)
            QVERIFY(game.Image2(i).Visible());
        QCOMPARE(game.Label2.Caption(), "2");
        QVERIFY(!game.Shape1.Visible());
        QCOMPARE(game.Shape1.Left(), shipLeft + designed::ShotEnd);
        // The literal pins the value of ShotEnd too: 1800 + 100850 = 102650. The line above alone
        // would still pass if the constant and the game changed together.
        QCOMPARE(game.Shape1.Left(), 102650.f);
        QCOMPARE(game.Shape1.Top(), 1800.f);
        // Both indexes end at the number of enemies of their kind, 2 in Image3 and 4 in Image2,
        // whether or not anything was hit.
        QCOMPARE(game.moveIndex3, 2);
        QCOMPARE(game.moveIndex2, 4);
    }

    // Which pass hits is seen by how far right an enemy may stand and still be reached.
    void shotReachesExactlyAsFarAsItsLastPass_data()
    {
        QTest::addColumn<float>("enemyLeft");
        QTest::addColumn<bool>("hit");
        QTest::newRow("reached on a pass") << 5450.f << true;
        QTest::newRow("between passes") << 5451.f << true;
        // The last place that can be hit is 102550, which is 100 short of the 102650 where the
        // shot comes to rest. One twip further right is a miss.
        QTest::newRow("last pass") << 1800.f + 100750 << true;
        QTest::newRow("beyond the last pass") << 1800.f + 100751 << false;
        QTest::newRow("level with the ship") << 1800.f << true;
        // There is no bound on the left: an enemy in the row is hit even when it stands behind the
        // ship.
        QTest::newRow("far behind the ship") << -5000.f << true;
    }

    void shotReachesExactlyAsFarAsItsLastPass()
    {
        QFETCH(float, enemyLeft);
        QFETCH(bool, hit);
        // The other square shares the row and would add its own point, so it is hidden to leave
        // Image3(0) as the only target.
        game().Image3(1).setVisible(false);
        game().Image3(0).setLeft(enemyLeft);
        press('5');
        QCOMPARE(!game().Image3(0).Visible(), hit);
        QCOMPARE(game().Label2.Caption(), hit ? "1" : "0");
    }

    void shotScoresByKind_data()
    {
        QTest::addColumn<QList<int>>("image3InRow");
        QTest::addColumn<QList<int>>("image2InRow");
        QTest::addColumn<QString>("score");
        QTest::newRow("nothing in the row") << QList<int> {} << QList<int> {} << "0";
        QTest::newRow("one square") << QList<int> { 0 } << QList<int> {} << "1";
        QTest::newRow("one circle") << QList<int> {} << QList<int> { 2 } << "2";
        QTest::newRow("a square and a circle") << QList<int> { 1 } << QList<int> { 3 } << "3";
        // Two squares at 1 and four circles at 2 make 10.
        QTest::newRow("every enemy") << QList<int> { 0, 1 } << QList<int> { 0, 1, 2, 3 } << "10";
    }

    void shotScoresByKind()
    {
        QFETCH(QList<int>, image3InRow);
        QFETCH(QList<int>, image2InRow);
        auto& game = this->game();
        game.Image1.setTop(2400); // a row no enemy is designed in
        for (int i : image3InRow)
            game.Image3(static_cast<std::int16_t>(i)).setTop(2400);
        for (int i : image2InRow)
            game.Image2(static_cast<std::int16_t>(i)).setTop(2400);

        press('5');

        // QTEST needs the same type as the data column, hence the conversion to QString.
        QTEST(QString::fromStdString(game.Label2.Caption()), "score");
        for (std::int16_t i = 0; i < 2; ++i)
            QCOMPARE(game.Image3(i).Visible(), !image3InRow.contains(i));
        for (std::int16_t i = 0; i < 4; ++i)
            QCOMPARE(game.Image2(i).Visible(), !image2InRow.contains(i));
        QCOMPARE(game.moveIndex3, 2);
        QCOMPARE(game.moveIndex2, 4);
    }

    void shotSparesHiddenEnemiesAndOtherRows()
    {
        auto& game = this->game();
        game.Image3(0).setVisible(false);
        press('5');
        QVERIFY(!game.Image3(0).Visible());
        QCOMPARE(game.Label2.Caption(), "1"); // only Image3(1) scored

        // The score stays on the label between shots, so an unchanged "1" means that this shot
        // added nothing.
        press('5'); // the row is empty now
        QCOMPARE(game.Label2.Caption(), "1");

        game.Image3(0).setVisible(true);
        game.Image3(1).setVisible(true);
        // Rows must match exactly: at 1810 the shot misses squares standing at 1800.
        game.Image1.setTop(1810); // ten twips off the row, as after the bottom limit
        press('5');
        QVERIFY(game.Image3(0).Visible());
        QVERIFY(game.Image3(1).Visible());
        QCOMPARE(game.Label2.Caption(), "1");
        QCOMPARE(game.Shape1.Top(), 1810.f);
    }

    void shotWithoutTargetsStillSweeps()
    {
        hideAllEnemies();
        // Starting from values other than 0 shows that the final 2 and 4 do not depend on what an
        // earlier shot left behind.
        game().moveIndex3 = 1;
        game().moveIndex2 = 3;
        game().Image1.setLeft(300);
        press('5');
        QCOMPARE(game().Label2.Caption(), "0");
        QVERIFY(!game().Shape1.Visible());
        QCOMPARE(game().Shape1.Left(), 300.f + designed::ShotEnd);
        QCOMPARE(game().moveIndex3, 2);
        QCOMPARE(game().moveIndex2, 4);
    }

    // The only focusable control is the lives icon; keys typed there reach the game first.
    void keysReachTheGameThroughTheFocusedControl()
    {
        QWidget* window = game().widget();
        // Qt reports a focus widget only while one of its windows is active, so the test must wait
        // before it asks for one.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), game().Picture1.widget());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_6, Qt::NoModifier);
        QCOMPARE(game().Image1.Left(), 1900.f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::KeypadModifier);
        QCOMPARE(game().Image1.Top(), 1900.f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // types no character
        QCOMPARE(game().Image1.Top(), 1900.f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        QCOMPARE(game().Label2.Caption(), "0"); // row 1900 holds no enemy
        QVERIFY(!game().Shape1.Visible());
    }

    void clicksOnOtherControlsChangeNothing()
    {
        auto& game = this->game();
        const QStringList before = gameState(game);
        // Label5 is not in the list because its click opens the about window.
        for (QWidget* widget : { game.Image1.widget(), game.Image2(0).widget(),
                 game.Image3(0).widget(), game.Shape1.widget(), game.Line1.widget(),
                 game.Label1.widget(), game.Label2.widget(), game.Label3.widget(),
                 game.Label4.widget(), game.Picture1.widget(), game.widget() })
            QTest::mouseClick(widget, Qt::LeftButton);
        GameFixture::settle();
        QCOMPARE(gameState(game), before);
        // Only the game's own form may be open, so no click has brought up another window.
        QCOMPARE(fixture->application().openForms().size(), 1u);
    }

    // Keys as the keyboard delivers them to the focused control: the character it types, the
    // modifiers held, and whether it is a key held down and repeating.
    void typedKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<float>("left"); // of the ship afterwards
        QTest::addColumn<bool>("asks"); // the quit window opened

        const int none = Qt::NoModifier;
        QTest::newRow("6") << int(Qt::Key_6) << none << "6" << false << 1900.f << false;
        QTest::newRow("6 held repeats") << int(Qt::Key_6) << none << "6" << true << 1900.f << false;
        QTest::newRow("keypad 6 with NumLock")
            << int(Qt::Key_6) << int(Qt::KeypadModifier) << "6" << false << 1900.f << false;
        QTest::newRow("Shift with keypad 6 types 6")
            << int(Qt::Key_6) << int(Qt::ShiftModifier | Qt::KeypadModifier) << "6" << false
            << 1900.f << false;
        // The event still carries the text "6", so it is the modifier that must keep the key from
        // the game. The other Alt and logo rows work the same way.
        QTest::newRow("Alt+6 types nothing")
            << int(Qt::Key_6) << int(Qt::AltModifier) << "6" << false << 1800.f << false;
        QTest::newRow("logo+6 types nothing")
            << int(Qt::Key_6) << int(Qt::MetaModifier) << "6" << false << 1800.f << false;
        QTest::newRow("Alt+keypad 6 types nothing")
            << int(Qt::Key_6) << int(Qt::AltModifier | Qt::KeypadModifier) << "6" << false << 1800.f
            << false;
        QTest::newRow("Escape asks")
            << int(Qt::Key_Escape) << none << "\x1b" << false << 1800.f << true;
        QTest::newRow("Escape held asks")
            << int(Qt::Key_Escape) << none << "\x1b" << true << 1800.f << true;
        QTest::newRow("Alt+Escape types nothing")
            << int(Qt::Key_Escape) << int(Qt::AltModifier) << "\x1b" << false << 1800.f << false;
        QTest::newRow("logo+Escape types nothing")
            << int(Qt::Key_Escape) << int(Qt::MetaModifier) << "\x1b" << false << 1800.f << false;
        // X types Escape for Ctrl+[: a Ctrl chord counts as the character it makes.
        QTest::newRow("Ctrl+[ is Escape") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier)
                                          << "\x1b" << false << 1800.f << true;
    }

    void typedKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, repeat);
        QFETCH(float, left);
        QFETCH(bool, asks);

        QWidget* window = game().widget();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QStringList expected = gameState(game());
        // Only the ship's Left may differ from the snapshot taken before the key. For rows that
        // expect 1800 the replacement changes nothing, so the whole state must stay equal.
        expected[0].replace("Image1 1800,", QString("Image1 %1,").arg(left));

        const auto mods = Qt::KeyboardModifiers::fromInt(modifiers);
        // simulateEvent lets the test choose the text and the repeat flag itself, which keyClick
        // does not offer. A press and its release are sent as a pair.
        QTest::simulateEvent(focused, true, key, mods, text, repeat);
        QTest::simulateEvent(focused, false, key, mods, text, repeat);
        GameFixture::settle();

        QCOMPARE(gameState(game()), expected);
        QCOMPARE(fixture->quit() != nullptr, asks);
    }
};

// Creates the application object before the tests run, as widgets require. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
