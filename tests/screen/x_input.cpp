#include "x_input.h"

#include "processes.h"

namespace x_input {

void type(const QProcessEnvironment& display, const QStringList& keys)
{
    processes::run("xdotool", QStringList { "key", "--delay", "15" } + keys, display);
}

void hold(const QProcessEnvironment& display, const QString& key, int milliseconds)
{
    // xdotool holds the key itself: the time is the length of the key press, not a wait.
    processes::run("xdotool",
        { "keydown", key, "sleep", QString::number(milliseconds / 1000.0), "keyup", key }, display);
}

bool click(const QProcessEnvironment& display, QPoint onScreen)
{
    bool ok = false;
    processes::run("xdotool",
        { "mousemove", QString::number(onScreen.x()), QString::number(onScreen.y()), "click", "1" },
        display, &ok);
    return ok;
}

void movePointer(const QProcessEnvironment& display, QPoint onScreen)
{
    processes::run("xdotool",
        { "mousemove", QString::number(onScreen.x()), QString::number(onScreen.y()) }, display);
}

} // namespace x_input
