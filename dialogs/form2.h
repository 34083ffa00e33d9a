#pragma once

#include "toolkit/command_button.h"
#include "toolkit/form.h"
#include "toolkit/label.h"

// The quit confirmation. It never pauses the game and "No" leaves it open.
class Form2 : public toolkit::Form {
public:
    Form2();

    void Command1_Click();
    void Command2_Click();

    toolkit::Label Label1;
    toolkit::CommandButton Command1;
    toolkit::CommandButton Command2;
};
