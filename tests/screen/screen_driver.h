#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One desktop as the suites see it: it starts the desktop's own server, starts the game there
// and drives it as a player would, through the desktop's own tools. Windows are the game's,
// named by the desktop's ids.
class ScreenDriver {
public:
    using Window = quint64;

    // What a desktop may not offer; a scenario that needs it is skipped there.
    enum class Feature {
        Minimise, // a minimised state, left by showing the window again
        Icons, // the icons a window offers a task bar, readable by the suite
        RefusedActivation, // a setting that lets no window take the focus it asks for
        OutputScale, // a screen scale of its own, under the program's
        DoubledWindow, // room on the screen for the game window at twice its size
        TakeAway, // another program unmaps or destroys one of the game's windows
        Unmanaged, // the same display with no window manager, where the program stacks windows
        NativeWindows, // the game's windows as a native Wayland client, found by the suite
        ClickActivation, // the focus for a window that a click on another asks to bring forward
        BoxOverOwner, // a message box opens over the window that owns it
        ForeignWindow, // another program's window, which the desktop puts in front as it maps
        BoxShownBehind, // a window that maps while another program is in front stays behind it
        Attention, // a window asking for attention is marked so, readable by the suite
        FrameLeftToProgram, // a shown window's frame handed to the program to draw
    };

    // Qt draws a Wayland window's frame itself where the desktop draws none: a title bar above the
    // client area and a thin border around it.
    static constexpr QMargins QtFrame { 3, 30, 3, 3 };

    // A desktop by the name its CTest entries give it ("x11", "wayland", "xwayland",
    // "mutter_wayland", "mutter_xwayland"), playing that program; nothing for another name.
    static std::unique_ptr<ScreenDriver> create(const QString& desktop, const QString& program);

    ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;
    virtual ~ScreenDriver() = default;

    virtual QString name() const = 0;
    // Starts the desktop; on failure says why.
    virtual bool start(QString& error) = 0;
    virtual void stop() = 0;
    // Undoes what a scenario changed in the desktop's settings.
    virtual void reset() { }
    // Why the desktop cannot do that; nothing if it can.
    QString lacks(Feature feature) const { return missing.value(feature); }
    // Why the desktop's keyboard cannot type these keys to the game; nothing if it can.
    virtual QString cannotType(const QStringList& /*keys*/) const { return {}; }

    // What the game needs to run here, with Qt's platform for this desktop, and a search path
    // for programs of its own, empty, so that nothing the machine has installed (a system
    // information program, say) is found.
    virtual QProcessEnvironment environment() const = 0;
    // The game as the desktop's user can run it.
    virtual QString program() const = 0;
    // The tool that types key names into the focused window from environment(), by its path.
    virtual QString keyTool() const = 0;
    // Starts the game, which dies with the test whatever way the test ends; from then on the
    // driver's windows are that game's. On failure says why.
    bool launch(QProcess& game, const QStringList& arguments,
        const QProcessEnvironment& environment, QString& error);
    // Starts another program as the desktop's user the same way, without waiting.
    virtual void startProgram(QProcess& process, const QString& path, const QStringList& arguments,
        const QProcessEnvironment& environment) const = 0;
    // Starts the suite's other program, whose window, "another program", takes the keyboard.
    void startAnotherProgram(QProcess& process) const
    {
        startProgram(process, anotherProgram(), {}, environment());
    }

    // The game's visible windows whose title matches exactly.
    virtual QList<Window> windows(const QString& title) const = 0;
    virtual QString title(Window window) const = 0;
    // The window's client area on the screen, without the frame the desktop adds.
    virtual QRect clientArea(Window window) const = 0;
    // The window that has the keyboard focus, the game's or another program's; 0 if none has.
    virtual Window focused() const = 0;
    // Asks the desktop to focus the window, as a click on its title bar does, without waiting
    // for it: a window the game keeps from the focus (one a message box holds) never gets it.
    // True when the desktop took the request.
    virtual bool activate(Window window) const = 0;
    // The same, and waits for it; true once the window has the focus.
    bool focus(Window window) const;
    // Types key names as the X tools spell them ("8", "Escape", "alt+n"), in order, into the
    // focused window.
    virtual void type(const QStringList& keys) const = 0;
    // Holds a key (or a chord) down for that long; the key repeats meanwhile.
    virtual void hold(const QString& key, int milliseconds) const = 0;
    // A left click at that place of the window's client area, once the window shows where the
    // desktop has put it; true when the desktop has taken it.
    virtual bool click(Window window, QPoint inClient) const = 0;
    // The request the desktop sends for a window's close box.
    virtual bool close(Window window) const = 0;
    // Out of the game window's way, so that pictures of it show only the game.
    virtual bool putAside(Window window) const = 0;
    virtual QRect screen() const = 0;
    virtual QImage grab(const QRect& area) const = 0;

    // The window's kind of client: "x11", "xwayland" or "xdg_shell".
    virtual QString shell(Window window) const = 0;
    // The kind the game's windows are with environment(), and without Qt's platform named.
    virtual QString askedShell() const = 0;
    virtual QString defaultShell() const = 0;
    // The names by which the desktop finds the window's desktop entry: its X class names, or
    // its Wayland app id.
    virtual QStringList entryNames(Window window) const = 0;

    // Only where lacks() says nothing of the feature.
    virtual bool minimise(Window) const { return false; }
    virtual bool isViewable(Window) const { return true; }
    virtual QList<QImage> icons(Window) const { return {}; }
    virtual bool refuseActivation() const { return false; }
    virtual bool isUrgent(Window) const { return false; }
    virtual bool setOutputScale(int) const { return false; }
    // Has the program draw the window's frame from now on, as a desktop with no frames of its own
    // answers a program that asks for one.
    virtual bool leaveFrameToProgram(Window) const { return false; }
    // What another client does behind the game's back: unmaps the window, or maps it again, or
    // destroys it; true once the server has done it.
    virtual bool unmap(Window) const { return false; }
    virtual bool map(Window) const { return false; }
    virtual bool destroy(Window) const { return false; }
    // The same kind of desktop with no window manager, started; on failure says why.
    virtual std::unique_ptr<ScreenDriver> unmanaged(QString& error) const;
    // The windows from the bottom of the stack to its top.
    virtual QList<Window> stackingOrder() const { return {}; }

protected:
    // The suite's other program, by a path the desktop's user can run.
    virtual QString anotherProgram() const;

    // Where a dialog is put so that it hides nothing of the game window.
    static constexpr QPoint Aside { 640, 440 };

    qint64 gamePid() const { return pid; }

    // The environment with the game's own search path for programs.
    QProcessEnvironment withGamePath(QProcessEnvironment environment) const;

    // What the desktop does not offer, and why.
    QMap<Feature, QString> missing;

private:
    QTemporaryDir gamePath;
    qint64 pid = 0;
};

// The drivers, one file each: X11 with openbox (or with no window manager), sway with the game
// as a native Wayland client or through XWayland, and mutter the same two ways.
std::unique_ptr<ScreenDriver> x11Driver(const QString& program, bool withManager = true);
std::unique_ptr<ScreenDriver> swayDriver(const QString& program, bool throughXWayland);
std::unique_ptr<ScreenDriver> mutterDriver(const QString& program, bool throughXWayland);
