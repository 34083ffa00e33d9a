#pragma once

#include "toolkit/command_button.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"

// The About window. Opening it from the game's banner pauses the game; OK resumes it.
class frmAbout : public toolkit::Form {
public:
    frmAbout();

    void Form_Load() override;
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // Starts the system information program found in the registry, or says it is unavailable.
    // Never lets a failure out.
    void StartSysInfo();

    toolkit::CommandButton cmdOK;
    toolkit::CommandButton cmdSysInfo;
    toolkit::Label lblTitle;
    toolkit::Label lblVersion;
    toolkit::Label Label1;
    toolkit::Image Image1;
};
