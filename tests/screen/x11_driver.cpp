#include "desktop.h"
#include "screen_driver.h"

namespace {

// Where a dialog is put so that it hides nothing of the game window.
constexpr QPoint Aside { 640, 440 };

// The game as an X client on a private X display with openbox.
class X11Driver final : public ScreenDriver {
public:
    explicit X11Driver(const QString& program)
        : program(program)
    {
        missing = {
            { Feature::RefusedActivation,
                "openbox has no setting that refuses a window the focus it asks for" },
            { Feature::OutputScale, "an X screen has no scale of its own" },
            { Feature::DoubledWindow,
                "the X screen is smaller than the game window at twice its size" },
        };
    }

    QString name() const override { return "x11"; }
    bool start(QString& error) override { return desktop.start(error); }
    void stop() override { desktop.stop(); }

    QString cannotType(const QStringList&) const override { return {}; }

    QProcessEnvironment environment() const override { return desktop.environment(); }

    QList<Window> windows(const QString& title) const override
    {
        return desktop.windows(gamePid(), title);
    }
    QString title(Window window) const override { return desktop.title(window); }
    QRect clientArea(Window window) const override { return desktop.clientArea(window); }
    Window focused() const override { return desktop.activeWindow(); }
    bool focus(Window window) const override { return desktop.activate(window); }
    void type(const QStringList& keys) const override { desktop.type(keys); }
    void hold(const QString& key, int milliseconds) const override
    {
        desktop.hold(key, milliseconds);
    }

    bool click(Window window, QPoint inClient) const override
    {
        // openbox maps a window where it stays, and moves wait until they are done.
        desktop.click(desktop.clientArea(window).topLeft() + inClient);
        return true;
    }

    bool close(Window window) const override
    {
        desktop.close(window);
        return true;
    }

    bool putAside(Window window) const override { return desktop.move(window, Aside); }
    QRect screen() const override { return desktop.screenshot().rect(); }
    QImage grab(const QRect& area) const override { return desktop.screenshot().copy(area); }

    QString shell(Window) const override { return "x11"; }
    QString askedShell() const override { return "x11"; }
    QString defaultShell() const override { return "x11"; }
    QStringList entryNames(Window window) const override { return desktop.windowClass(window); }

    bool minimise(Window window) const override { return desktop.minimise(window); }
    bool isViewable(Window window) const override { return desktop.isViewable(window); }
    QList<QImage> icons(Window window) const override { return desktop.icons(window); }

protected:
    void startGame(QProcess& game, const QStringList& arguments,
        const QProcessEnvironment& environment) const override
    {
        desktop.launch(game, program, arguments, environment);
    }

private:
    Desktop desktop;
    QString program;
};

} // namespace

std::unique_ptr<ScreenDriver> x11Driver(const QString& program)
{
    return std::make_unique<X11Driver>(program);
}
