#include "toolkit/scale_factor.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdio>

namespace toolkit {

namespace {

// Below a tenth the text is less than a pixel high. Above 16, Qt leaves the game window of
// 524 x 431 pixels unmapped on X: at 24 it asks for a 12576 x 10344 window that never shows.
constexpr double SmallestFactor = 0.1;
constexpr double LargestFactor = 16;

} // namespace

void ignoreUnusableScaleFactor(const std::string& programName)
{
    const char* variable = "QT_SCALE_FACTOR";
    if (!qEnvironmentVariableIsSet(variable))
        return;
    const QString text = qEnvironmentVariable(variable);
    bool isNumber = false;
    const double factor = text.toDouble(&isNumber);
    if (!isNumber || (std::isfinite(factor) && factor >= SmallestFactor && factor <= LargestFactor))
        return;
    std::fprintf(stderr, "%s: ignoring %s=%s: the scale factor must be from %g to %g\n",
        programName.c_str(), variable, qPrintable(text), SmallestFactor, LargestFactor);
    qunsetenv(variable);
}

} // namespace toolkit
