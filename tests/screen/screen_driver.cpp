/*
 * Picks the driver for a desktop's name and holds the steps the drivers share: starting the game
 * through their startProgram(), then keeping its process id, by which sway's driver tells the
 * game's windows from others.
 */
#include "screen_driver.h"

#include "poll.h"

#include <QFile>

std::unique_ptr<ScreenDriver> ScreenDriver::create(const QString& desktop, const QString& program)
{
    if (desktop == "x11")
        return x11Driver(program);
    // The second argument is the driver's throughXWayland: true for "xwayland", false for
    // "wayland".
    if (desktop == "wayland" || desktop == "xwayland")
        return swayDriver(program, desktop == "xwayland");
    if (desktop == "mutter_wayland" || desktop == "mutter_xwayland")
        return mutterDriver(program, desktop == "mutter_xwayland");
    return nullptr;
}

ScreenDriver::ScreenDriver()
{
    // Searchable by whichever user the desktop runs the game as.
    QFile::setPermissions(gamePath.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther);
}

QString ScreenDriver::anotherProgram() const { return TAVREL_ANOTHER_PROGRAM; }

bool ScreenDriver::launch(QProcess& game, const QStringList& arguments,
    const QProcessEnvironment& environment, QString& error)
{
    startProgram(game, program(), arguments, environment);
    if (!game.waitForStarted(waits::Patience)) {
        error = game.errorString();
        return false;
    }
    // Kept only after a successful start; a failed one leaves the earlier id, at first 0, which
    // sway's window listing takes as every process.
    pid = game.processId();
    return true;
}

bool ScreenDriver::focus(Window window) const
{
    // A refused request returns false at once, without waiting.
    return activate(window) && waitUntil([&] { return focused() == window; });
}

std::unique_ptr<ScreenDriver> ScreenDriver::unmanaged(QString& error) const
{
    error = lacks(Feature::Unmanaged);
    return nullptr;
}

QProcessEnvironment ScreenDriver::withGamePath(QProcessEnvironment environment) const
{
    // Replaces the whole search path instead of adding to it.
    environment.insert("PATH", gamePath.path());
    return environment;
}
