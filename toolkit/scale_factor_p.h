#pragma once

#include <string>

namespace toolkit {

// Qt reads the windows' scale factors from QT_SCALE_FACTOR, for every screen, and from
// QT_SCREEN_SCALE_FACTORS, for each screen ("2;1.5" in the screens' order, or "HDMI-1=2;DP-1=1.5"
// by name), and scales a screen's windows by the two multiplied. It ignores what is not a number,
// but takes any number: 0, a negative one or infinity leave no window to see, or crash, and a huge
// one, or two that multiply to one, a window no screen can show. A setting that holds a number
// outside the usable range is ignored as well, and so are both where their product is, with a
// one-line warning among the start-up messages: the settings are the desktop's, for every Qt
// program, and the game's windows are designed at a factor of 1.
void ignoreUnusableScaleFactors(const std::string& programName);

} // namespace toolkit
