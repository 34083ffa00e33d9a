#include "screen_driver.h"

std::unique_ptr<ScreenDriver> ScreenDriver::create(const QString& desktop)
{
    if (desktop == "x11")
        return x11Driver(TAVREL_PROGRAM);
    if (desktop == "wayland" || desktop == "xwayland")
        return swayDriver(TAVREL_PROGRAM, desktop == "xwayland");
    return nullptr;
}

bool ScreenDriver::launch(QProcess& game, const QStringList& arguments,
    const QProcessEnvironment& environment, QString& error)
{
    startGame(game, arguments, environment);
    if (!game.waitForStarted(5000)) {
        error = game.errorString();
        return false;
    }
    pid = game.processId();
    return true;
}
