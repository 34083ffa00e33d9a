#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

// A window as the compositor lists it.
struct View {
    qint64 id = 0;
    QString title;
    QString appId; // the Wayland app id; none under XWayland
    QString instance; // the X instance name that desktops match with StartupWMClass
    QString shell; // "xdg_shell" or "xwayland"
    bool focused = false;
    bool urgent = false;
    QRect client; // the window's content on the screen, without the compositor's frame
};

// A private sway session on a headless output, run as an unprivileged user (sway refuses root),
// with the Wayland tools that drive it as a user would: typing with wtype, the pointer through
// sway's seat commands, screenshots with grim, windows and focus from sway's tree.
class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Starts the compositor with the config and the pointer tool on it; copies the program where
    // the session's user can run it.
    bool start(
        const QString& config, const QString& program, const QString& pointerTool, QString& error);
    void stop();

    // The copy of the program that the session's user can run.
    QString program() const;
    // What a client of the session needs: Qt's platform "wayland", or "xcb" through XWayland.
    QProcessEnvironment environment(const QString& platform) const;
    // Starts a process as the session's user; it dies with the test, whatever way the test ends.
    void launch(QProcess& process, const QProcessEnvironment& env, const QString& program,
        const QStringList& arguments = {}) const;

    QList<View> views(qint64 pid) const;
    // Sends a sway command, optionally for one window; true when sway carried it out.
    bool command(const QString& text, qint64 view = 0) const;
    // Key names as wtype takes them ("8", "Escape", "alt+n"), typed one after another.
    void type(const QStringList& keys) const;
    // Holds a key (or a chord such as "alt+s") down for that long, as a player leaning on it
    // would; the client repeats it meanwhile, at the rate the compositor gives.
    void hold(const QString& key, int milliseconds) const;
    // A left click at that place; true when the compositor has taken it.
    bool click(QPoint onScreen) const;
    QImage screenshot(const QRect& area) const;
    // The outputs' layout: where windows can be, in the compositor's units.
    QRect layout() const;
    QString log() const;

private:
    bool startInputDevices(const QString& pointerTool, QString& error);
    QByteArray run(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const;
    QProcessEnvironment toolEnvironment() const;

    QTemporaryDir base;
    QString runtimeDir, binary, waylandDisplay, ipcSocket, xDisplay;
    uid_t uid = 0;
    gid_t gid = 0;
    std::unique_ptr<QProcess> compositor;
    std::unique_ptr<QProcess> keyboard;
    std::unique_ptr<QProcess> pointer;
};
