#pragma once

#include "toolkit/control_array.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/line.h"
#include "toolkit/picture_box.h"
#include "toolkit/shape.h"
#include "toolkit/timer.h"

#include <cstdint>

// The game window: the ship, two kinds of enemies in fixed rows, the shot, the counters and the
// About banner. Everything the game remembers lives here.
class Form1 : public toolkit::Form {
public:
    Form1();

    void Form_KeyPress(std::int16_t& KeyAscii) override;
    void Form_Unload(std::int16_t& Cancel) override;
    void Timer1_Timer();
    void Timer2_Timer();
    void Label5_Click();

    // The About window's pause of the game, all of it: both intervals 0 pause, 1 (the designed
    // interval) resumes. Nothing else records the pause.
    void setTimerIntervals(int Interval)
    {
        Timer1.setInterval(Interval);
        Timer2.setInterval(Interval);
    }

    toolkit::Image Image1; // the player's ship
    toolkit::ControlArray<toolkit::Image> Image2; // the four circles, 2 points each
    toolkit::ControlArray<toolkit::Image> Image3; // the two squares, 1 point each
    toolkit::Shape Shape1; // the shot, seen only while a "5" sweeps it
    toolkit::Line Line1; // the lower edge of the play field
    toolkit::Label Label1; // "Score ="
    toolkit::Label Label2; // the score counter
    toolkit::PictureBox Picture1; // the lives icon
    toolkit::Label Label4; // "="
    toolkit::Label Label3; // the lives counter
    toolkit::Label Label5; // the "About" banner
    toolkit::Timer Timer1; // the enemies' advance, contacts and game over
    toolkit::Timer Timer2; // the enemies' respawn at the right edge

    // The cursors that pick the enemy a tick respawns (spawn) or moves (move), by array.
    std::int16_t spawnIndex2 = 0, spawnIndex3 = 0, moveIndex3 = 0, moveIndex2 = 0;

private:
    void fireShot();
};
