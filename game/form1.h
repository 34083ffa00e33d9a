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

    toolkit::Image Image1;
    toolkit::ControlArray<toolkit::Image> Image2;
    toolkit::ControlArray<toolkit::Image> Image3;
    toolkit::Shape Shape1;
    toolkit::Line Line1;
    toolkit::Label Label1;
    toolkit::Label Label2;
    toolkit::PictureBox Picture1;
    toolkit::Label Label4;
    toolkit::Label Label3;
    toolkit::Label Label5;
    toolkit::Timer Timer1;
    toolkit::Timer Timer2;

    std::int16_t spawnIndex2 = 0, spawnIndex3 = 0, moveIndex3 = 0, moveIndex2 = 0;

private:
    void fireShot();
};
