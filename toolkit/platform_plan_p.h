#pragma once

#include <string>
#include <vector>

namespace toolkit {

// A Qt platform the program may start on, and what it connects to there, as a line names it
// ("the display :7").
struct PlannedPlatform {
    std::string name;
    std::string display;
};

// The platforms Qt will try as the program starts, in the order it tries them: those of
// QT_QPA_PLATFORM ("wayland;xcb"), or where it is unset Wayland first in a Wayland session, then X.
std::vector<PlannedPlatform> plannedPlatforms();

// Why a desktop game does not start on the platform, or nothing where it does: one that serves
// the screen to the network opens a port anyone who reaches it may use, and one that shows no
// window on a desktop would run on unseen. Qt's own headless platforms, chosen on purpose, are
// left as they are.
std::string whyNotOn(const std::string& platform);

} // namespace toolkit
