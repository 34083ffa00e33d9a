/*
 * Works out from the environment which platforms Qt will try, and tells which of them the game
 * refuses. Nothing here needs a running QApplication, so start-up can ask before it makes one. It
 * passes each planned name to whyNotOn.
 */
#include "toolkit/platform_plan_p.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace toolkit {

namespace {

struct Unsuitable {
    const char* platform;
    const char* why;
};
constexpr Unsuitable unsuitable[] = {
    // Qt's VNC server listens on every address, and asks no password.
    { "vnc", "it serves the game's screen to the network, to anyone who reaches it" },
    { "vkkhrdisplay", "it shows no window on a desktop, and the game would run on unseen" },
};

std::string displayOf(const QString& platform)
{
    if (platform == QLatin1String("xcb"))
        return "the display " + qEnvironmentVariable("DISPLAY").toStdString();
    // The prefix also takes in variants such as "wayland-egl".
    if (platform.startsWith(QLatin1String("wayland"))) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        return "the Wayland display " + name.toStdString();
    }
    return "the platform " + platform.toStdString();
}

} // namespace

std::vector<PlannedPlatform> plannedPlatforms()
{
    QString names = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A variable set to nothing counts as unset here. Any session type but Wayland, even none,
    // plans X alone.
    if (names.isEmpty())
        names = qEnvironmentVariable("XDG_SESSION_TYPE")
                    .compare(QLatin1String("wayland"), Qt::CaseInsensitive)
                == 0
            ? QStringLiteral("wayland;xcb")
            : QStringLiteral("xcb");
    std::vector<PlannedPlatform> planned;
    for (const QString& entry : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Qt matches the names in any case, and takes the platform's options after a colon.
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        // displayOf and whyNotOn compare exactly, in lower case: "VNC:size=800x600" has to reach
        // them as "vnc".
        planned.push_back({ name.toStdString(), displayOf(name) });
    }
    return planned;
}

std::string whyNotOn(const std::string& platform)
{
    for (const Unsuitable& refused : unsuitable) {
        if (platform == refused.platform)
            return refused.why;
    }
    // A platform not in the table gives an empty string, which the caller takes as leave to start.
    return {};
}

} // namespace toolkit
