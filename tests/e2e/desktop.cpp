/*
 * Runs a private X display and works it from outside, through command-line X tools. A successful
 * start() leaves an Xvfb process and, unless told otherwise, an openbox process running, and sets
 * the display name that environment() passes on to the programs started on it. The queries and the
 * user actions go through run(), which blocks until its tool ends or times out, and the queries
 * parse the text it prints. Requests to the window manager take effect some time later, so
 * activate(), minimise() and move() poll the display until the change shows. Call start() first;
 * stop(), or the destructor, ends both processes.
 */
#include "desktop.h"

#include "poll.h"

#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace {

// In milliseconds. It limits the start of both long-lived processes, the wait for the display
// number and every tool that run() starts.
constexpr int ToolTimeout = 10000;
// How long a window manager may take to announce itself on a busy machine.
constexpr int ManagerTimeout = 30000;

// A child that outlives a killed test would keep its display, or a game, running.
void dieWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Finds the first "name: number" in xwininfo's text: "Width: 640" gives 640, and a minus sign is
// kept, for a window past the left or top edge. A name that isn't there gives 0, so text from a
// failed call reads as zeros.
int field(const QByteArray& info, const char* name)
{
    const QRegularExpression line(QString("%1:\\s*(-?\\d+)").arg(QRegularExpression::escape(name)));
    const auto match = line.match(QString::fromLatin1(info));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Asks the process to end, and kills it if it is still there after three seconds. The pointer is
// null afterwards, so a second call, as when the destructor follows stop(), does nothing.
void finish(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

} // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() { stop(); }

// A failed start leaves what it has already started running, until stop() or the destructor ends
// it.
bool Desktop::start(QString& error, Manager manager)
{
    if (!runtimeDir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    // -displayfd 1: the server takes a free display and writes its number to standard output.
    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::SeparateChannels);
    server->setStandardErrorFile(QProcess::nullDevice());
    // Set here by hand, because launch() would need the display number, which only this server can
    // give.
    server->setChildProcessModifier(dieWithParent);
    server->start("Xvfb",
        { "-displayfd", "1", "-screen", "0", "1024x768x24", "-dpi", "96", "-nolisten", "tcp" });
    if (!server->waitForStarted(ToolTimeout)) {
        error = "Xvfb does not start (scripts/setup --test installs it): " + server->errorString();
        return false;
    }
    QByteArray number;
    // The output may come in pieces, so it is collected up to the newline: without one, "1" could
    // still be the beginning of "12". A server that has ended stops the wait early, which is why
    // the newline is checked again below. "99" and a newline become ":99".
    const bool announced = pollFor(ToolTimeout, [&] {
        number += server->readAllStandardOutput();
        return number.contains('\n') || server->state() == QProcess::NotRunning;
    });
    if (!announced || !number.contains('\n')) {
        error = "Xvfb gave no display number";
        return false;
    }
    display = ":" + QString::fromLatin1(number).trimmed();
    if (manager == Manager::None)
        return true;

    // A window manager that gave up at its start, as openbox now and then does on a busy
    // machine, is started once more; what it said is kept for the error.
    const QString log = runtimeDir.filePath("openbox.log");
    // Only a manager that started and then failed to take over gets the second attempt; one that
    // cannot be started at all returns at once. The new process replaces the old one, and its log
    // overwrites the earlier log.
    for (int attempt = 0; attempt < 2; ++attempt) {
        windowManager = std::make_unique<QProcess>();
        windowManager->setStandardOutputFile(QProcess::nullDevice());
        windowManager->setStandardErrorFile(log);
        launch(*windowManager, "openbox", { "--sm-disable" });
        if (!windowManager->waitForStarted(ToolTimeout)) {
            error = "openbox does not start: " + windowManager->errorString();
            return false;
        }
        // wmctrl answers once a window manager has announced itself on the display.
        const bool managed = pollFor(ManagerTimeout, [this] {
            bool ok = false;
            run("wmctrl", { "-m" }, &ok);
            return ok || windowManager->state() == QProcess::NotRunning;
        });
        // The wait also ends when openbox exits, so its state has to be checked as well.
        if (managed && windowManager->state() == QProcess::Running)
            return true;
    }
    QFile said(log);
    said.open(QIODevice::ReadOnly);
    error = "openbox did not take over the display: "
        + (windowManager->state() == QProcess::Running
                ? QString("it still runs")
                : QString("it ended with status %1").arg(windowManager->exitCode()))
        + "; it said: " + QString::fromLocal8Bit(said.readAll()).simplified();
    return false;
}

// The window manager goes first, as it is a client of the server's display.
void Desktop::stop()
{
    finish(windowManager);
    finish(server);
}

QProcessEnvironment Desktop::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The caller's own desktop, theme and Qt settings would change what the game looks like.
    for (const QString& name : env.keys()) {
        if (name.startsWith("QT_") || name.startsWith("XDG_") || name.startsWith("KDE_")
            || name.startsWith("GNOME_") || name == "DESKTOP_SESSION" || name == "WAYLAND_DISPLAY"
            || name == "XAUTHORITY")
            env.remove(name);
    }
    // These come after the loop, which would remove the names with these prefixes again.
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtimeDir.path());
    env.insert("XDG_CONFIG_HOME", runtimeDir.filePath("config"));
    env.insert("XDG_CACHE_HOME", runtimeDir.filePath("cache"));
    return env;
}

void Desktop::launch(QProcess& process, const QString& program, const QStringList& arguments) const
{
    launch(process, program, arguments, environment());
}

// Returns without waiting for the program to start. Output files and channel modes are left as the
// caller set them on the process.
void Desktop::launch(QProcess& process, const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment) const
{
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier(dieWithParent);
    process.start(program, arguments);
}

// The result is whatever the tool printed, even when it failed; ok tells the difference. It is
// false if the tool did not start, ran out of time, crashed or returned a status other than 0.
QByteArray Desktop::run(const QString& tool, const QStringList& arguments, bool* ok) const
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    launch(process, tool, arguments);
    const bool finished = process.waitForFinished(ToolTimeout);
    if (!finished)
        process.kill();
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QList<quint64> Desktop::windows(qint64 pid, const QString& title) const
{
    // xdotool matches names as case-blind patterns: the titles are compared here instead.
    QList<quint64> found;
    const QByteArray ids
        = run("xdotool", { "search", "--onlyvisible", "--pid", QString::number(pid) });
    for (const QByteArray& id : ids.split('\n')) {
        const quint64 window = id.trimmed().toULongLong();
        // The empty piece after the last newline converts to 0, which is no window.
        if (window != 0 && this->title(window) == title)
            found.append(window);
    }
    return found;
}

QString Desktop::title(quint64 window) const
{
    QString name = QString::fromUtf8(run("xdotool", { "getwindowname", QString::number(window) }));
    // Only the newline that xdotool adds is removed; other spaces belong to the title, which
    // windows() compares exactly.
    if (name.endsWith('\n'))
        name.chop(1);
    return name;
}

QRect Desktop::clientArea(quint64 window) const
{
    const QByteArray info = run("xwininfo", { "-id", QString::number(window) });
    return QRect(field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
        field(info, "Width"), field(info, "Height"));
}

// Gives 0 when xdotool names no window.
quint64 Desktop::activeWindow() const
{
    return run("xdotool", { "getactivewindow" }).trimmed().toULongLong();
}

QList<QImage> Desktop::icons(quint64 window) const
{
    // Width, height, then that many ARGB pixels, for each size in turn; xprop's own length limit
    // would cut the larger ones off.
    const QByteArray text = run("xprop",
        { "-len", "100000000", "-notype", "-id", QString::number(window), "32c", "_NET_WM_ICON" });
    const int start = text.indexOf('=');
    if (start < 0)
        return {};
    QList<quint32> numbers;
    for (const QByteArray& item : text.mid(start + 1).split(','))
        numbers.append(item.trimmed().toUInt());
    QList<QImage> found;
    // A 16 by 16 icon takes 2 + 256 numbers, so the next width is at index 258.
    for (qsizetype at = 0; at + 2 <= numbers.size();) {
        const int width = int(numbers[at]), height = int(numbers[at + 1]);
        at += 2;
        // A size that doesn't fit the numbers left discards the icons already read too. The
        // product is computed in qsizetype, since two large ints could overflow.
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > numbers.size())
            return {};
        QImage icon(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                icon.setPixel(x, y, numbers[at++]);
        }
        found.append(icon);
    }
    return found;
}

QStringList Desktop::windowClass(quint64 window) const
{
    const QByteArray text = run("xprop", { "-notype", "-id", QString::number(window), "WM_CLASS" });
    QStringList names;
    // WM_CLASS = "a", "b" gives the two names without their quotes, instance first.
    for (const QByteArray& item : text.mid(text.indexOf('=') + 1).split(','))
        names.append(QString::fromUtf8(item.trimmed()).remove('"'));
    return names;
}

bool Desktop::isViewable(quint64 window) const
{
    return run("xwininfo", { "-id", QString::number(window) }).contains("Map State: IsViewable");
}

bool Desktop::activate(quint64 window) const
{
    if (activeWindow() == window)
        return true;
    run("xdotool", { "windowactivate", QString::number(window) });
    return pollFor(3000, [&] { return activeWindow() == window; });
}

void Desktop::type(const QStringList& keys) const
{
    run("xdotool", QStringList { "key", "--delay", "15" } + keys);
}

// The whole hold runs inside one run() call, so it must stay well under ToolTimeout: a tool killed
// midway would never send the key up. 1500 milliseconds become "sleep 1.5".
void Desktop::hold(const QString& key, int milliseconds) const
{
    // xdotool holds the key itself: the time is the length of the key press, not a wait.
    run("xdotool",
        { "keydown", key, "sleep", QString::number(milliseconds / 1000.0), "keyup", key });
}

// Takes screen coordinates, so a point inside a window needs the top left of its clientArea()
// added.
void Desktop::click(QPoint onScreen) const
{
    run("xdotool",
        { "mousemove", QString::number(onScreen.x()), QString::number(onScreen.y()), "click",
            "1" });
}

// Returns once the request is sent; the window may still be open then.
void Desktop::close(quint64 window) const
{
    run("wmctrl", { "-i", "-c", QString::number(window) });
}

bool Desktop::minimise(quint64 window) const
{
    run("xdotool", { "windowminimize", QString::number(window) });
    return pollFor(3000, [&] { return !isViewable(window); });
}

bool Desktop::move(quint64 window, QPoint onScreen) const
{
    run("xdotool",
        { "windowmove", QString::number(window), QString::number(onScreen.x()),
            QString::number(onScreen.y()) });
    // The window manager may keep the frame, not the client area, at the place asked for.
    return pollFor(
        3000, [&] { return (clientArea(window).topLeft() - onScreen).manhattanLength() < 80; });
}

void Desktop::unmap(quint64 window) const
{
    run("xdotool", { "windowunmap", QString::number(window) });
}

void Desktop::map(quint64 window) const
{
    run("xdotool", { "windowmap", QString::number(window) });
}

QList<quint64> Desktop::stackingOrder() const
{
    // xwininfo lists the children from the top of the stack down.
    static const QRegularExpression child("^\\s+(0x[0-9a-f]+) ");
    // Each match goes to the front, which turns xwininfo's order round: lines for 3, 2, 1 give 1,
    // 2, 3. Openbox puts a managed window inside a frame, so the id listed for it is the frame's.
    QList<quint64> order;
    for (const QByteArray& line : run("xwininfo", { "-root", "-children" }).split('\n')) {
        const auto match = child.match(QString::fromLatin1(line));
        if (match.hasMatch())
            order.prepend(match.captured(1).toULongLong(nullptr, 16));
    }
    return order;
}

// A failed capture gives a null image. Otherwise the format is always RGB32, so pixels can be
// compared without regard to how the file was decoded.
QImage Desktop::screenshot() const
{
    bool ok = false;
    const QByteArray ppm
        = run("import", { "-silent", "-window", "root", "-depth", "8", "ppm:-" }, &ok);
    QImage image;
    if (ok)
        image.loadFromData(ppm, "PPM");
    return image.convertToFormat(QImage::Format_RGB32);
}
