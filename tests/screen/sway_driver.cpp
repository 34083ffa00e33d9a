#include "poll.h"
#include "processes.h"
#include "screen_driver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

// The compositor's background, as its config paints it.
constexpr QRgb Backdrop = qRgb(0x30, 0x30, 0x30);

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

QRect rectOf(const QJsonValue& value)
{
    const QJsonObject r = value.toObject();
    return { r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt() };
}

// The visible windows of that process, or of every process for none.
void collect(const QJsonObject& node, qint64 pid, QList<View>& found)
{
    if (node.contains("pid") && (pid == 0 || node["pid"].toInteger() == pid)
        && node["visible"].toBool()) {
        View view;
        view.id = node["id"].toInteger();
        view.title = node["name"].toString();
        view.shell = node["shell"].toString();
        view.appId = node["app_id"].toString();
        view.instance = node["window_properties"]["instance"].toString();
        view.focused = node["focused"].toBool();
        view.urgent = node["urgent"].toBool();
        const QRect outer = rectOf(node["rect"]);
        const QRect inner = rectOf(node["window_rect"]);
        view.client = inner.translated(outer.topLeft());
        // A frame left to the program is inside the window that sway lists.
        if (node["border"].toString() == "csd")
            view.client -= ScreenDriver::QtFrame;
        found.append(view);
    }
    for (const char* children : { "nodes", "floating_nodes" }) {
        for (const QJsonValue& child : node[children].toArray())
            collect(child.toObject(), pid, found);
    }
}

QString firstEntry(const QString& folder, const QString& pattern)
{
    const QStringList entries = QDir(folder).entryList({ pattern }, QDir::System | QDir::Files);
    for (const QString& entry : entries) {
        if (!entry.endsWith(".lock"))
            return QDir(folder).filePath(entry);
    }
    return {};
}

// A key as the X tools name it ("8", "alt+n", "super+6"): wtype's name of its modifier, if any
// ("alt", "ctrl", "shift", "logo"), and the key's own name.
std::pair<QString, QString> split(const QString& key)
{
    const int plus = key.lastIndexOf('+');
    if (plus <= 0)
        return { {}, key };
    const QString modifier = key.left(plus);
    return { modifier == "super" ? QString("logo") : modifier, key.mid(plus + 1) };
}

// The modifier, if any, held down around wtype's arguments for the key itself.
QStringList around(const QString& modifier, const QStringList& keyArguments)
{
    if (modifier.isEmpty())
        return keyArguments;
    return QStringList { "-M", modifier } + keyArguments + QStringList { "-m", modifier };
}

// The game on a private sway session on a headless output, run as an unprivileged user (sway
// refuses root): a native Wayland client, or an X client of XWayland. Typed into with wtype,
// clicked through the pointer tool, seen with grim, its windows and focus read from sway's tree.
class SwayDriver final : public ScreenDriver {
public:
    SwayDriver(const QString& program, bool throughXWayland)
        : gameProgram(program)
        , throughXWayland(throughXWayland)
    {
        missing = {
            { Feature::Minimise, "sway has no minimised windows" },
            { Feature::Icons, "sway gives no window's icons" },
            { Feature::Unmanaged, "a Wayland compositor is its own window manager" },
            { Feature::BoxShownBehind, "sway focuses every window as it maps" },
        };
        if (throughXWayland)
            missing.insert(Feature::FrameLeftToProgram, "an X window's frame is sway's");
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        if (!throughXWayland)
            missing.insert(Feature::Attention, "Qt 6.4 asks a Wayland compositor for no attention");
#endif
        // Whatever the program asks of an X window's focus.
        if (throughXWayland)
            missing.insert(Feature::ForeignWindow, "sway focuses every X window as it maps");
        missing.insert(Feature::TakeAway,
            throughXWayland
                ? QString("sway names the windows by ids of its own, which no X tool knows")
                : QString("Wayland lets no client take away another's window"));
    }
    ~SwayDriver() override { stop(); }

    QString name() const override { return throughXWayland ? "xwayland" : "wayland"; }
    bool start(QString& error) override;
    void stop() override
    {
        // The input devices first: they are clients of the compositor.
        processes::finish(pointer);
        processes::finish(keyboard);
        processes::finish(compositor);
    }

    void reset() override
    {
        command("output * scale 1");
        command("focus_on_window_activation focus");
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
        QProcessEnvironment env = withGamePath(sessionEnvironment());
        env.insert("QT_QPA_PLATFORM", throughXWayland ? "xcb" : "wayland");
        return env;
    }
    QString program() const override { return binary; }
    QString keyTool() const override { return QStandardPaths::findExecutable("wtype"); }

    void startProgram(QProcess& process, const QString& path, const QStringList& arguments,
        const QProcessEnvironment& environment) const override
    {
        const uid_t user = uid;
        const gid_t group = gid;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(runtimeDir);
        process.setChildProcessModifier([user, group] {
            if (::getuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
                ::_exit(127);
            // Set after the change of user, which clears it.
            processes::dieWithParent();
        });
        process.start(path, arguments);
    }

    QList<Window> windows(const QString& title) const override
    {
        QList<Window> found;
        for (const View& view : views()) {
            if (view.title == title)
                found.append(Window(view.id));
        }
        return found;
    }

    QString title(Window window) const override { return view(window).title; }
    QRect clientArea(Window window) const override { return view(window).client; }

    Window focused() const override
    {
        for (const View& view : views(0)) {
            if (view.focused)
                return Window(view.id);
        }
        return 0;
    }

    bool activate(Window window) const override { return command("focus", qint64(window)); }

    void type(const QStringList& keys) const override
    {
        // A new virtual keyboard's keymap has to reach the client before its first key, or Qt
        // drops that key: wtype waits a moment before typing.
        QStringList arguments { "-s", "100" };
        for (const QString& key : keys) {
            const auto [modifier, name] = split(key);
            arguments << around(modifier, { "-k", name });
        }
        run("wtype", arguments);
    }

    void hold(const QString& key, int milliseconds) const override
    {
        const auto [modifier, name] = split(key);
        run("wtype",
            QStringList { "-s", "100" }
                + around(
                    modifier, { "-P", name, "-s", QString::number(milliseconds), "-p", name }));
    }

    bool click(Window window, QPoint inClient) const override
    {
        // A window that has just opened may still be moving into the place the compositor gives
        // it (its frame comes a moment later): click where it has settled, as the screen shows it.
        QRect before, now;
        const bool settled = waitUntil([&] {
            before = now;
            now = clientArea(window);
            if (now.isEmpty() || now != before)
                return false;
            const QRgb seen = grab(now).pixel(inClient);
            return qRgb(qRed(seen), qGreen(seen), qBlue(seen)) != Backdrop;
        });
        return settled && clickAt(now.topLeft() + inClient);
    }

    bool close(Window window) const override { return command("kill", qint64(window)); }
    // The compositor's config opens the dialogs beside the game window, as they map.
    bool putAside(Window) const override { return true; }

    QRect screen() const override
    {
        // The outputs' layout: where windows can be, in the compositor's units.
        QRect layout;
        for (const QJsonValue& output :
            QJsonDocument::fromJson(run("swaymsg", { "-r", "-t", "get_outputs" })).array())
            layout |= rectOf(output["rect"]);
        return layout;
    }

    QImage grab(const QRect& area) const override
    {
        const QString geometry = QString("%1,%2 %3x%4")
                                     .arg(area.x())
                                     .arg(area.y())
                                     .arg(area.width())
                                     .arg(area.height());
        QImage shot = QImage::fromData(run("grim", { "-g", geometry, "-t", "ppm", "-" }), "PPM");
        return shot.convertToFormat(QImage::Format_RGB32);
    }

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

    bool refuseActivation() const override { return command("focus_on_window_activation urgent"); }
    bool isUrgent(Window window) const override { return view(window).urgent; }
    bool setOutputScale(int scale) const override
    {
        return command(QString("output * scale %1").arg(scale));
    }
    bool leaveFrameToProgram(Window window) const override
    {
        return command("border csd", qint64(window));
    }

protected:
    QString anotherProgram() const override { return other; }

private:
    bool startInputDevices(QString& error);

    static bool copyProgram(const QString& from, const QString& to)
    {
        return QFile::copy(from, to)
            && QFile::setPermissions(to,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                    | QFile::ExeOther);
    }

    // What a client of the session has, as a Wayland desktop with XWayland offers it.
    QProcessEnvironment sessionEnvironment() const
    {
        QProcessEnvironment env = processes::withoutCallersDesktop();
        env.insert("HOME", runtimeDir);
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("XDG_CONFIG_HOME", QDir(runtimeDir).filePath("config"));
        env.insert("XDG_CACHE_HOME", QDir(runtimeDir).filePath("cache"));
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("WAYLAND_DISPLAY", waylandDisplay);
        env.insert("DISPLAY", xDisplay);
        return env;
    }

    QProcessEnvironment toolEnvironment() const
    {
        QProcessEnvironment env = sessionEnvironment();
        env.insert("SWAYSOCK", ipcSocket);
        return env;
    }

    QByteArray run(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const
    {
        return processes::run(tool, arguments, toolEnvironment(), ok);
    }

    // Sends a sway command, optionally for one window; true when sway carried it out.
    bool command(const QString& text, qint64 view = 0) const
    {
        const QString criteria = view ? QString("[con_id=%1] ").arg(view) : QString();
        bool ok = false;
        const QJsonArray replies
            = QJsonDocument::fromJson(run("swaymsg", { "-r", criteria + text }, &ok)).array();
        for (const QJsonValue& reply : replies)
            ok = ok && reply["success"].toBool();
        return ok;
    }

    QList<View> views() const { return views(gamePid()); }
    QList<View> views(qint64 pid) const
    {
        QList<View> found;
        collect(QJsonDocument::fromJson(run("swaymsg", { "-r", "-t", "get_tree" })).object(), pid,
            found);
        return found;
    }

    // The window as the compositor lists it now; nothing if it is gone.
    View view(Window window) const
    {
        for (const View& candidate : views()) {
            if (Window(candidate.id) == window)
                return candidate;
        }
        return {};
    }

    // A left click at that place of the layout; true when the compositor has taken it.
    bool clickAt(QPoint onScreen) const
    {
        // The pointer's places are fractions of the layout, which the outputs' scale changes.
        const QRect layout = screen();
        if (!pointer || layout.isEmpty())
            return false;
        pointer->write(QString("click %1 %2 %3 %4\n")
                           .arg(onScreen.x())
                           .arg(onScreen.y())
                           .arg(layout.width())
                           .arg(layout.height())
                           .toLatin1());
        QByteArray said;
        waitUntil([&] {
            said += pointer->readAllStandardOutput();
            return said.contains('\n') || pointer->state() == QProcess::NotRunning;
        });
        return said == "ok\n";
    }

    QString log() const
    {
        QFile file(base.filePath("sway.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                              : QString();
    }

    QString gameProgram;
    bool throughXWayland;
    QTemporaryDir base;
    QString runtimeDir, binary, other, waylandDisplay, ipcSocket, xDisplay;
    uid_t uid = 0;
    gid_t gid = 0;
    std::unique_ptr<QProcess> compositor;
    std::unique_ptr<QProcess> keyboard;
    std::unique_ptr<QProcess> pointer;
};

bool SwayDriver::start(QString& error)
{
    if (!base.isValid()) {
        error = "no temporary folder";
        return false;
    }
    uid = ::getuid();
    gid = ::getgid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            error = "sway will not run as root, and there is no user \"nobody\" to run it";
            return false;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    // The session's user passes through the base folder to its own runtime folder and to the
    // copy of the program; the build tree may lie where it cannot reach (under /root, say).
    QFile::setPermissions(base.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    runtimeDir = base.filePath("run");
    binary = base.filePath("tavrel");
    other = base.filePath("another_program");
    if (!QDir().mkdir(runtimeDir) || ::chown(qPrintable(runtimeDir), uid, gid) != 0
        || !QFile::setPermissions(
            runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !copyProgram(gameProgram, binary)
        || !copyProgram(ScreenDriver::anotherProgram(), other)) {
        error = "cannot prepare the session's folder in " + base.path();
        return false;
    }
    const QString configCopy = base.filePath("sway.conf");
    if (!QFile::copy(TAVREL_SWAY_CONFIG, configCopy)) {
        error = "cannot copy the compositor's config " TAVREL_SWAY_CONFIG;
        return false;
    }
    QFile::setPermissions(configCopy, QFile::ReadOwner | QFile::ReadOther);

    QProcessEnvironment env = processes::withoutCallersDesktop();
    env.insert("HOME", runtimeDir);
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    env.insert("WLR_RENDERER", "pixman");
    compositor = std::make_unique<QProcess>();
    compositor->setStandardOutputFile(base.filePath("sway.log"));
    compositor->setStandardErrorFile(base.filePath("sway.log"), QIODevice::Append);
    startProgram(*compositor, "sway", { "-c", configCopy }, env);
    if (!compositor->waitForStarted(waits::Patience)) {
        error = "sway does not start (scripts/setup --test installs it): "
            + compositor->errorString();
        return false;
    }
    // Ready when its sockets are there, its IPC answers and XWayland's display is known.
    const bool ready = waitUntil([this] {
        if (compositor->state() == QProcess::NotRunning)
            return true;
        waylandDisplay = QDir(runtimeDir).relativeFilePath(firstEntry(runtimeDir, "wayland-*"));
        ipcSocket = firstEntry(runtimeDir, "sway-ipc.*.sock");
        QFile display(QDir(runtimeDir).filePath("display"));
        if (waylandDisplay.isEmpty() || ipcSocket.isEmpty() || !display.open(QIODevice::ReadOnly))
            return false;
        xDisplay = QString::fromLocal8Bit(display.readAll()).trimmed();
        bool ok = false;
        run("swaymsg", { "-t", "get_version" }, &ok);
        return ok;
    });
    if (!ready || compositor->state() == QProcess::NotRunning) {
        error = "sway did not come up: " + log();
        return false;
    }
    return startInputDevices(error);
}

bool SwayDriver::startInputDevices(QString& error)
{
    // A keyboard that stays plugged in: each wtype run adds a keyboard of its own and takes it
    // away again, and a seat without any keyboard has no keyboard focus, so the game would see
    // its windows lose the focus between keys, which no desktop does. This one does nothing but
    // wait, for a day.
    keyboard = std::make_unique<QProcess>();
    keyboard->setProcessEnvironment(toolEnvironment());
    keyboard->setChildProcessModifier(processes::dieWithParent);
    keyboard->start("wtype", { "-s", "86400000" });
    if (!keyboard->waitForStarted(waits::Patience)) {
        error = "wtype does not start: " + keyboard->errorString();
        return false;
    }
    // The session's mouse: the seat of a headless compositor has none.
    pointer = std::make_unique<QProcess>();
    pointer->setProcessEnvironment(toolEnvironment());
    pointer->setChildProcessModifier(processes::dieWithParent);
    pointer->start(TAVREL_POINTER, QStringList {});
    QByteArray said;
    waitUntil([&] {
        said += pointer->readAllStandardOutput();
        return said.contains('\n') || pointer->state() == QProcess::NotRunning;
    });
    if (said != "ready\n") {
        error = "the pointer tool did not start: " + QString::fromLocal8Bit(said)
            + QString::fromLocal8Bit(pointer->readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<ScreenDriver> swayDriver(const QString& program, bool throughXWayland)
{
    return std::make_unique<SwayDriver>(program, throughXWayland);
}
