#include "toolkit/application.h"

#include "toolkit/form.h"
#include "toolkit/frame_watch_p.h"
#include "toolkit/platform_plan_p.h"
#include "toolkit/qt_conversions_p.h"
#include "toolkit/scale_factor_p.h"
#include "toolkit/startup_messages_p.h"
#include "toolkit/window_system_watch_p.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

// Starting the Qt process for the program, and leaving it.
namespace toolkit {

namespace {

// Qt's windows draw on true-colour pixels of 15 bits or more: on a screen of fewer they map
// black, and every paint fails with a warning.
constexpr int SmallestDepth = 15;

// A program started with a standard stream closed (`tavrel 2>&-`) would give that number to the
// next file it opens: the display's connection, into which Qt's warnings would then be written.
void keepStandardStreamsOpen()
{
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", O_RDWR);
    }
}

// Refused before Qt starts: a platform that serves the screen opens its port as it starts.
void startOnlyOnADesktop(const std::vector<PlannedPlatform>& platforms, StartupMessages& startup)
{
    for (const PlannedPlatform& platform : platforms) {
        const std::string why = whyNotOn(platform.name);
        if (!why.empty())
            startup.fail("will not start on the platform " + platform.name + ": " + why);
    }
}

void requireDrawableScreen(StartupMessages& startup)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        startup.noScreen();
    if (screen->depth() < SmallestDepth)
        startup.fail("cannot draw on this display: its " + std::to_string(screen->depth())
            + " bits a pixel are too few, " + std::to_string(SmallestDepth) + " at least");
}

// The start-up window's icon stands for the program: the task bar shows it for every window and
// message box that has no icon of its own.
void adoptProgramIcon(const Form& startup)
{
    QApplication::setWindowIcon(startup.widget()->windowIcon());
}

// Qt 6.4's Wayland plugin can deadlock while it closes its connection (its event thread waits for
// a read that never comes), leaving a process without windows that never ends. By then the
// program has ended and has nothing to save, so on Wayland it leaves without Qt's teardown.
int finish(int status)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace

int Application::exec(const char* programName, std::string title,
    std::vector<FormDescription> forms, DesktopIdentity desktop)
{
    keepStandardStreamsOpen();
    std::string name = programName ? programName : "";
    const std::string shortName = std::filesystem::path(name).filename().string();
    int argc = 1;
    char* argv[] = { name.data(), nullptr };
    StartupMessages startup(shortName);
    const std::vector<PlannedPlatform> platforms = plannedPlatforms();
    startOnlyOnADesktop(platforms, startup);
    ignoreUnusableScaleFactors(shortName);
    std::vector<std::string> displays;
    for (const PlannedPlatform& platform : platforms)
        displays.push_back(platform.display);
    startup.awaitDisplay(displays);
    QApplication qtApp(argc, argv);
    requireDrawableScreen(startup);
    startup.displayAnswered();
    WindowSystemWatch watch;
    qtApp.installNativeEventFilter(&watch);
    FrameWatch frames;
    qtApp.installEventFilter(&frames);
    // The program decides when it ends: its last window may be one that Qt would not count.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(toQString(title));
    QGuiApplication::setDesktopFileName(toQString(desktop.entryId));
    Application app(std::move(title), std::move(forms), std::move(desktop));
    adoptProgramIcon(app.showStartupForm());
    // Only now: Qt starts the accessibility bus's thread as the first window shows, and waits for
    // good for one it could not start.
    startup.handOver();
    return finish(QApplication::exec());
}

} // namespace toolkit
