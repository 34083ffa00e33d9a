#include "sway_driver.h"

#include "poll.h"

namespace {

// The compositor's background, as its config paints it.
constexpr QRgb Backdrop = qRgb(0x30, 0x30, 0x30);

} // namespace

SwayDriver::SwayDriver(const QString& program, bool throughXWayland)
    : program(program)
    , throughXWayland(throughXWayland)
{
}

QString SwayDriver::name() const { return throughXWayland ? "xwayland" : "wayland"; }

bool SwayDriver::start(QString& error)
{
    return session.start(TAVREL_SWAY_CONFIG, program, TAVREL_POINTER, error);
}

void SwayDriver::stop() { session.stop(); }

void SwayDriver::reset()
{
    session.command("output * scale 1");
    session.command("focus_on_window_activation focus");
}

QString SwayDriver::lacks(Feature feature) const
{
    switch (feature) {
    case Feature::Minimise:
        return "sway has no minimised windows";
    case Feature::Icons:
        return "sway gives no window's icons";
    case Feature::RefusedActivation:
    case Feature::OutputScale:
    case Feature::DoubledWindow:
        break;
    }
    return {};
}

QString SwayDriver::cannotType(const QStringList& keys) const
{
    // wtype's keymaps map no key to a modifier, and X clients take Alt and the logo key from the
    // modifier map: through XWayland no chord typed by wtype is seen as one, whatever the program.
    if (throughXWayland && !keys.filter("+").isEmpty())
        return "wtype cannot type modifier chords to X clients";
    return {};
}

QProcessEnvironment SwayDriver::environment() const
{
    return session.environment(throughXWayland ? "xcb" : "wayland");
}

bool SwayDriver::launch(QProcess& game, const QStringList& arguments,
    const QProcessEnvironment& environment, QString& error)
{
    session.launch(game, environment, session.program(), arguments);
    if (!game.waitForStarted(5000)) {
        error = game.errorString();
        return false;
    }
    pid = game.processId();
    return true;
}

std::optional<View> SwayDriver::view(Window window) const
{
    for (const View& candidate : session.views(pid)) {
        if (Window(candidate.id) == window)
            return candidate;
    }
    return std::nullopt;
}

QList<ScreenDriver::Window> SwayDriver::windows(const QString& title) const
{
    QList<Window> found;
    for (const View& view : session.views(pid)) {
        if (view.title == title)
            found.append(Window(view.id));
    }
    return found;
}

QString SwayDriver::title(Window window) const
{
    const auto found = view(window);
    return found ? found->title : QString();
}

QRect SwayDriver::clientArea(Window window) const
{
    const auto found = view(window);
    return found ? found->client : QRect();
}

ScreenDriver::Window SwayDriver::focused() const
{
    for (const View& view : session.views(pid)) {
        if (view.focused)
            return Window(view.id);
    }
    return 0;
}

bool SwayDriver::focus(Window window) const
{
    return session.command("focus", qint64(window))
        && pollFor(3000, [&] { return focused() == window; });
}

void SwayDriver::type(const QStringList& keys) const { session.type(keys); }

void SwayDriver::hold(const QString& key, int milliseconds) const
{
    session.hold(key, milliseconds);
}

bool SwayDriver::click(Window window, QPoint inClient) const
{
    // A window that has just opened may still be moving into the place the compositor gives it
    // (its frame comes a moment later): click where it has settled, as the screen shows it.
    QRect before, now;
    const bool settled = pollFor(3000, [&] {
        before = now;
        now = clientArea(window);
        if (now.isEmpty() || now != before)
            return false;
        const QRgb seen = session.screenshot(now).pixel(inClient);
        return qRgb(qRed(seen), qGreen(seen), qBlue(seen)) != Backdrop;
    });
    return settled && session.click(now.topLeft() + inClient);
}

bool SwayDriver::close(Window window) const { return session.command("kill", qint64(window)); }

// The compositor's config opens the dialogs beside the game window, as they map.
bool SwayDriver::putAside(Window) const { return true; }

QRect SwayDriver::screen() const { return session.layout(); }

QImage SwayDriver::grab(const QRect& area) const { return session.screenshot(area); }

QString SwayDriver::shell(Window window) const
{
    const auto found = view(window);
    return found ? found->shell : QString();
}

QString SwayDriver::askedShell() const { return throughXWayland ? "xwayland" : "xdg_shell"; }

// In a Wayland session Qt is a Wayland client, with XWayland only as its fallback when the
// Wayland plugin is missing.
QString SwayDriver::defaultShell() const { return "xdg_shell"; }

QStringList SwayDriver::entryNames(Window window) const
{
    const auto found = view(window);
    if (!found)
        return {};
    return { found->shell == "xwayland" ? found->instance : found->appId };
}

bool SwayDriver::refuseActivation() const
{
    return session.command("focus_on_window_activation urgent");
}

bool SwayDriver::isUrgent(Window window) const
{
    const auto found = view(window);
    return found && found->urgent;
}

bool SwayDriver::setOutputScale(int scale) const
{
    return session.command(QString("output * scale %1").arg(scale));
}
