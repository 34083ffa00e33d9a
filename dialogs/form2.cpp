#include "dialogs/form2.h"

#include "game/form1.h"
#include "toolkit/application.h"

namespace {

const toolkit::FormDesign design {
    .caption = "Quit",
    .clientWidth = 3825,
    .clientHeight = 1275,
    .left = 3615,
    .top = 4320,
    .question = true,
};

} // namespace

// Declared in tab order: the label takes no focus, so "Yes" has it when the window opens.
// Neither button is default or cancel, so Escape here does nothing.
Form2::Form2()
    : toolkit::Form(design)
    , Label1(
          *this, "Label1", { 720, 240, 2415, 375 }, { .caption = "Are you sure you want to quit?" })
    , Command1(*this, "Command1", { 360, 840, 1575, 315 }, { .caption = "&Yes" })
    , Command2(*this, "Command2", { 1920, 840, 1575, 315 }, { .caption = "&No" })
{
    Command1.onClick([this] { Command1_Click(); });
    Command2.onClick([this] { Command2_Click(); });
}

void Form2::Command1_Click() { toolkit::Application::instance().end(); }

void Form2::Command2_Click() { toolkit::Application::instance().show<Form1>(); }
