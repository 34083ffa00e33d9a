/*
 * Builds the About window and handles its two buttons. OK sets an existing game's timers running
 * again and unloads the window, which undoes the pause made by Form1::Label5_Click. The system
 * information button looks in two registry places in turn for a program to start, and shows a
 * message if neither leads to one.
 */
#include "dialogs/frmabout.h"

#include "game/form1.h"
#include "platform/get_key_value.h"
#include "platform/ordinary_file.h"
#include "platform/program_start.h"
#include "toolkit/application.h"

#include <exception>
#include <string>

namespace {

using toolkit::Colour;

const toolkit::FormDesign design {
    .caption = "About",
    .clientWidth = 5265,
    .clientHeight = 2250,
    .left = 7590,
    .top = 3405,
    .background = Colour { 255, 255, 255 },
    .frame = toolkit::Frame::FixedDialog,
    .spoken = {
        { .control = "Image1", .name = "the author's pixel-art picture" },
    },
};

constexpr Colour white { 255, 255, 255 };

const char* const note = "Thanks for playing! Every ship and enemy here was drawn by hand, "
                         "one pixel at a time.\n"
                         "Keep to their row, fire first, and mind the ones behind you.";

} // namespace

// OK is both the default and the cancel button, so Enter and Escape close the window through
// cmdOK_Click too, and the game resumes whichever way is used.
frmAbout::frmAbout()
    : toolkit::Form(design)
    , cmdOK(*this, "cmdOK", { 240, 1800, 1260, 345 },
          { .caption = "OK", .isDefault = true, .isCancel = true })
    , cmdSysInfo(*this, "cmdSysInfo", { 3720, 1800, 1245, 345 }, { .caption = "&System Info..." })
    , lblTitle(*this, "lblTitle", { 240, 840, 1125, 240 },
          { .caption = "Corvane Paint", .fore = Colour { 0, 0, 0 }, .back = white })
    , lblVersion(*this, "lblVersion", { 240, 1080, 1965, 225 },
          { .caption = "Version 3", .fore = toolkit::SystemColour::ButtonText, .back = white })
    , Label1(*this, "Label1", { 1440, 240, 2655, 1455 },
          { .caption = note,
              .fore = Colour { 255, 0, 0 },
              .font = toolkit::Font { .name = "MS Sans Serif", .points = 9.75f, .charset = 178 },
              .wordWrap = true })
    , Image1(*this, "Image1", { 4320, 600, 825, 1065 }, ":/about.xpm", toolkit::Image::Fit::Stretch)
{
    cmdOK.onClick([this] { cmdOK_Click(); });
    cmdSysInfo.onClick([this] { cmdSysInfo_Click(); });
}

// Replaces the design's plain "About" once the application's title can be asked for.
void frmAbout::Form_Load() { setCaption("About " + toolkit::Application::instance().title()); }

void frmAbout::cmdOK_Click()
{
    toolkit::Application& app = toolkit::Application::instance();
    // Only a game window that exists is touched: making one here would leave a hidden game
    // running with no window to show it.
    if (Form1* game = app.find<Form1>())
        game->setTimerIntervals(1);
    app.unload(*this);
}

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo()
{
    // One trap for the whole procedure: every failure ends in the same message.
    try {
        std::string path;
        // This value is the full path of the program, so it is started as it stands. If starting
        // it throws, control goes to the handler and the second key is not tried.
        if (GetKeyValue(
                HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
            platform::startProgram(path);
            return;
        }
        // This value names only a folder: "C:\Tools" becomes "C:\Tools\MSINFO32.EXE". The lookup
        // must come first in the condition, since it fills the path that the file check then uses.
        if (GetKeyValue(
                HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", path)
            && !platform::ordinaryFileName(path + "\\MSINFO32.EXE").empty()) {
            path += "\\MSINFO32.EXE";
            platform::startProgram(path);
            return;
        }
    } catch (const std::exception&) {
    }
    // Reached when both lookups fail or anything above throws; a successful start has already
    // returned.
    toolkit::Application::instance().msgBox("System Information Is Unavailable At This Time");
}
