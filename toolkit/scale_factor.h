#pragma once

#include <string>

namespace toolkit {

// Qt reads a scale factor for every window from QT_SCALE_FACTOR and ignores one that is not a
// number, but takes any number: 0, a negative one or infinity leave no window to see, or crash.
// A number outside the usable range is ignored as well, with a one-line warning: the setting is
// the desktop's, for every Qt program, and the game's windows are designed at a factor of 1.
void ignoreUnusableScaleFactor(const std::string& programName);

} // namespace toolkit
