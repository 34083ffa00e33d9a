#include "poll.h"
#include "processes.h"
#include "x11_driver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr int StartTimeout = 20000;
// The nested compositor's one output, and the X screen that shows it, of the same size.
constexpr QSize Output { 1024, 768 };

// The same picture but for a few pixels.
bool nearly(const QImage& seen, const QImage& wanted)
{
    if (seen.size() != wanted.size() || wanted.isNull())
        return false;
    qsizetype differing = 0;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x)
            differing += seen.pixel(x, y) != wanted.pixel(x, y);
    }
    return differing * 20 < qsizetype(seen.width()) * seen.height();
}

// GNOME's compositor nested in a window of an Xvfb of its own, on a D-Bus session of its own:
// a player's keys and clicks, and what the player sees, go through that Xvfb, as through a
// monitor, a keyboard and a mouse.
class MutterSession {
public:
    MutterSession() = default;
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;
    ~MutterSession() { stop(); }

    bool start(QString& error);
    void stop()
    {
        processes::finish(compositor);
        processes::finish(bus);
        processes::finish(host);
    }

    // What a client of the session has, as mutter hands it to the programs it starts.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = processes::withoutCallersDesktop();
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        env.insert("XDG_CACHE_HOME", folder.filePath("cache"));
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.insert("WAYLAND_DISPLAY", waylandDisplay);
        env.insert("DISPLAY", xDisplay);
        env.insert("XAUTHORITY", xAuthority);
        return env;
    }
    QString display() const { return xDisplay; }
    QString authority() const { return xAuthority; }
    // The X server that shows the compositor's output and takes the player's input.
    QProcessEnvironment hostEnvironment() const
    {
        QProcessEnvironment env = processes::withoutCallersDesktop();
        env.insert("DISPLAY", hostDisplay);
        return env;
    }
    QPoint onHost(QPoint place) const { return place + origin; }
    // The mouse in the output's bottom right corner, where no window of the game's is: mutter
    // draws the pointer into the pictures.
    void parkPointer() const
    {
        const QPoint corner = onHost({ Output.width() - 1, Output.height() - 1 });
        processes::run("xdotool",
            { "mousemove", QString::number(corner.x()), QString::number(corner.y()) },
            hostEnvironment());
    }
    QImage grab(const QRect& area) const
    {
        bool ok = false;
        const QByteArray ppm = processes::run("import",
            { "-silent", "-window", "root", "-depth", "8", "ppm:-" }, hostEnvironment(), &ok);
        QImage image;
        if (ok)
            image.loadFromData(ppm, "PPM");
        return image.convertToFormat(QImage::Format_RGB32).copy(area.translated(origin));
    }

private:
    QString runtimeDir() const { return folder.filePath("run"); }
    QString log() const
    {
        QFile file(folder.filePath("mutter.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                              : QString();
    }

    QTemporaryDir folder;
    QString hostDisplay, busAddress, waylandDisplay, xDisplay, xAuthority;
    QPoint origin;
    std::unique_ptr<QProcess> host, bus, compositor;
};

bool MutterSession::start(QString& error)
{
    if (!folder.isValid() || !QDir().mkdir(runtimeDir())
        || !QFile::setPermissions(
            runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = "no temporary folder";
        return false;
    }
    // The host X server: the monitor, keyboard and mouse of the session.
    host = std::make_unique<QProcess>();
    host->setStandardErrorFile(QProcess::nullDevice());
    host->setChildProcessModifier(processes::dieWithParent);
    host->start("Xvfb",
        { "-displayfd", "1", "-screen", "0",
            QString("%1x%2x24").arg(Output.width()).arg(Output.height()), "-dpi", "96", "-nolisten",
            "tcp" });
    QByteArray number;
    pollFor(StartTimeout, [&] {
        number += host->readAllStandardOutput();
        return number.contains('\n') || host->state() == QProcess::NotRunning;
    });
    if (!number.contains('\n')) {
        error = "Xvfb does not start (scripts/setup --test installs it): " + host->errorString();
        return false;
    }
    hostDisplay = ":" + QString::fromLatin1(number).trimmed();

    // The session's own bus, on which mutter offers its services.
    bus = std::make_unique<QProcess>();
    bus->setStandardErrorFile(QProcess::nullDevice());
    bus->setChildProcessModifier(processes::dieWithParent);
    bus->start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
    QByteArray address;
    pollFor(StartTimeout, [&] {
        address += bus->readAllStandardOutput();
        return address.contains('\n') || bus->state() == QProcess::NotRunning;
    });
    if (!address.contains('\n')) {
        error = "dbus-daemon does not start (scripts/setup --test installs dbus)";
        return false;
    }
    busAddress = QString::fromLatin1(address).trimmed();

    // mutter starts the command it is given once its displays are up, with them in its
    // environment, and ends with it: the command writes them down for the suite, then waits
    // for mutter to end.
    const QString displays = folder.filePath("displays");
    QProcessEnvironment env = hostEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("HOME", folder.path());
    env.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    // Nothing of the caller's settings, and nothing written to them.
    env.insert("GSETTINGS_BACKEND", "memory");
    // Windows show at once, where they are: no picture of one is taken half faded in.
    env.insert("MUTTER_DEBUG_DISABLE_ANIMATIONS", "1");
    env.insert(
        "MUTTER_DEBUG_DUMMY_MODE_SPECS", QString("%1x%2").arg(Output.width()).arg(Output.height()));
    compositor = std::make_unique<QProcess>();
    compositor->setProcessEnvironment(env);
    compositor->setStandardOutputFile(folder.filePath("mutter.log"));
    compositor->setStandardErrorFile(folder.filePath("mutter.log"), QIODevice::Append);
    compositor->setChildProcessModifier(processes::dieWithParent);
    compositor->start("mutter",
        { "--nested", "--wayland", "--wayland-display=tavrel-wayland", "--", "/bin/sh", "-c",
            QString("printf '%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$WAYLAND_DISPLAY\" > '%1.part'"
                    " && mv '%1.part' '%1' && exec tail -f --pid=\"$PPID\" /dev/null")
                .arg(displays) });
    QStringList said;
    pollFor(StartTimeout, [&] {
        QFile file(displays);
        if (file.open(QIODevice::ReadOnly))
            said = QString::fromLocal8Bit(file.readAll()).split('\n');
        return said.size() >= 3 || compositor->state() == QProcess::NotRunning;
    });
    if (said.size() < 3 || compositor->state() == QProcess::NotRunning) {
        error = "mutter does not come up (scripts/setup --test installs it): " + log();
        return false;
    }
    xDisplay = said[0];
    xAuthority = said[1];
    waylandDisplay = said[2];

    // The compositor's window on the host, where no window manager moves it.
    static const QRegularExpression child(
        "^\\s+(0x[0-9a-f]+) .*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s");
    QString window;
    const QByteArray tree = processes::run("xwininfo", { "-root", "-children" }, hostEnvironment());
    for (const QByteArray& line : tree.split('\n')) {
        const auto match = child.match(QString::fromLatin1(line) + ' ');
        if (match.hasMatch()
            && QSize(match.captured(2).toInt(), match.captured(3).toInt()) == Output) {
            window = match.captured(1);
            origin = { match.captured(4).toInt(), match.captured(5).toInt() };
        }
    }
    if (window.isEmpty()) {
        error = "mutter's window does not show on its X server: " + QString::fromLocal8Bit(tree);
        return false;
    }
    // The host's keyboard goes to mutter's window, wherever the mouse is.
    bool focused = false;
    processes::run("xdotool", { "windowfocus", "--sync", window }, hostEnvironment(), &focused);
    if (!focused) {
        error = "mutter's window does not take the keyboard of its X server";
        return false;
    }
    parkPointer();
    return true;
}

// The game an X client of mutter's XWayland, which mutter manages as its window manager: the X
// tools read and move its windows there, while keys, clicks and pictures go through the host.
class MutterXWaylandDriver final : public X11Driver {
public:
    explicit MutterXWaylandDriver(const QString& program)
        : X11Driver(program, true)
    {
        missing = {
            { Feature::RefusedActivation,
                "no setting of mutter's that refuses a window the focus it asks for is tried" },
            { Feature::OutputScale, "the nested output keeps the scale it started with" },
            { Feature::DoubledWindow,
                "the nested output is smaller than the game window at twice its size" },
            { Feature::Unmanaged, "mutter is the window manager of its XWayland" },
            { Feature::NativeWindows,
                "mutter lists no Wayland client's windows to other programs" },
            // Both open problems of the game's on mutter, left to the windows' own work: a
            // window another program unmapped is managed anew and does not come back as on
            // openbox, and a game window mutter minimised stays hidden when shown again.
            { Feature::TakeAway,
                "mutter manages anew a window another program unmapped, and the game does not "
                "bring it back there yet" },
            { Feature::Minimise,
                "mutter minimises no dialog on its own, and the game window it minimised stays "
                "hidden when the game shows it again" },
        };
    }
    ~MutterXWaylandDriver() override { stop(); }

    QString name() const override { return "mutter_xwayland"; }
    bool start(QString& error) override
    {
        if (!session.start(error))
            return false;
        display = session.display();
        xauthority = session.authority();
        return true;
    }
    void stop() override { session.stop(); }

    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = withGamePath(session.clientEnvironment());
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    bool putAside(Window window) const override
    {
        // mutter moves the window's picture, and the place where it takes clicks, a moment
        // after X has the window at its new place: done once the screen shows there what X
        // holds of the window (nearly: a button's focus may change meanwhile).
        return X11Driver::putAside(window) && pollFor(3000, [&] {
            bool ok = false;
            const QByteArray ppm = run("import",
                { "-silent", "-window", QString::number(window), "-depth", "8", "ppm:-" }, &ok);
            const QImage own = QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32);
            return ok && nearly(grab(clientArea(window)), own);
        });
    }

    bool click(Window window, QPoint inClient) const override
    {
        const bool taken = X11Driver::click(window, inClient);
        session.parkPointer();
        return taken;
    }

    QRect screen() const override { return QRect(QPoint(), Output); }
    QImage grab(const QRect& area) const override { return session.grab(area); }

    QString shell(Window) const override { return "xwayland"; }
    QString askedShell() const override { return "xwayland"; }
    QString defaultShell() const override { return "xdg_shell"; }

protected:
    QProcessEnvironment inputEnvironment() const override { return session.hostEnvironment(); }
    QPoint onInputScreen(QPoint place) const override { return session.onHost(place); }

private:
    MutterSession session;
};

} // namespace

std::unique_ptr<ScreenDriver> mutterDriver(const QString& program, bool throughXWayland)
{
    if (throughXWayland)
        return std::make_unique<MutterXWaylandDriver>(program);
    return nullptr;
}
