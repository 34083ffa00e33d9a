/*
 * Runs the game on one form from key presses and two timers. Timer1 moves one enemy of each kind a
 * tick and settles contacts, lives and game over, while Timer2 brings enemies that have reached
 * the left edge back to the right. The fire key runs a whole shot inside its own key press,
 * scoring the hits and leaving Timer1's cursors past their ends. Positions, visibility and both
 * counters are read from the controls themselves, so the handlers share state only through those
 * and the cursors.
 */
#include "game/form1.h"

#include "dialogs/form2.h"
#include "dialogs/frmabout.h"
#include "game/counter_label.h"
#include "toolkit/application.h"

#include <stdexcept>

namespace {

using toolkit::Alignment;
using toolkit::Colour;
using toolkit::Font;
using toolkit::SystemColour;

const toolkit::FormDesign design {
    .caption = "game",
    .clientWidth = 7860,
    .clientHeight = 6465,
    .left = 885,
    .top = 915,
    .background = Colour { 22, 0, 0 },
    .font = Font { .name = "MS Sans Serif", .points = 18, .weight = 400, .charset = 178 },
    .icon = ":/icon.xpm",
    .frame = toolkit::Frame::Sizable,
    .keyPreview = true,
    .spoken = {
        { .control = "Image1", .name = "your ship" },
        { .control = "Image2", .name = "enemy worth 2 points" },
        { .control = "Image3", .name = "enemy worth 1 point" },
        { .control = "Shape1", .name = "shot" },
        { .control = "Line1", .name = "lower edge of the field" },
        { .control = "Label2", .name = "score", .counts = true },
        { .control = "Picture1",
            .name = "lives icon",
            .description = "Keys: 8 up, 2 down, 4 left, 6 right, 5 fires, Escape asks whether to quit" },
        { .control = "Label3", .name = "lives", .counts = true },
        { .control = "Label5", .description = "Opens the About window and pauses the game" },
    },
};

constexpr Colour green { 0, 192, 0 };
constexpr Colour red { 255, 0, 0 };
constexpr Colour orange { 255, 128, 0 };

struct EnemyPlace {
    float left, top;
};
constexpr EnemyPlace image2Places[]
    = { { 6000, 600 }, { 6000, 3600 }, { 7200, 4200 }, { 7200, 0 } };
constexpr EnemyPlace image3Places[] = { { 5400, 1800 }, { 7200, 1800 } };

// Character codes of the keys the game answers, beside Escape (Form::KeyEscape).
constexpr std::int16_t KeyUp = 56, KeyDown = 50, KeyLeft = 52, KeyRight = 54, KeyFire = 53;

constexpr float Step = 100; // a move of the ship, a pass of the shot, a move of an enemy
// Outweighs a step by 10, so a key pressed against one of these limits moves the ship a net 10
// back inward.
constexpr float Creep = 110; // the correction at the right, left and bottom limits
constexpr float RightLimit = 6960, BottomLimit = 4460, LeftLimit = 0;
constexpr float ShotOffset = 850; // from the ship's Left to the shot's starting Left
constexpr int ShotPasses = 1000;
constexpr float RespawnLeft = 7800;

// Cursors are 16-bit: an overflow is a fault, never a silent wrap.
std::int16_t increment(std::int16_t cursor)
{
    if (cursor == INT16_MAX)
        throw std::overflow_error("cursor overflow");
    return static_cast<std::int16_t>(cursor + 1);
}

bool shotHits(const toolkit::Image& enemy, const toolkit::Shape& shot)
{
    // Rows must match exactly, but Left need only be reached or passed, so a visible enemy already
    // left of the shot is hit on the first pass. Hiding an enemy after its hit is what keeps later
    // passes from scoring it again.
    return shot.Left() >= enemy.Left() && shot.Top() == enemy.Top() && enemy.Visible();
}

// The enemy's Left + 100, held as single precision like every position.
bool standsAt(const toolkit::Image& enemy, float left)
{
    return static_cast<float>(enemy.Left() + Step) == left;
}

bool meetsShip(const toolkit::Image& enemy, const toolkit::Image& ship)
{
    // Contact is one exact position, not an overlap: a ship at Left 1800 is met by an enemy at
    // 1700 in the same row.
    return enemy.Top() == ship.Top() && standsAt(enemy, ship.Left()) && enemy.Visible();
}

// Adds an array's enemies at their places; the shot, declared after them, is drawn over them.
auto enemies(toolkit::Form& form, std::string name, const EnemyPlace* places, std::string picture)
{
    // The table is read without a bounds check, so the count the constructor gives beside it must
    // not exceed its length: 4 for image2Places, 2 for image3Places. The lambda keeps only a
    // pointer to the table, which has static storage.
    return [&form, name, places, picture](
               toolkit::ControlArray<toolkit::Image>& array, std::int16_t index) {
        array.add(form, name + "(" + std::to_string(index) + ")", places[index].left,
            places[index].top, picture);
    };
}

void respawn(toolkit::Image& enemy)
{
    // Left keeps falling while an enemy is hidden, so one that was shot returns only after
    // drifting to the edge. It may have moved below 0 before its turn comes here, hence <=.
    if (enemy.Left() <= 0) {
        enemy.setLeft(RespawnLeft);
        enemy.setVisible(true);
    }
}

} // namespace

Form1::Form1()
    : toolkit::Form(design)
    , Image1(*this, "Image1", 1800, 1800, ":/ship.xpm")
    , Image2(4, enemies(*this, "Image2", image2Places, ":/circle.xpm"))
    , Image3(2, enemies(*this, "Image3", image3Places, ":/square.xpm"))
    , Shape1(*this, "Shape1", { 0, 5040, 735, 255 }, orange, orange, false)
    , Line1(*this, "Line1", -120, 5160, 8160, 5160, 2, Colour { 0, 0, 255 })
    , Label1(*this, "Label1", { 960, 5400, 1335, 495 },
          { .caption = "Score =", .fore = green, .back = SystemColour::ButtonText })
    , Label2(*this, "Label2", { 2280, 5400, 195, 435 },
          { .caption = "0", .fore = green, .back = SystemColour::ButtonText, .autoSize = true })
    , Picture1(*this, "Picture1", { 3600, 5400, 975, 495 }, ":/ship.xpm")
    , Label4(*this, "Label4", { 4680, 5400, 210, 435 },
          { .caption = "=", .fore = red, .back = SystemColour::MenuText, .autoSize = true })
    , Label3(*this, "Label3", { 4920, 5400, 195, 435 },
          { .caption = "3", .fore = red, .back = SystemColour::MenuText, .autoSize = true })
    , Label5(*this, "Label5", { 0, 5880, 7935, 615 },
          { .caption = "About",
              .fore = Colour { 255, 255, 0 },
              .back = SystemColour::ButtonText,
              .font = Font { .name = "MS Sans Serif",
                  .points = 24,
                  .weight = 700,
                  .italic = true,
                  .charset = 178 },
              .alignment = Alignment::Centre })
    , Timer1(*this, 1)
    , Timer2(*this, 1)
{
    Label5.onClick([this] { Label5_Click(); });
    Timer1.onTick([this] { Timer1_Timer(); });
    Timer2.onTick([this] { Timer2_Timer(); });
}

void Form1::Form_KeyPress(std::int16_t& KeyAscii)
{
    if (KeyAscii == KeyEscape)
        toolkit::Application::instance().show<Form2>();
    // Each test reads the ship afresh: a later one sees what an earlier one wrote.
    if (Image1.Left() >= RightLimit && KeyAscii == KeyRight)
        Image1.setLeft(Image1.Left() - Creep);
    if (Image1.Top() >= BottomLimit && KeyAscii == KeyDown)
        Image1.setTop(Image1.Top() - Creep);
    if (KeyAscii == KeyLeft)
        Image1.setLeft(Image1.Left() - Step);
    // Tested after the step, unlike the right and bottom limits: from Left 100 the ship steps to
    // 0, then is put back to 110.
    if (Image1.Left() <= LeftLimit && KeyAscii == KeyLeft)
        Image1.setLeft(Image1.Left() + Creep);
    // At the right limit the correction above has already run: 7000 became 6890 and ends at 6990
    // here.
    if (KeyAscii == KeyRight)
        Image1.setLeft(Image1.Left() + Step);
    if (KeyAscii == KeyUp)
        Image1.setTop(Image1.Top() - Step);
    if (KeyAscii == KeyDown)
        Image1.setTop(Image1.Top() + Step);
    if (KeyAscii == KeyFire)
        fireShot();
}

void Form1::fireShot()
{
    Shape1.setVisible(true);
    // From a ship at 1800 the shot starts at 2650 and leaves the loop at 102650, 1000 steps of 100
    // further on.
    Shape1.setLeft(Image1.Left() + ShotOffset);
    Shape1.setTop(Image1.Top());
    for (int pass = 1; pass <= ShotPasses; ++pass) {
        // The movement cursors double as the loop variables: the next tick of Timer1 finds them
        // past the end and starts its rotation again at the first enemy of each kind.
        for (moveIndex3 = 0; moveIndex3 <= 1; ++moveIndex3) {
            if (shotHits(Image3(moveIndex3), Shape1)) {
                Image3(moveIndex3).setVisible(false);
                addToCounter(Label2, 1);
            }
        }
        for (moveIndex2 = 0; moveIndex2 <= 3; ++moveIndex2) {
            if (shotHits(Image2(moveIndex2), Shape1)) {
                Image2(moveIndex2).setVisible(false);
                addToCounter(Label2, 2);
            }
        }
        // Moved after the tests, so the starting position is tested too.
        Shape1.setLeft(Shape1.Left() + Step);
    }
    Shape1.setVisible(false);
}

void Form1::Form_Unload(std::int16_t& Cancel)
{
    (void)Cancel;
    // Cancel is left as it came: this handler does no more than bring up the quit question.
    toolkit::Application::instance().show<Form2>();
}

void Form1::Timer1_Timer()
{
    // Wrapped before use: after an increment or a shot the cursor may stand one past the last
    // enemy, which is no index into the array.
    if (moveIndex3 == 2)
        moveIndex3 = 0;
    if (moveIndex2 == 4)
        moveIndex2 = 0;

    if (standsAt(Image3(moveIndex3), Shape1.Left()))
        Image3(moveIndex3).setVisible(false);
    if (standsAt(Image2(moveIndex2), Shape1.Left()))
        Image2(moveIndex2).setVisible(false);

    if (meetsShip(Image2(moveIndex2), Image1)) {
        addToCounter(Label3, -1);
        Image2(moveIndex2).setVisible(false);
    }
    // Contacts are judged before this tick's move. With no shot fired, the square from 5400
    // reaches 1700 after 37 moves, on ticks 1, 3 and so on to 73, and on tick 75 it costs a ship
    // still at 1800 a life.
    if (meetsShip(Image3(moveIndex3), Image1)) {
        addToCounter(Label3, -1);
        Image3(moveIndex3).setVisible(false);
    }

    // Counting from 3, the fourth contact brings -1, so play goes on at 0. The exact test relies
    // on the two kinds sharing no row: only one of the checks above can match the ship's Top in a
    // tick, so the count cannot jump from 0 to -2.
    if (counterValue(Label3) == -1) {
        toolkit::Application::instance().msgBox("Game over,New 3LIFES ");
        Label3.setCaption(std::to_string(std::int16_t { 3 }));
        Label2.setCaption(std::to_string(std::int16_t { 0 }));
    }

    // Hidden enemies move as well, which carries them on to their respawn. Between shots a square
    // gets its turn every second tick and a circle every fourth, so squares drift twice as fast.
    Image3(moveIndex3).setLeft(Image3(moveIndex3).Left() - Step);
    Image2(moveIndex2).setLeft(Image2(moveIndex2).Left() - Step);

    moveIndex2 = increment(moveIndex2);
    moveIndex3 = increment(moveIndex3);
}

void Form1::Timer2_Timer()
{
    // These cursors are apart from the movement ones, so a shot, which runs those to their ends,
    // does not disturb the respawn rotation.
    if (spawnIndex2 == 4)
        spawnIndex2 = 0;
    if (spawnIndex3 == 2)
        spawnIndex3 = 0;
    respawn(Image2(spawnIndex2));
    respawn(Image3(spawnIndex3));
    spawnIndex2 = increment(spawnIndex2);
    spawnIndex3 = increment(spawnIndex3);
}

void Form1::Label5_Click()
{
    // The pause changes only the timer intervals; positions, counters and cursors are left alone,
    // so play can go on from where it stood.
    toolkit::Application::instance().show<frmAbout>();
    setTimerIntervals(0);
}
