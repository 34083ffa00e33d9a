#include "poll.h"
#include "processes.h"
#include "x11_driver.h"
#include "x_input.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The nested compositor's one output, and the X screen that shows it, of the same size. mutter 48
// (Debian 13) opens the game window in the middle of it, 50 px lower than mutter 43 (Debian 12)
// does: the output is tall enough for a dialog of the game's below the game window on both.
constexpr QSize Output { 1024, 864 };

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

using Feature = ScreenDriver::Feature;

// What the nested mutter offers neither kind of client.
const QMap<Feature, QString> limits {
    { Feature::RefusedActivation,
        "no setting of mutter's that refuses a window the focus it asks for is tried" },
    { Feature::OutputScale, "the nested output keeps the scale it started with" },
    { Feature::DoubledWindow,
        "the nested output is smaller than the game window at twice its size" },
    { Feature::FrameLeftToProgram,
        "mutter draws an X window's frame, and leaves a native client's to it from the start" },
};

// GNOME's compositor nested in a window of an Xvfb of its own, on a D-Bus session of its own:
// a player's keys and clicks, and what the player sees, go through that Xvfb, as through a
// monitor, a keyboard and a mouse.
class MutterSession {
public:
    MutterSession() = default;
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;
    ~MutterSession() { stop(); }

    // Starts mutter, with that plugin of its own if one is named; on failure says why.
    bool start(QString& error, const QString& plugin = {});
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
    QString sessionBus() const { return busAddress; }
    QString authority() const { return xAuthority; }
    // The X server that shows the compositor's output and takes the player's input.
    QProcessEnvironment hostEnvironment() const
    {
        QProcessEnvironment env = processes::withoutCallersDesktop();
        env.insert("DISPLAY", hostDisplay);
        return env;
    }
    // A left click at that place of the output.
    bool click(QPoint place) const
    {
        parked = false;
        return x_input::click(hostEnvironment(), place + origin);
    }
    QImage grab(const QRect& area) const
    {
        // mutter draws the pointer into the pictures: it waits in the output's bottom right
        // corner, where no window of the game's is, from the first picture after a click on
        // (not at once: the click's program may yet be handling it).
        if (!parked)
            x_input::movePointer(
                hostEnvironment(), origin + QPoint(Output.width(), Output.height()) - QPoint(1, 1));
        parked = true;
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
    mutable bool parked = false;
    std::unique_ptr<QProcess> host, bus, compositor;
};

bool MutterSession::start(QString& error, const QString& plugin)
{
    if (!folder.isValid() || !QDir().mkdir(runtimeDir())
        || !QFile::setPermissions(
            runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = "no temporary folder";
        return false;
    }
    // The host X server: the monitor, keyboard and mouse of the session.
    if (!processes::startXvfb(
            host, QString("%1x%2x24").arg(Output.width()).arg(Output.height()), hostDisplay, error))
        return false;

    // The session's own bus, on which mutter offers its services.
    bus = std::make_unique<QProcess>();
    bus->setStandardErrorFile(QProcess::nullDevice());
    bus->setChildProcessModifier(processes::dieWithParent);
    bus->start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
    QByteArray address;
    waitUntil([&] {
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
    QStringList arguments { "--nested", "--wayland", "--wayland-display=tavrel-wayland" };
    if (!plugin.isEmpty())
        arguments << "--mutter-plugin=" + plugin;
    compositor->start("mutter",
        arguments
            + QStringList { "--", "/bin/sh", "-c",
                QString(
                    "printf '%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$WAYLAND_DISPLAY\" > '%1.part'"
                    " && mv '%1.part' '%1' && exec tail -f --pid=\"$PPID\" /dev/null")
                    .arg(displays) });
    QStringList said;
    waitUntil([&] {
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
    return true;
}

// The game an X client of mutter's XWayland, which mutter manages as its window manager: the X
// tools read and move its windows there, while keys, clicks and pictures go through the host.
class MutterXWaylandDriver final : public X11Driver {
public:
    explicit MutterXWaylandDriver(const QString& program)
        : X11Driver(program, true)
    {
        missing = limits;
        missing.insert({
            { Feature::Unmanaged, "mutter is the window manager of its XWayland" },
            { Feature::NativeWindows,
                "mutter lists no Wayland client's windows to other programs" },
            // An open problem of the game's on mutter, left to the windows' own work: a game
            // window mutter minimised stays hidden when shown again.
            { Feature::Minimise,
                "mutter minimises no dialog on its own, and the game window it minimised stays "
                "hidden when the game shows it again" },
        });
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
        return X11Driver::putAside(window) && waitUntil([&] {
            bool ok = false;
            const QByteArray ppm = run("import",
                { "-silent", "-window", QString::number(window), "-depth", "8", "ppm:-" }, &ok);
            const QImage own = QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32);
            return ok && nearly(grab(clientArea(window)), own);
        });
    }

    bool click(Window window, QPoint inClient) const override
    {
        return session.click(clientArea(window).topLeft() + inClient);
    }

    QRect screen() const override { return QRect(QPoint(), Output); }
    QImage grab(const QRect& area) const override { return session.grab(area); }

    QString shell(Window) const override { return "xwayland"; }
    QString askedShell() const override { return "xwayland"; }
    QString defaultShell() const override { return "xdg_shell"; }

protected:
    QProcessEnvironment inputEnvironment() const override { return session.hostEnvironment(); }

private:
    MutterSession session;
};

// A window as the suites' plugin lists it.
struct MutterWindow {
    quint64 id = 0;
    QString title, appId;
    bool focused = false, hidden = false;
    QRect client;
};

// The game a native Wayland client of mutter: its windows read and handled through the suites'
// plugin, keys, clicks and pictures through the host.
class MutterWaylandDriver final : public ScreenDriver {
public:
    explicit MutterWaylandDriver(const QString& program)
        : gameProgram(program)
    {
        missing = limits;
        missing.insert({
            { Feature::Icons, "mutter gives a Wayland window's icons to no other program" },
            { Feature::TakeAway, "Wayland lets no client take away another's window" },
            { Feature::Unmanaged, "a Wayland compositor is its own window manager" },
            { Feature::Attention, "the plugin of the suite's tells no window's urgency" },
            { Feature::BoxShownBehind,
                "mutter focuses a Wayland client's new window as it maps, as it has no user time" },
            // Open problems of the game's on mutter as a native client.
            { Feature::ClickActivation,
                "mutter grants the focus for the activation token of a key, not yet for a "
                "click's" },
        });
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // Qt 6.4 tells mutter of no modal dialog (mutter 43 knows one by its own GTK protocol
        // only), so mutter places the box as any new window: beside or below the game window
        // where it fits, else at the top left of the screen. Qt 6.8 says the box is the game
        // window's dialog (xdg-dialog), and mutter 48 centres it over the game window.
        missing.insert(Feature::BoxOverOwner,
            "mutter places a Wayland client's box as a new window of its own, at the top left "
            "where it fits nowhere beside the game window");
#endif
    }
    ~MutterWaylandDriver() override { stop(); }

    QString name() const override { return "mutter_wayland"; }
    bool start(QString& error) override { return session.start(error, TAVREL_MUTTER_PLUGIN); }
    void stop() override { session.stop(); }

    QProcessEnvironment environment() const override
    {
        QProcessEnvironment env = withGamePath(session.clientEnvironment());
        env.insert("QT_QPA_PLATFORM", "wayland");
        return env;
    }
    QString program() const override { return gameProgram; }
    // The keys go through the host's X server, which the session's environment does not name.
    QString keyTool() const override { return {}; }
    void startProgram(QProcess& process, const QString& path, const QStringList& arguments,
        const QProcessEnvironment& environment) const override
    {
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier(processes::dieWithParent);
        process.start(path, arguments);
    }

    QList<Window> windows(const QString& title) const override
    {
        QList<Window> found;
        for (const MutterWindow& window : list()) {
            if (window.title == title && !window.hidden)
                found.append(window.id);
        }
        return found;
    }
    QString title(Window window) const override { return find(window).title; }
    QRect clientArea(Window window) const override { return find(window).client; }

    Window focused() const override
    {
        for (const MutterWindow& window : list(true)) {
            if (window.focused)
                return window.id;
        }
        return 0;
    }

    bool activate(Window window) const override { return act(window, "activate"); }

    void type(const QStringList& keys) const override
    {
        x_input::type(session.hostEnvironment(), keys);
    }
    void hold(const QString& key, int milliseconds) const override
    {
        x_input::hold(session.hostEnvironment(), key, milliseconds);
    }

    bool click(Window window, QPoint inClient) const override
    {
        return session.click(clientArea(window).topLeft() + inClient);
    }

    bool close(Window window) const override { return act(window, "close"); }

    bool putAside(Window window) const override
    {
        // mutter opens the game window in the middle of the output: below it, where there is
        // room for any dialog of the game's, is out of its way.
        QPoint place = Aside;
        QRect gameArea;
        for (const MutterWindow& game : list()) {
            if (game.title == "game" && !game.hidden) {
                gameArea = game.client;
                place = { game.client.left(),
                    game.client.bottom() + QtFrame.bottom() + 8 + QtFrame.top() };
            }
        }
        // The frame goes there at once, or as near as mutter keeps it whole on the output; its
        // picture there, the frame after: done once it has stopped moving, clear of the game.
        QRect before;
        QImage shown;
        return act(window, "move", place - QPoint(QtFrame.left(), QtFrame.top())) && waitUntil([&] {
            const QRect now = clientArea(window);
            const QImage picture = grab(now);
            const bool settled = now == before && picture == shown && !now.intersects(gameArea);
            before = now;
            shown = picture;
            return settled;
        });
    }

    QRect screen() const override { return QRect(QPoint(), Output); }
    QImage grab(const QRect& area) const override { return session.grab(area); }

    QString shell(Window) const override { return "xdg_shell"; }
    QString askedShell() const override { return "xdg_shell"; }
    QString defaultShell() const override { return "xdg_shell"; }
    QStringList entryNames(Window window) const override { return { find(window).appId }; }

    bool minimise(Window window) const override
    {
        return act(window, "minimize") && waitUntil([&] { return !isViewable(window); });
    }
    bool isViewable(Window window) const override
    {
        const MutterWindow found = find(window);
        return found.id != 0 && !found.hidden;
    }

private:
    // The game's windows, or every program's.
    QList<MutterWindow> list(bool everyProgram = false) const
    {
        QDBusInterface plugin(
            "org.tavrel.Windows", "/org/tavrel/Windows", "org.tavrel.Windows", connection());
        const QDBusReply<QString> reply = plugin.call("List");
        QList<MutterWindow> found;
        for (const QJsonValue& value : QJsonDocument::fromJson(reply.value().toUtf8()).array()) {
            const QJsonObject window = value.toObject();
            if (!everyProgram
                && (window["pid"].toInteger() != gamePid() || !window["wayland"].toBool()))
                continue;
            const QRect frame(window["x"].toInt(), window["y"].toInt(), window["width"].toInt(),
                window["height"].toInt());
            found.append({ quint64(window["id"].toInteger()), window["title"].toString(),
                window["class"].toString(), window["focused"].toBool(), window["hidden"].toBool(),
                frame - QtFrame });
        }
        return found;
    }

    MutterWindow find(Window window) const
    {
        for (const MutterWindow& candidate : list()) {
            if (candidate.id == window)
                return candidate;
        }
        return {};
    }

    bool act(Window window, const QString& what, QPoint at = {}) const
    {
        QDBusInterface plugin(
            "org.tavrel.Windows", "/org/tavrel/Windows", "org.tavrel.Windows", connection());
        const QDBusReply<bool> reply
            = plugin.call("Act", QVariant::fromValue(qulonglong(window)), what, at.x(), at.y());
        return reply.isValid() && reply.value();
    }

    QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(session.sessionBus(), "tavrel-mutter-session");
    }

    MutterSession session;
    QString gameProgram;
};

} // namespace

std::unique_ptr<ScreenDriver> mutterDriver(const QString& program, bool throughXWayland)
{
    if (throughXWayland)
        return std::make_unique<MutterXWaylandDriver>(program);
    return std::make_unique<MutterWaylandDriver>(program);
}
