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

// A private X display (Xvfb at 96 DPI with openbox on it) and the X tools that drive it as a user
// would: typing, clicking, closing windows through the window manager, taking screenshots.
class Desktop {
public:
    Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    enum class Manager { Openbox, None };
    // Starts the X server and, unless told otherwise, the window manager; on failure says why.
    bool start(QString& error, Manager manager = Manager::Openbox);
    void stop();

    // What a program needs to run on this display, and nothing of the caller's desktop.
    QProcessEnvironment environment() const;

    // Starts a process that dies with the test, whatever way the test ends.
    void launch(QProcess& process, const QString& program, const QStringList& arguments = {}) const;
    // The same, with an environment of the caller's making (from environment()).
    void launch(QProcess& process, const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment) const;

    // Visible top-level windows of a process whose title matches exactly.
    QList<quint64> windows(qint64 pid, const QString& title) const;
    QString title(quint64 window) const;
    // The window's client area on the screen, without the frame the window manager adds.
    QRect clientArea(quint64 window) const;
    quint64 activeWindow() const;
    // The pictures a window offers a task bar as its icon (_NET_WM_ICON), one for each size.
    QList<QImage> icons(quint64 window) const;
    // The window's WM_CLASS: its instance and class names, by which a shell finds its desktop
    // entry.
    QStringList windowClass(quint64 window) const;
    // Mapped and not hidden away by the window manager, as a minimised window is.
    bool isViewable(quint64 window) const;

    // Asks the window manager to activate the window and waits until it is.
    bool activate(quint64 window) const;
    // Types X key names (such as "8", "Escape", "alt+n") into the active window, in order.
    void type(const QStringList& keys) const;
    // Holds a key (or a chord such as "alt+s") down for that long, as a player leaning on it
    // would; the X server repeats it meanwhile.
    void hold(const QString& key, int milliseconds) const;
    void click(QPoint onScreen) const;
    // The close request a window manager sends for a window's close box.
    void close(quint64 window) const;
    // The request a window manager sends for a window's minimise box; waits until it is hidden.
    bool minimise(quint64 window) const;
    // Moves a window so that its client area starts at that place; waits until it is there.
    bool move(quint64 window, QPoint onScreen) const;

    // What another program may do to a window behind its owner's back.
    void unmap(quint64 window) const;
    void map(quint64 window) const;
    // The children of the root window, from the bottom of the stack to its top.
    QList<quint64> stackingOrder() const;

    QImage screenshot() const;

private:
    QByteArray run(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const;

    QString display;
    QTemporaryDir runtimeDir;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QProcess> windowManager;
};
