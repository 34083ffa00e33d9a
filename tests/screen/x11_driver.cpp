#include "x11_driver.h"

namespace {

// Where a dialog is put so that it hides nothing of the game window.
constexpr QPoint Aside { 640, 440 };

} // namespace

X11Driver::X11Driver(const QString& program)
    : program(program)
{
}

QString X11Driver::name() const { return "x11"; }

bool X11Driver::start(QString& error) { return desktop.start(error); }

void X11Driver::stop() { desktop.stop(); }

QString X11Driver::lacks(Feature feature) const
{
    switch (feature) {
    case Feature::RefusedActivation:
        return "openbox has no setting that refuses a window the focus it asks for";
    case Feature::OutputScale:
        return "an X screen has no scale of its own";
    case Feature::DoubledWindow:
        return "the X screen is smaller than the game window at twice its size";
    case Feature::Minimise:
    case Feature::Icons:
        break;
    }
    return {};
}

QString X11Driver::cannotType(const QStringList&) const { return {}; }

QProcessEnvironment X11Driver::environment() const { return desktop.environment(); }

bool X11Driver::launch(QProcess& game, const QStringList& arguments,
    const QProcessEnvironment& environment, QString& error)
{
    desktop.launch(game, program, arguments, environment);
    if (!game.waitForStarted(5000)) {
        error = game.errorString();
        return false;
    }
    pid = game.processId();
    return true;
}

QList<ScreenDriver::Window> X11Driver::windows(const QString& title) const
{
    return desktop.windows(pid, title);
}

QString X11Driver::title(Window window) const { return desktop.title(window); }

QRect X11Driver::clientArea(Window window) const { return desktop.clientArea(window); }

ScreenDriver::Window X11Driver::focused() const { return desktop.activeWindow(); }

bool X11Driver::focus(Window window) const { return desktop.activate(window); }

void X11Driver::type(const QStringList& keys) const { desktop.type(keys); }

void X11Driver::hold(const QString& key, int milliseconds) const
{
    desktop.hold(key, milliseconds);
}

bool X11Driver::click(Window window, QPoint inClient) const
{
    // openbox maps a window where it stays, and the suite's moves wait until they are done.
    desktop.click(desktop.clientArea(window).topLeft() + inClient);
    return true;
}

bool X11Driver::close(Window window) const
{
    desktop.close(window);
    return true;
}

bool X11Driver::putAside(Window window) const { return desktop.move(window, Aside); }

QRect X11Driver::screen() const { return desktop.screenshot().rect(); }

QImage X11Driver::grab(const QRect& area) const { return desktop.screenshot().copy(area); }

QString X11Driver::shell(Window) const { return "x11"; }

QString X11Driver::askedShell() const { return "x11"; }

QString X11Driver::defaultShell() const { return "x11"; }

QStringList X11Driver::entryNames(Window window) const { return desktop.windowClass(window); }

bool X11Driver::minimise(Window window) const { return desktop.minimise(window); }

bool X11Driver::isViewable(Window window) const { return desktop.isViewable(window); }

QList<QImage> X11Driver::icons(Window window) const { return desktop.icons(window); }
