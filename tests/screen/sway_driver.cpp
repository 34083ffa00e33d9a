#include "poll.h"
#include "screen_driver.h"
#include "session.h"

namespace {

// The compositor's background, as its config paints it.
constexpr QRgb Backdrop = qRgb(0x30, 0x30, 0x30);

// The game on a headless sway session: a native Wayland client, or an X client of XWayland.
class SwayDriver final : public ScreenDriver {
public:
    SwayDriver(const QString& program, bool throughXWayland)
        : program(program)
        , throughXWayland(throughXWayland)
    {
        missing = {
            { Feature::Minimise, "sway has no minimised windows" },
            { Feature::Icons, "sway gives no window's icons" },
        };
    }

    QString name() const override { return throughXWayland ? "xwayland" : "wayland"; }
    bool start(QString& error) override
    {
        return session.start(TAVREL_SWAY_CONFIG, program, TAVREL_POINTER, error);
    }
    void stop() override { session.stop(); }

    void reset() override
    {
        session.command("output * scale 1");
        session.command("focus_on_window_activation focus");
    }

    QString cannotType(const QStringList& keys) const override
    {
        // wtype's keymaps map no key to a modifier, and X clients take Alt and the logo key from
        // the modifier map: through XWayland no chord typed by wtype is seen as one, whatever the
        // program.
        if (throughXWayland && !keys.filter("+").isEmpty())
            return "wtype cannot type modifier chords to X clients";
        return {};
    }

    QProcessEnvironment environment() const override
    {
        return session.environment(throughXWayland ? "xcb" : "wayland");
    }

    QList<Window> windows(const QString& title) const override
    {
        QList<Window> found;
        for (const View& view : session.views(gamePid())) {
            if (view.title == title)
                found.append(Window(view.id));
        }
        return found;
    }

    QString title(Window window) const override { return view(window).title; }
    QRect clientArea(Window window) const override { return view(window).client; }

    Window focused() const override
    {
        for (const View& view : session.views(gamePid())) {
            if (view.focused)
                return Window(view.id);
        }
        return 0;
    }

    bool focus(Window window) const override
    {
        return session.command("focus", qint64(window))
            && pollFor(3000, [&] { return focused() == window; });
    }

    void type(const QStringList& keys) const override { session.type(keys); }
    void hold(const QString& key, int milliseconds) const override
    {
        session.hold(key, milliseconds);
    }

    bool click(Window window, QPoint inClient) const override
    {
        // A window that has just opened may still be moving into the place the compositor gives
        // it (its frame comes a moment later): click where it has settled, as the screen shows it.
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

    bool close(Window window) const override { return session.command("kill", qint64(window)); }
    // The compositor's config opens the dialogs beside the game window, as they map.
    bool putAside(Window) const override { return true; }
    QRect screen() const override { return session.layout(); }
    QImage grab(const QRect& area) const override { return session.screenshot(area); }

    QString shell(Window window) const override { return view(window).shell; }
    QString askedShell() const override { return throughXWayland ? "xwayland" : "xdg_shell"; }
    // In a Wayland session Qt is a Wayland client, with XWayland only as its fallback when the
    // Wayland plugin is missing.
    QString defaultShell() const override { return "xdg_shell"; }

    QStringList entryNames(Window window) const override
    {
        const View found = view(window);
        return { found.shell == "xwayland" ? found.instance : found.appId };
    }

    bool refuseActivation() const override
    {
        return session.command("focus_on_window_activation urgent");
    }
    bool isUrgent(Window window) const override { return view(window).urgent; }
    bool setOutputScale(int scale) const override
    {
        return session.command(QString("output * scale %1").arg(scale));
    }

protected:
    void startGame(QProcess& game, const QStringList& arguments,
        const QProcessEnvironment& environment) const override
    {
        session.launch(game, environment, session.program(), arguments);
    }

private:
    // The window as the compositor lists it now; nothing if it is gone.
    View view(Window window) const
    {
        for (const View& candidate : session.views(gamePid())) {
            if (Window(candidate.id) == window)
                return candidate;
        }
        return {};
    }

    Session session;
    QString program;
    bool throughXWayland;
};

} // namespace

std::unique_ptr<ScreenDriver> swayDriver(const QString& program, bool throughXWayland)
{
    return std::make_unique<SwayDriver>(program, throughXWayland);
}
