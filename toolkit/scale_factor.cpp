#include "toolkit/scale_factor_p.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cmath>
#include <optional>
#include <vector>

namespace toolkit {

namespace {

// Below a tenth the text is less than a pixel high. Above 16, Qt leaves the game window of
// 524 x 431 pixels unmapped on X: at 18 it asks for a 9432 x 7758 window that never shows, and
// at 64 and more it paints until memory runs out.
constexpr double SmallestFactor = 0.1;
constexpr double LargestFactor = 16;

// Qt 6.8 takes a screen's factor of less than 1 for a mistake and leaves the screen at 1; Qt 6.4
// scales by it.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr double SmallestScreenFactor = 1;
#else
constexpr double SmallestScreenFactor = SmallestFactor;
#endif

constexpr const char* Global = "QT_SCALE_FACTOR";
constexpr const char* PerScreen = "QT_SCREEN_SCALE_FACTORS";

// Qt ignores a factor that is not a number, but takes any number.
std::optional<double> number(const QString& text)
{
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    return isNumber ? std::optional(value) : std::nullopt;
}

bool within(double value, double smallest)
{
    return std::isfinite(value) && value >= smallest && value <= LargestFactor;
}

// The screens' factors, "2;1.5" in the screens' order or "HDMI-1=2;DP-1=1.5" by name.
std::vector<double> screenFactors(const QString& text)
{
    std::vector<double> factors;
    for (const QString& screen : text.split(QLatin1Char(';'))) {
        if (const auto factor = number(screen.section(QLatin1Char('='), -1)))
            factors.push_back(*factor);
    }
    return factors;
}

QString setting(const char* variable)
{
    return QString::fromLatin1(variable) + QLatin1Char('=') + qEnvironmentVariable(variable);
}

void ignore(
    const std::string& programName, const QStringList& variables, const char* why, double smallest)
{
    QStringList settings;
    for (const QString& variable : variables)
        settings.append(setting(qPrintable(variable)));
    qWarning("%s: ignoring %s: %s must be from %g to %g", programName.c_str(),
        qPrintable(settings.join(QLatin1String(" and "))), why, smallest, LargestFactor);
    for (const QString& variable : variables)
        qunsetenv(qPrintable(variable));
}

} // namespace

void ignoreUnusableScaleFactors(const std::string& programName)
{
    // Where unset, or not a number, Qt scales every screen by 1.
    double global = number(qEnvironmentVariable(Global)).value_or(1);
    if (!within(global, SmallestFactor)) {
        ignore(programName, { Global }, "a scale factor", SmallestFactor);
        global = 1;
    }
    if (!qEnvironmentVariableIsSet(PerScreen))
        return;
    const std::vector<double> screens = screenFactors(qEnvironmentVariable(PerScreen));
    for (const double screen : screens) {
        if (!within(screen, SmallestScreenFactor)) {
            ignore(programName, { PerScreen }, "a scale factor", SmallestScreenFactor);
            return;
        }
    }
    // Qt scales a screen's windows by both factors multiplied.
    for (const double screen : screens) {
        if (!within(global * screen, SmallestFactor)) {
            ignore(
                programName, { Global, PerScreen }, "the scale factors multiplied", SmallestFactor);
            return;
        }
    }
}

} // namespace toolkit
