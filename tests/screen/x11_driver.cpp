#include "x11_driver.h"

#include "poll.h"
#include "processes.h"
#include "x_input.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Reads one "name: number" entry of xwininfo's text, so "Width: 524" gives 524. The match minds
// case, which keeps "Width" from finding "Border width". An entry that is not there gives 0, so
// clientArea of a window that cannot be read is an empty rectangle at the origin.
int field(const QByteArray& info, const char* name)
{
    const QRegularExpression line(QString("%1:\\s*(-?\\d+)").arg(QRegularExpression::escape(name)));
    const auto match = line.match(QString::fromLatin1(info));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

X11Driver::X11Driver(const QString& program, bool withManager)
    : gameProgram(program)
    , withManager(withManager)
{
    missing = {
        { Feature::RefusedActivation,
            "openbox has no setting that refuses a window the focus it asks for" },
        { Feature::OutputScale, "an X screen has no scale of its own" },
        { Feature::DoubledWindow,
            "the X screen is smaller than the game window at twice its size" },
        { Feature::FrameLeftToProgram, "an X window's frame is the window manager's" },
    };
    if (!withManager) {
        missing.insert(Feature::Minimise, "no window manager minimises a window");
        missing.insert(Feature::Unmanaged, "this display has no window manager already");
    }
}

// Within a destructor this call reaches X11Driver's own stop even if a subclass overrides it, so a
// subclass has to end its own processes itself.
X11Driver::~X11Driver() { stop(); }

QString X11Driver::name() const { return withManager ? "x11" : "x11-unmanaged"; }

bool X11Driver::start(QString& error)
{
    if (!runtimeDir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    if (!processes::startXvfb(server, "1024x768x24", display, error))
        return false;
    if (!withManager)
        return true;

    // A window manager that gave up at its start, as openbox now and then does on a busy
    // machine, is started once more; what it said is kept for the error.
    const QString log = runtimeDir.filePath("openbox.log");
    for (int attempt = 0; attempt < 2; ++attempt) {
        windowManager = std::make_unique<QProcess>();
        windowManager->setStandardOutputFile(QProcess::nullDevice());
        windowManager->setStandardErrorFile(log);
        startProgram(*windowManager, "openbox", { "--sm-disable" }, toolEnvironment());
        if (!windowManager->waitForStarted(waits::Patience)) {
            error = "openbox does not start: " + windowManager->errorString();
            return false;
        }
        // wmctrl answers once a window manager has announced itself on the display.
        const bool managed = waitUntil([this] {
            bool ok = false;
            run("wmctrl", { "-m" }, &ok);
            return ok || windowManager->state() == QProcess::NotRunning;
        });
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

// The window manager goes first because it is a client of the server and would lose its connection
// otherwise. Its pointer is null on an unmanaged display, so finish has to accept that.
void X11Driver::stop()
{
    processes::finish(windowManager);
    processes::finish(server);
}

// The configuration and cache folders lie in the driver's temporary folder, so the user's own
// settings do not shape how openbox and the tools behave. This class leaves xauthority empty, in
// which case the variable is not set.
QProcessEnvironment X11Driver::toolEnvironment() const
{
    QProcessEnvironment env = processes::withoutCallersDesktop();
    env.insert("DISPLAY", display);
    if (!xauthority.isEmpty())
        env.insert("XAUTHORITY", xauthority);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtimeDir.path());
    env.insert("XDG_CONFIG_HOME", runtimeDir.filePath("config"));
    env.insert("XDG_CACHE_HOME", runtimeDir.filePath("cache"));
    return env;
}

QProcessEnvironment X11Driver::environment() const { return withGamePath(toolEnvironment()); }

QString X11Driver::keyTool() const { return QStandardPaths::findExecutable("xdotool"); }

void X11Driver::startProgram(QProcess& process, const QString& path, const QStringList& arguments,
    const QProcessEnvironment& environment) const
{
    // QProcess reads the environment and the modifier when it starts, so both have to be set
    // before.
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier(processes::dieWithParent);
    process.start(path, arguments);
}

QByteArray X11Driver::run(const QString& tool, const QStringList& arguments, bool* ok) const
{
    return processes::run(tool, arguments, toolEnvironment(), ok);
}

QList<ScreenDriver::Window> X11Driver::windows(const QString& title) const
{
    // xdotool matches names as case-blind patterns: the titles are compared here instead.
    QList<Window> found;
    const QByteArray ids
        = run("xdotool", { "search", "--onlyvisible", "--pid", QString::number(gamePid()) });
    for (const QByteArray& id : ids.split('\n')) {
        const Window window = id.trimmed().toULongLong();
        // xdotool walks the tree one level at a time: a window the window manager puts into its
        // frame meanwhile (mutter 44+ once its frames client has drawn one) is met twice.
        if (window != 0 && !found.contains(window) && this->title(window) == title)
            found.append(window);
    }
    return found;
}

QString X11Driver::title(Window window) const
{
    QString name = QString::fromUtf8(run("xdotool", { "getwindowname", QString::number(window) }));
    // Only the newline that xdotool adds is taken off; spaces at the end of a title stay, since
    // windows() compares titles exactly.
    if (name.endsWith('\n'))
        name.chop(1);
    return name;
}

QRect X11Driver::clientArea(Window window) const
{
    const QByteArray info = run("xwininfo", { "-id", QString::number(window) });
    return QRect(field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
        field(info, "Width"), field(info, "Height"));
}

ScreenDriver::Window X11Driver::focused() const
{
    // With no window manager nothing names the active window; the X server's input focus is
    // the window the program focused.
    const QByteArray focus = withManager ? run("xdotool", { "getactivewindow" })
                                         : run("xdotool", { "getwindowfocus", "-f" });
    // Output that is empty or not a number becomes 0, which matches no window.
    return focus.trimmed().toULongLong();
}

bool X11Driver::activate(Window window) const
{
    // The focus that follows tells whether it was taken, not xdotool's status.
    if (focused() != window)
        run("xdotool", { "windowactivate", QString::number(window) });
    return true;
}

// Keys go to inputEnvironment, which a subclass may point at another server. Clicks use
// toolEnvironment instead, because clientArea gives coordinates on that display.
void X11Driver::type(const QStringList& keys) const { x_input::type(inputEnvironment(), keys); }

void X11Driver::hold(const QString& key, int milliseconds) const
{
    x_input::hold(inputEnvironment(), key, milliseconds);
}

// A client area at (100, 80) and a point (10, 20) in it make a click at (110, 100) on the screen.
bool X11Driver::click(Window window, QPoint inClient) const
{
    // The window managers map a window where it stays, and moves wait until they are done.
    return x_input::click(toolEnvironment(), clientArea(window).topLeft() + inClient);
}

// True means that the request to close was sent, not that the window has gone; the program may
// still ask or refuse. The -i makes wmctrl take the window as a number instead of a title.
bool X11Driver::close(Window window) const
{
    bool ok = false;
    run("wmctrl", { "-i", "-c", QString::number(window) }, &ok);
    return ok;
}

bool X11Driver::putAside(Window window) const
{
    run("xdotool",
        { "windowmove", QString::number(window), QString::number(Aside.x()),
            QString::number(Aside.y()) });
    // The window manager may keep the frame, not the client area, at the place asked for.
    return waitUntil([&] { return (clientArea(window).topLeft() - Aside).manhattanLength() < 80; });
}

// Takes a full screenshot just for its size, and gives an empty rectangle if that fails.
QRect X11Driver::screen() const { return screenshot().rect(); }

QImage X11Driver::grab(const QRect& area) const { return screenshot().copy(area); }

QImage X11Driver::screenshot() const
{
    bool ok = false;
    const QByteArray ppm
        = run("import", { "-silent", "-window", "root", "-depth", "8", "ppm:-" }, &ok);
    // The image stays null when import fails, and converting a null image gives a null one, so
    // callers can test for it. The fixed format lets pixels be compared without regard to how the
    // PPM was loaded.
    QImage image;
    if (ok)
        image.loadFromData(ppm, "PPM");
    return image.convertToFormat(QImage::Format_RGB32);
}

QStringList X11Driver::entryNames(Window window) const
{
    // The window's WM_CLASS: its instance and class names.
    const QByteArray text = run("xprop", { "-notype", "-id", QString::number(window), "WM_CLASS" });
    // From WM_CLASS = "a", "B" the part after the equals sign is split at the comma and stripped
    // of quotes, which leaves a and B.
    QStringList names;
    for (const QByteArray& item : text.mid(text.indexOf('=') + 1).split(','))
        names.append(QString::fromUtf8(item.trimmed()).remove('"'));
    return names;
}

bool X11Driver::minimise(Window window) const
{
    run("xdotool", { "windowminimize", QString::number(window) });
    return waitUntil([&] { return !isViewable(window); });
}

// If xwininfo cannot read the window, its text lacks the map state and the answer is false. A
// window that has vanished therefore also ends the waits in minimise and unmap with true.
bool X11Driver::isViewable(Window window) const
{
    // Mapped, and not hidden away by the window manager as a minimised window is (which may
    // stay mapped).
    return run("xwininfo", { "-id", QString::number(window) }).contains("Map State: IsViewable")
        && !run("xprop", { "-id", QString::number(window), "_NET_WM_STATE" })
                .contains("_NET_WM_STATE_HIDDEN");
}

QList<QImage> X11Driver::icons(Window window) const
{
    // _NET_WM_ICON: width, height, then that many ARGB pixels, for each size in turn; xprop's
    // own length limit would cut the larger ones off.
    const QByteArray text = run("xprop",
        { "-len", "100000000", "-notype", "-id", QString::number(window), "32c", "_NET_WM_ICON" });
    const int start = text.indexOf('=');
    if (start < 0)
        return {};
    QList<quint32> numbers;
    for (const QByteArray& item : text.mid(start + 1).split(','))
        numbers.append(item.trimmed().toUInt());
    QList<QImage> found;
    // With the numbers 2, 1, p, q, the first two give a 2 by 1 icon, p and q fill it, and the
    // index ends at 4, where the loop stops.
    for (qsizetype at = 0; at + 2 <= numbers.size();) {
        const int width = int(numbers[at]), height = int(numbers[at + 1]);
        at += 2;
        // A size above the int range turns negative and is refused here. The product is taken as
        // qsizetype so that large sides do not overflow an int. One bad entry discards the whole
        // list, since the start of the next can no longer be found.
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

bool X11Driver::isUrgent(Window window) const
{
    // The window manager's mark, or the window's own urgency hint.
    const QByteArray text
        = run("xprop", { "-id", QString::number(window), "_NET_WM_STATE", "WM_HINTS" });
    return text.contains("_NET_WM_STATE_DEMANDS_ATTENTION")
        || text.contains("urgency hint bit is set");
}

bool X11Driver::unmap(Window window) const
{
    // Done once the server has unmapped it: the game may map it again at once, as it does its
    // message box, so no later look would find it unmapped.
    bool ok = false;
    run(TAVREL_TAKE_AWAY, { "unmap", QString::number(window) }, &ok);
    return ok;
}

// Does not wait for the window to show; a caller that needs it on the screen has to poll
// isViewable.
bool X11Driver::map(Window window) const
{
    bool ok = false;
    run("xdotool", { "windowmap", QString::number(window) }, &ok);
    return ok;
}

bool X11Driver::destroy(Window window) const
{
    bool ok = false;
    run(TAVREL_TAKE_AWAY, { "destroy", QString::number(window) }, &ok);
    return ok;
}

std::unique_ptr<ScreenDriver> X11Driver::unmanaged(QString& error) const
{
    if (!lacks(Feature::Unmanaged).isEmpty())
        return ScreenDriver::unmanaged(error);
    // The bare driver has its own server, display and temporary folder, so this one is left
    // undisturbed. If its start fails, its destructor ends whatever had already been started.
    auto bare = std::make_unique<X11Driver>(gameProgram, false);
    if (!bare->start(error))
        return nullptr;
    return bare;
}

// Returns the windows from the bottom up, since each match is put in front of those before it.
// These are the root's direct children: under a window manager that frames windows, the frames are
// listed, not the client windows inside them.
QList<ScreenDriver::Window> X11Driver::stackingOrder() const
{
    // xwininfo lists the children from the top of the stack down.
    static const QRegularExpression child("^\\s+(0x[0-9a-f]+) ");
    QList<Window> order;
    for (const QByteArray& line : run("xwininfo", { "-root", "-children" }).split('\n')) {
        const auto match = child.match(QString::fromLatin1(line));
        if (match.hasMatch())
            order.prepend(match.captured(1).toULongLong(nullptr, 16));
    }
    return order;
}

// The driver comes back not yet started; the caller has to call start and check its result.
std::unique_ptr<ScreenDriver> x11Driver(const QString& program, bool withManager)
{
    return std::make_unique<X11Driver>(program, withManager);
}
