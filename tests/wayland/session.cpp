#include "session.h"

#include "poll.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int ToolTimeout = 10000;

QRect rectOf(const QJsonValue& value)
{
    const QJsonObject r = value.toObject();
    return { r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt() };
}

void collect(const QJsonObject& node, qint64 pid, QList<View>& found)
{
    if (node["pid"].toInteger() == pid && node["visible"].toBool()) {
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

} // namespace

Session::Session() = default;

Session::~Session() { stop(); }

bool Session::start(
    const QString& config, const QString& program, const QString& pointerTool, QString& error)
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
    if (!QDir().mkdir(runtimeDir) || ::chown(qPrintable(runtimeDir), uid, gid) != 0
        || !QFile::setPermissions(
            runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !QFile::copy(program, binary)
        || !QFile::setPermissions(binary,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther)) {
        error = "cannot prepare the session's folder in " + base.path();
        return false;
    }
    const QString configCopy = base.filePath("sway.conf");
    if (!QFile::copy(config, configCopy)) {
        error = "cannot copy the compositor's config " + config;
        return false;
    }
    QFile::setPermissions(configCopy, QFile::ReadOwner | QFile::ReadOther);

    QProcessEnvironment env = environment({});
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    env.insert("WLR_RENDERER", "pixman");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");
    compositor = std::make_unique<QProcess>();
    compositor->setStandardOutputFile(base.filePath("sway.log"));
    compositor->setStandardErrorFile(base.filePath("sway.log"), QIODevice::Append);
    launch(*compositor, env, "sway", { "-c", configCopy });
    if (!compositor->waitForStarted(ToolTimeout)) {
        error = "sway does not start (scripts/setup --test installs it): "
            + compositor->errorString();
        return false;
    }
    // Ready when its sockets are there, its IPC answers and XWayland's display is known.
    const bool ready = pollFor(ToolTimeout, [this] {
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
    return startInputDevices(pointerTool, error);
}

bool Session::startInputDevices(const QString& tool, QString& error)
{
    // A keyboard that stays plugged in: each wtype run adds a keyboard of its own and takes it
    // away again, and a seat without any keyboard has no keyboard focus, so the game would see
    // its windows lose the focus between keys, which no desktop does. This one does nothing but
    // wait, for a day.
    keyboard = std::make_unique<QProcess>();
    keyboard->setProcessEnvironment(toolEnvironment());
    keyboard->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    keyboard->start("wtype", { "-s", "86400000" });
    if (!keyboard->waitForStarted(ToolTimeout)) {
        error = "wtype does not start: " + keyboard->errorString();
        return false;
    }
    pointer = std::make_unique<QProcess>();
    pointer->setProcessEnvironment(toolEnvironment());
    pointer->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    pointer->start(tool, QStringList {});
    QByteArray said;
    pollFor(ToolTimeout, [&] {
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

void Session::stop()
{
    // The input devices first: they are clients of the compositor.
    for (auto* process : { &pointer, &keyboard, &compositor }) {
        if (!*process)
            continue;
        if ((*process)->state() != QProcess::NotRunning) {
            (*process)->terminate();
            if (!(*process)->waitForFinished(3000)) {
                (*process)->kill();
                (*process)->waitForFinished(3000);
            }
        }
        process->reset();
    }
}

QString Session::program() const { return binary; }

QString Session::log() const
{
    QFile file(base.filePath("sway.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                          : QString();
}

QProcessEnvironment Session::environment(const QString& platform) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The caller's own desktop, theme and Qt settings would change what the game looks like.
    for (const QString& name : env.keys()) {
        if (name.startsWith("QT_") || name.startsWith("XDG_") || name.startsWith("KDE_")
            || name.startsWith("GNOME_") || name.startsWith("WLR_") || name == "DESKTOP_SESSION"
            || name == "XAUTHORITY" || name == "SWAYSOCK")
            env.remove(name);
    }
    env.insert("HOME", runtimeDir);
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    env.insert("XDG_CONFIG_HOME", QDir(runtimeDir).filePath("config"));
    env.insert("XDG_CACHE_HOME", QDir(runtimeDir).filePath("cache"));
    env.insert("XDG_SESSION_TYPE", "wayland");
    // Both displays, as a Wayland desktop with XWayland offers them.
    env.insert("WAYLAND_DISPLAY", waylandDisplay);
    env.insert("DISPLAY", xDisplay);
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    return env;
}

void Session::launch(QProcess& process, const QProcessEnvironment& env, const QString& program,
    const QStringList& arguments) const
{
    const uid_t user = uid;
    const gid_t group = gid;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(runtimeDir);
    process.setChildProcessModifier([user, group] {
        if (::getuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
            ::_exit(127);
        // Set after the change of user, which clears it: a child outliving a killed test would
        // keep its compositor, or a game, running.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process.start(program, arguments);
}

QProcessEnvironment Session::toolEnvironment() const
{
    QProcessEnvironment env = environment({});
    env.insert("SWAYSOCK", ipcSocket);
    return env;
}

QByteArray Session::run(const QString& tool, const QStringList& arguments, bool* ok) const
{
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(ToolTimeout);
    if (!finished)
        process.kill();
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QList<View> Session::views(qint64 pid) const
{
    QList<View> found;
    collect(
        QJsonDocument::fromJson(run("swaymsg", { "-r", "-t", "get_tree" })).object(), pid, found);
    return found;
}

bool Session::command(const QString& text, qint64 view) const
{
    const QString criteria = view ? QString("[con_id=%1] ").arg(view) : QString();
    bool ok = false;
    const QJsonArray replies
        = QJsonDocument::fromJson(run("swaymsg", { "-r", criteria + text }, &ok)).array();
    for (const QJsonValue& reply : replies)
        ok = ok && reply["success"].toBool();
    return ok;
}

namespace {

// A key as the X tools name it ("8", "alt+n", "super+6"): wtype's name of its modifier, if any,
// and the key's own name.
std::pair<QString, QString> split(const QString& key)
{
    const int plus = key.lastIndexOf('+');
    if (plus <= 0)
        return { {}, key };
    // wtype's modifier names: "alt", "ctrl", "shift", "logo".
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

} // namespace

void Session::type(const QStringList& keys) const
{
    // A new virtual keyboard's keymap has to reach the client before its first key, or Qt drops
    // that key: wtype waits a moment before typing.
    QStringList arguments { "-s", "100" };
    for (const QString& key : keys) {
        const auto [modifier, name] = split(key);
        arguments << around(modifier, { "-k", name });
    }
    run("wtype", arguments);
}

void Session::hold(const QString& key, int milliseconds) const
{
    const auto [modifier, name] = split(key);
    run("wtype",
        QStringList { "-s", "100" }
            + around(modifier, { "-P", name, "-s", QString::number(milliseconds), "-p", name }));
}

bool Session::click(QPoint onScreen) const
{
    // The pointer's places are fractions of the layout, which the outputs' scale changes.
    const QRect layout = this->layout();
    if (!pointer || layout.isEmpty())
        return false;
    pointer->write(QString("click %1 %2 %3 %4\n")
                       .arg(onScreen.x())
                       .arg(onScreen.y())
                       .arg(layout.width())
                       .arg(layout.height())
                       .toLatin1());
    QByteArray said;
    pollFor(ToolTimeout, [&] {
        said += pointer->readAllStandardOutput();
        return said.contains('\n') || pointer->state() == QProcess::NotRunning;
    });
    return said == "ok\n";
}

QRect Session::layout() const
{
    QRect layout;
    for (const QJsonValue& output :
        QJsonDocument::fromJson(run("swaymsg", { "-r", "-t", "get_outputs" })).array())
        layout |= rectOf(output["rect"]);
    return layout;
}

QImage Session::screenshot(const QRect& area) const
{
    const QString geometry
        = QString("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    QImage shot = QImage::fromData(run("grim", { "-g", geometry, "-t", "ppm", "-" }), "PPM");
    return shot.convertToFormat(QImage::Format_RGB32);
}
