#include "toolkit/scale_factor_p.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// Below a tenth the text is less than a pixel high. Above 16, Qt leaves the game window of
// 524 x 431 pixels unmapped on X: at 24 it asks for a 12576 x 10344 window that never shows.
constexpr double SmallestFactor = 0.1;
constexpr double LargestFactor = 16;

struct Setting {
    const char* variable;
    bool perScreen; // a list of factors, each alone or after a screen's name and "="
};
constexpr Setting settings[]
    = { { "QT_SCALE_FACTOR", false }, { "QT_SCREEN_SCALE_FACTORS", true } };

bool usable(const QString& factor)
{
    bool isNumber = false;
    const double value = factor.toDouble(&isNumber);
    return !isNumber || (std::isfinite(value) && value >= SmallestFactor && value <= LargestFactor);
}

bool allUsable(const Setting& setting, const QString& text)
{
    if (!setting.perScreen)
        return usable(text);
    const QStringList screens = text.split(QLatin1Char(';'));
    return std::all_of(screens.begin(), screens.end(),
        [](const QString& screen) { return usable(screen.section(QLatin1Char('='), -1)); });
}

} // namespace

void ignoreUnusableScaleFactors(const std::string& programName)
{
    for (const Setting& setting : settings) {
        if (!qEnvironmentVariableIsSet(setting.variable))
            continue;
        const QString text = qEnvironmentVariable(setting.variable);
        if (allUsable(setting, text))
            continue;
        qWarning("%s: ignoring %s=%s: a scale factor must be from %g to %g", programName.c_str(),
            setting.variable, qPrintable(text), SmallestFactor, LargestFactor);
        qunsetenv(setting.variable);
    }
}

} // namespace toolkit
