#pragma once

#include <string>

namespace toolkit {

// Qt reads the windows' scale factors from QT_SCALE_FACTOR, for every screen, and from
// QT_SCREEN_SCALE_FACTORS, for each screen ("2;1.5" in the screens' order, or "HDMI-1=2;DP-1=1.5"
// by name). It ignores what is not a number, but takes any number: 0, a negative one or infinity
// leave no window to see, or crash, and a huge one a window no screen can show. A setting that
// holds a number outside the usable range is ignored as well, with a one-line warning among the
// start-up messages: the setting is the desktop's, for every Qt program, and the game's windows
// are designed at a factor of 1.
void ignoreUnusableScaleFactors(const std::string& programName);

} // namespace toolkit
