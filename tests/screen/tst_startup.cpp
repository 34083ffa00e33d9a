#include "checked.h"
#include "poll.h"
#include "processes.h"
#include "screen_driver.h"

#include <QFile>
#include <QLocalServer>
#include <QMap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

// What the start meets differently on each Qt release.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// Qt 6.8 leaves a screen at 1 for a QT_SCREEN_SCALE_FACTORS factor below 1, and no longer warns
// of a missing XDG_RUNTIME_DIR.
constexpr double SmallestScreenFactor = 1;
constexpr bool WarnsOfNoRuntimeFolder = false;
#else
constexpr double SmallestScreenFactor = 0.1;
constexpr bool WarnsOfNoRuntimeFolder = true;
#endif

struct Run {
    int status = 0; // as waitpid gives it
    bool hung = false; // still running when the time was up, and killed
    QByteArray errors;
    QByteArray output;
};

// What a start is given beyond its environment.
struct Surroundings {
    int closedStream = -1; // a standard stream it starts without
    rlim_t addressSpace = RLIM_INFINITY; // bytes (`ulimit -v` counts KiB)
    QStringList arguments;
};

// Runs the program to its end in a folder of its own, with cores allowed: a crash would leave
// one, and waitpid says whether it did.
Run runToEnd(const QProcessEnvironment& environment, const QTemporaryDir& folder,
    const Surroundings& surroundings)
{
    std::vector<QByteArray> entries;
    for (const QString& name : environment.keys())
        entries.push_back((name + '=' + environment.value(name)).toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray errorsPath = QFile::encodeName(folder.filePath("stderr"));
    const QByteArray outputPath = QFile::encodeName(folder.filePath("stdout"));
    const QByteArray folderPath = QFile::encodeName(folder.path());
    char program[] = TAVREL_PROGRAM;
    std::vector<QByteArray> arguments;
    for (const QString& argument : surroundings.arguments)
        arguments.push_back(argument.toLocal8Bit());
    std::vector<char*> argv { program };
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit cores { RLIM_INFINITY, RLIM_INFINITY };
        setrlimit(RLIMIT_CORE, &cores);
        const rlimit space { surroundings.addressSpace, surroundings.addressSpace };
        setrlimit(RLIMIT_AS, &space);
        const int errors = open(errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int output = open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || output < 0 || dup2(errors, STDERR_FILENO) < 0
            || dup2(output, STDOUT_FILENO) < 0 || chdir(folderPath.constData()) != 0)
            _exit(125);
        close(errors);
        close(output);
        if (surroundings.closedStream >= 0)
            close(surroundings.closedStream);
        execve(program, argv.data(), envp.data());
        _exit(126);
    }
    Run run;
    if (child < 0)
        return { -1, false, "fork failed" };
    const bool ended = waitUntil([&] { return waitpid(child, &run.status, WNOHANG) != 0; });
    if (!ended) {
        run.hung = true;
        kill(child, SIGKILL);
        waitpid(child, &run.status, 0);
    }
    QFile errors(folder.filePath("stderr"));
    if (errors.open(QIODevice::ReadOnly))
        run.errors = errors.readAll();
    QFile output(folder.filePath("stdout"));
    if (output.open(QIODevice::ReadOnly))
        run.output = output.readAll();
    return run;
}

QString describe(const Run& run)
{
    if (run.hung)
        return "it still ran when the time was up";
    if (WIFSIGNALED(run.status))
        return QString("killed by signal %1%2")
            .arg(WTERMSIG(run.status))
            .arg(WCOREDUMP(run.status) ? ", core dumped" : "");
    return QString("status %1").arg(WEXITSTATUS(run.status));
}

QString literally(const QString& line)
{
    return QRegularExpression::anchoredPattern(QRegularExpression::escape(line));
}

// Starts the game with that command and waits for its game window to show: 0 if it never does.
// `said` is what it said on standard error meanwhile.
quint64 showGame(ScreenDriver& desktop, QProcess& game, const QStringList& arguments,
    const QProcessEnvironment& environment, QString& said)
{
    QString error;
    QList<ScreenDriver::Window> windows;
    if (desktop.launch(game, arguments, environment, error))
        waitUntil([&] {
            windows = desktop.windows("game");
            return !windows.isEmpty() || game.state() == QProcess::NotRunning;
        });
    said = QString::fromLocal8Bit(game.readAllStandardError());
    return windows.size() == 1 ? windows.front() : 0;
}

// Something is drawn in the area: a window left unpainted shows one colour.
bool drawn(const QImage& area)
{
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixel(x, y) != area.pixel(0, 0))
                return true;
    return false;
}

QByteArray noWindow(const QProcess& game, const QString& said)
{
    return QString("no game window; %1, it said: %2")
        .arg(game.state() == QProcess::Running ? "it runs" : "it ended", said)
        .toLocal8Bit();
}

void end(QProcess& game)
{
    game.kill();
    game.waitForFinished(waits::Patience);
}

// The inodes of the TCP sockets listening on this machine, from /proc/net/tcp and tcp6; `read`
// says whether both could be read.
QSet<QString> listeningSockets(bool& read)
{
    constexpr auto Listen = "0A";
    QSet<QString> inodes;
    read = true;
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly)) {
            read = false;
            continue;
        }
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QStringList fields
                = QString::fromLatin1(file.readLine()).split(' ', Qt::SkipEmptyParts);
            if (fields.size() > 9 && fields[3] == Listen)
                inodes.insert(fields[9]);
        }
    }
    return inodes;
}

// The inodes of the sockets a process holds.
QSet<QString> socketsOf(qint64 pid)
{
    static const QRegularExpression socket("^socket:\\[(\\d+)\\]$");
    QSet<QString> inodes;
    std::error_code error;
    for (const auto& fd :
        std::filesystem::directory_iterator(QString("/proc/%1/fd").arg(pid).toStdString(), error)) {
        const auto match = socket.match(
            QString::fromStdString(std::filesystem::read_symlink(fd.path(), error).string()));
        if (match.hasMatch())
            inodes.insert(match.captured(1));
    }
    return inodes;
}

} // namespace

Q_DECLARE_METATYPE(Surroundings)

// How the program starts where it cannot, or where its surroundings ask for what cannot work: it
// plays, or says why in one line and ends with status 1; never a signal, a hang or a silent
// process.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void answersItsArguments_data();
    void answersItsArguments();
    void endsWithOneLine_data();
    void endsWithOneLine();
    void playsWithoutAStream_data();
    void playsWithoutAStream();
    void playsAtDepth_data();
    void playsAtDepth();
    void scaleFactors_data();
    void scaleFactors();
    void scaleFactorsMultiplied_data();
    void scaleFactorsMultiplied();
    void displayThatNeverAnswers_data();
    void displayThatNeverAnswers();
    void opensNoPort_data();
    void opensNoPort();

private:
    // Plays on an X server of its own with the variables set, in a game window of that client
    // area; `said` is all the game said.
    void playScaled(const QMap<QString, QString>& variables, QSize client, QString& said);
};

void TestStartup::answersItsArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onDisplay"); // an X server to start on; none set otherwise
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output"); // what standard output holds, each a pattern
    QTest::addColumn<QString>("named"); // what the one line on standard error names, if any

    // The answers come before any display is opened: with none set, a start would fail.
    QTest::newRow("--help, with no display")
        << QStringList { "--help" } << false << 0
        << QStringList { "^Usage: tavrel ", "\\n  5 +fire\\n",
               "\\n  Escape +ask whether to quit\\n", "man 6 tavrel" }
        << QString();
    QTest::newRow("--version, with no display")
        << QStringList { "--version" } << false << 0
        << QStringList { literally("tavrel " TAVREL_VERSION "\n") } << QString();
    // On a display, where the game would show if it ignored them: it ends at once instead.
    QTest::newRow("an unknown option")
        << QStringList { "--fullscreen" } << true << 2 << QStringList { "^$" } << "--fullscreen";
    QTest::newRow("Qt's own option, which Qt is not given") << QStringList { "-platform",
        "offscreen" } << true << 2 << QStringList { "^$" } << "-platform";
    QTest::newRow("--help beside an unknown one")
        << QStringList { "--help", "extra" } << true << 2 << QStringList { "^$" } << "extra";
}

void TestStartup::answersItsArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onDisplay);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    QFETCH(QString, named);

    std::unique_ptr<QProcess> server;
    QString display, error;
    if (onDisplay)
        QVERIFY2(processes::startXvfb(server, "800x600x24", display, error), qPrintable(error));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    if (onDisplay)
        environment.insert("DISPLAY", display);

    const Run run = runToEnd(environment, folder, Surroundings { .arguments = arguments });
    QVERIFY2(!run.hung && WIFEXITED(run.status) && WEXITSTATUS(run.status) == status,
        qPrintable(describe(run) + "; it said: " + run.errors));
    const QString printed = QString::fromLocal8Bit(run.output);
    for (const QString& pattern : output)
        QVERIFY2(QRegularExpression(pattern).match(printed).hasMatch(),
            qPrintable(QString("standard output has no %1: %2").arg(pattern, printed)));
    if (named.isEmpty()) {
        QVERIFY2(run.errors.isEmpty(), run.errors.constData());
    } else {
        QVERIFY2(run.errors.count('\n') == 1 && run.errors.endsWith('\n'),
            qPrintable("not one line: " + run.errors));
        QVERIFY2(
            run.errors.contains("'" + named.toLocal8Bit() + "'") && run.errors.contains("--help"),
            qPrintable("the line names neither '" + named + "' nor --help: " + run.errors));
    }
}

void TestStartup::endsWithOneLine_data()
{
    // NAME=value, on an environment of nothing but PATH and a runtime folder; a variable with
    // no "=" is left out.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<int>("depth"); // of an X server to start on, if not 0
    QTest::addColumn<Surroundings>("surroundings");
    QTest::addColumn<QString>("line"); // a pattern for the whole line

    const Surroundings usual;
    const QString display = "tavrel: cannot open a display: ";
    QTest::newRow("no display at all")
        << QStringList {} << 0 << usual << literally(display + "xcb: could not connect to display");
    QTest::newRow("DISPLAY pointing nowhere")
        << QStringList { "DISPLAY=:4711" } << 0 << usual
        << literally(display + "xcb: could not connect to display :4711");
    QTest::newRow("a dead WAYLAND_DISPLAY")
        << QStringList { "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=tavrel-nowhere" } << 0 << usual
        << literally(display + "wayland: Failed to create wl_display (No such file or directory)");
    QTest::newRow("Wayland, then X, both dead")
        << QStringList { "QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=tavrel-nowhere",
               "DISPLAY=:4711" }
        << 0 << usual
        << literally(display
               + "wayland: Failed to create wl_display (No such file or directory); "
                 "xcb: could not connect to display :4711");
    QTest::newRow("a Wayland session whose compositor is gone")
        << QStringList { "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=tavrel-nowhere",
               "DISPLAY=:4711" }
        << 0 << usual
        << literally(display
               + "wayland: Failed to create wl_display (No such file or directory); "
                 "xcb: could not connect to display :4711");
    QTest::newRow("a platform Qt does not have, then X")
        << QStringList { "QT_QPA_PLATFORM=nonsense;xcb", "DISPLAY=:4711" } << 0 << usual
        << literally(
               display + "nonsense: no such platform; xcb: could not connect to display :4711");
    QTest::newRow("X asked for twice")
        << QStringList { "QT_QPA_PLATFORM=xcb;xcb", "DISPLAY=:4711" } << 0 << usual
        << literally(display + "xcb: could not connect to display :4711");
    QTest::newRow("a bad rounding policy and a bad display")
        << QStringList { "QT_SCALE_FACTOR_ROUNDING_POLICY=bogus", "DISPLAY=:4711" } << 0 << usual
        << literally(display + "xcb: could not connect to display :4711");
    QTest::newRow("an unusable scale factor and a bad display")
        << QStringList { "QT_SCALE_FACTOR=0", "DISPLAY=:4711" } << 0 << usual
        << literally(display + "xcb: could not connect to display :4711");
    QTest::newRow("no standard output")
        << QStringList { "DISPLAY=:4711" } << 0 << Surroundings { STDOUT_FILENO }
        << literally(display + "xcb: could not connect to display :4711");
    QTest::newRow("no standard input")
        << QStringList { "DISPLAY=:4711" } << 0 << Surroundings { STDIN_FILENO }
        << literally(display + "xcb: could not connect to display :4711");
    // The machines that have these devices would show the game on them.
    if (!QFile::exists("/dev/fb0"))
        QTest::newRow("the framebuffer, where there is none")
            << QStringList { "QT_QPA_PLATFORM=linuxfb" } << 0 << usual
            << literally(display + "linuxfb: no screen");
    if (!QFile::exists("/dev/dri"))
        QTest::newRow("EGL on a graphics device, where there is none, with no runtime folder")
            << QStringList { "QT_QPA_PLATFORM=eglfs", "XDG_RUNTIME_DIR" } << 0 << usual
            << literally(display + "eglfs: Could not find DRM device!");
    QTest::newRow("256 colours") << QStringList {} << 8 << usual
                                 << literally("tavrel: cannot draw on this display: its 8 bits a "
                                              "pixel are too few, 15 at least");
    // Enough for the program to load and connect, not for the threads Qt starts.
    QTest::newRow("ulimit -v 100000")
        << QStringList {} << 24 << Surroundings { -1, 100000 * 1024 }
        << QString("^tavrel: cannot start: (QThread::start: Thread creation error \\(.+\\)|out "
                   "of memory)$");
    // A platform that serves the screen to the network, or shows none: refused before it starts.
    QTest::newRow("vnc") << QStringList { "QT_QPA_PLATFORM=vnc" } << 0 << usual
                         << literally("tavrel: will not start on the platform vnc: it serves the "
                                      "game's screen to the network, to anyone who reaches it");
    QTest::newRow("vnc after X, with its options")
        << QStringList { "QT_QPA_PLATFORM=xcb;VNC:size=800x600" } << 24 << usual
        << literally("tavrel: will not start on the platform vnc: it serves the game's screen "
                     "to the network, to anyone who reaches it");
    QTest::newRow("vkkhrdisplay") << QStringList { "QT_QPA_PLATFORM=vkkhrdisplay" } << 0 << usual
                                  << literally("tavrel: will not start on the platform "
                                               "vkkhrdisplay: it shows no window on a desktop, "
                                               "and the game would run on unseen");
}

void TestStartup::endsWithOneLine()
{
    QFETCH(QStringList, variables);
    QFETCH(int, depth);
    QFETCH(Surroundings, surroundings);
    QFETCH(QString, line);

    // An X server of the depth asked for, with no window manager: what some machines and remote
    // sessions offer.
    std::unique_ptr<QProcess> server;
    QString display, error;
    if (depth != 0)
        QVERIFY2(processes::startXvfb(server, QString("800x600x%1").arg(depth), display, error),
            qPrintable(error));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    if (depth != 0)
        environment.insert("DISPLAY", display);
    for (const QString& variable : variables) {
        if (variable.contains('='))
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        else
            environment.remove(variable);
    }

    const Run run = runToEnd(environment, folder, surroundings);
    QVERIFY2(!run.hung && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1,
        qPrintable(describe(run) + "; it said: " + run.errors));
    QVERIFY2(run.errors.count('\n') == 1 && run.errors.endsWith('\n'),
        qPrintable("not one line: " + run.errors));
    const QString said = QString::fromLocal8Bit(run.errors.trimmed());
    QVERIFY2(QRegularExpression(line).match(said).hasMatch(),
        qPrintable(QString("\"%1\" is not %2").arg(said, line)));
    QVERIFY2(!QFile::exists(folder.filePath("core")), "a core was dumped");
}

void TestStartup::playsWithoutAStream_data()
{
    QTest::addColumn<QString>("redirection"); // as a shell gives it
    QTest::addColumn<bool>("listened"); // whether what it says can be read

    // Without a runtime folder, and with a style that does not exist, Qt has warnings to give
    // as the program starts: with a stream closed, they went into the display's connection.
    QTest::newRow("all streams") << "" << true;
    QTest::newRow("no standard error") << "2>&-" << false;
    QTest::newRow("no standard output") << "1>&-" << true;
    QTest::newRow("no standard input") << "0<&-" << true;
}

void TestStartup::playsWithoutAStream()
{
    QFETCH(QString, redirection);
    QFETCH(bool, listened);

    // The shell closes the stream, then becomes the game.
    const auto desktop = x11Driver("/bin/sh", false);
    QString error;
    QVERIFY2(desktop->start(error), qPrintable(error));
    QProcessEnvironment environment = desktop->environment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("QT_STYLE_OVERRIDE", "tavrel-nonexistent");
    QProcess game;
    QString said;
    const quint64 window = showGame(
        *desktop, game, { "-c", "exec \"$0\" " + redirection, TAVREL_PROGRAM }, environment, said);
    QVERIFY2(window != 0, noWindow(game, said).constData());
    const QRect client = desktop->clientArea(window);
    QVERIFY2(
        waitUntil([&] { return drawn(desktop->grab(client)); }), "the game window is not drawn");

    // What Qt said as the program started comes while the game plays, not when it ends.
    if (listened) {
        waitUntil([&] {
            said += QString::fromLocal8Bit(game.readAllStandardError());
            return (!WarnsOfNoRuntimeFolder || said.contains("XDG_RUNTIME_DIR"))
                && said.contains("tavrel-nonexistent");
        });
        QVERIFY2((!WarnsOfNoRuntimeFolder || said.contains("XDG_RUNTIME_DIR"))
                && said.contains("tavrel-nonexistent"),
            qPrintable("the start's warnings are not there: " + said));
    }
    QCOMPARE(game.state(), QProcess::Running);
    end(game);
}

void TestStartup::playScaled(const QMap<QString, QString>& variables, QSize client, QString& said)
{
    const auto desktop = x11Driver(TAVREL_PROGRAM, false);
    QString error;
    QVERIFY2(desktop->start(error), qPrintable(error));
    QProcessEnvironment environment = desktop->environment();
    for (auto variable = variables.begin(); variable != variables.end(); ++variable)
        environment.insert(variable.key(), variable.value());
    QProcess game;
    const quint64 window = showGame(*desktop, game, {}, environment, said);
    QVERIFY2(window != 0, noWindow(game, said).constData());
    QCOMPARE(desktop->clientArea(window).size(), client);
    end(game);
    said += QString::fromLocal8Bit(game.readAllStandardError());
}

void TestStartup::playsAtDepth_data()
{
    QTest::addColumn<int>("depth");
    // 15 bits, the fewest it draws on, beside the 8 that it refuses.
    QTest::newRow("15 bits") << 15;
    QTest::newRow("16 bits") << 16;
    QTest::newRow("24 bits") << 24;
}

void TestStartup::playsAtDepth()
{
    QFETCH(int, depth);

    std::unique_ptr<QProcess> server;
    QString display, error;
    QVERIFY2(processes::startXvfb(server, QString("800x600x%1").arg(depth), display, error),
        qPrintable(error));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = processes::withoutCallersDesktop();
    environment.insert("DISPLAY", display);
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    QProcess game;
    game.setProcessEnvironment(environment);
    game.setChildProcessModifier(processes::dieWithParent);
    game.start(TAVREL_PROGRAM, QStringList {});
    QVERIFY2(game.waitForStarted(waits::Patience), qPrintable(game.errorString()));
    // Its window shows on that display; a refused depth would end the program instead.
    const QStringList search { "search", "--onlyvisible", "--pid",
        QString::number(game.processId()), "--name", "^game$" };
    QVERIFY2(waitUntil([&] {
        return !processes::run("xdotool", search, environment).trimmed().isEmpty()
            || game.state() == QProcess::NotRunning;
    }) && game.state() == QProcess::Running,
        qPrintable("no game window; it said: " + game.readAllStandardError()));
    end(game);
}

void TestStartup::scaleFactors_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QSize>("client"); // the game window's client area
    QTest::addColumn<bool>("ignored");

    const QSize designed(524, 431);
    for (const char* factor : { "-1", "0", "nan", "inf", "1000", "0.05", "16.5" })
        QTest::addRow("QT_SCALE_FACTOR=%s", factor)
            << "QT_SCALE_FACTOR" << factor << designed << true;
    QTest::newRow("QT_SCALE_FACTOR=2") << "QT_SCALE_FACTOR"
                                       << "2" << QSize(1048, 862) << false;
    QTest::newRow("QT_SCALE_FACTOR=0.1") << "QT_SCALE_FACTOR"
                                         << "0.1" << QSize(52, 43) << false;
    QTest::newRow("QT_SCALE_FACTOR=16") << "QT_SCALE_FACTOR"
                                        << "16" << QSize(8384, 6896) << false;

    for (const char* factor : { "0", "0.05", "17", "2;24", "screen=24", "screen=2;other=0.05" })
        QTest::addRow("QT_SCREEN_SCALE_FACTORS=%s", factor)
            << "QT_SCREEN_SCALE_FACTORS" << factor << designed << true;
    const bool belowOne = SmallestScreenFactor > 0.1;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=0.1")
        << "QT_SCREEN_SCALE_FACTORS"
        << "0.1" << (belowOne ? designed : QSize(52, 43)) << belowOne;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=16") << "QT_SCREEN_SCALE_FACTORS"
                                                << "16" << QSize(8384, 6896) << false;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=screen=2, by the screen's name")
        << "QT_SCREEN_SCALE_FACTORS"
        << "screen=2" << QSize(1048, 862) << false;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=2;abc, a word left to Qt")
        << "QT_SCREEN_SCALE_FACTORS"
        << "2;abc" << QSize(1048, 862) << false;
}

void TestStartup::scaleFactors()
{
    QFETCH(QString, variable);
    QFETCH(QString, factor);
    QFETCH(QSize, client);
    QFETCH(bool, ignored);

    QString all;
    CHECKED(playScaled({ { variable, factor } }, client, all));
    if (ignored) {
        const double smallest = variable == "QT_SCREEN_SCALE_FACTORS" ? SmallestScreenFactor : 0.1;
        QCOMPARE(all,
            "tavrel: ignoring " + variable + "=" + factor + ": a scale factor must be from "
                + QString::number(smallest) + " to 16\n");
    } else {
        // At 16 Qt has warnings of its own, about an icon too big to send.
        QVERIFY2(!all.contains("tavrel"), qPrintable(all));
    }
}

void TestStartup::scaleFactorsMultiplied_data()
{
    QTest::addColumn<QString>("global"); // QT_SCALE_FACTOR
    QTest::addColumn<QString>("screens"); // QT_SCREEN_SCALE_FACTORS
    QTest::addColumn<QSize>("client"); // the game window's client area
    QTest::addColumn<bool>("ignored");

    const QSize designed(524, 431);
    QTest::newRow("16 and 16") << "16"
                               << "16" << designed << true;
    QTest::newRow("2 and 9") << "2"
                             << "9" << designed << true;
    QTest::newRow("2 and 9, by the screen's name") << "2"
                                                   << "screen=9" << designed << true;
    QTest::newRow("4 and 4") << "4"
                             << "4" << QSize(8384, 6896) << false;
}

// Qt scales a screen's windows by QT_SCALE_FACTOR and the screen's own factor multiplied: each
// may be usable where the product is not.
void TestStartup::scaleFactorsMultiplied()
{
    QFETCH(QString, global);
    QFETCH(QString, screens);
    QFETCH(QSize, client);
    QFETCH(bool, ignored);

    QString all;
    CHECKED(playScaled(
        { { "QT_SCALE_FACTOR", global }, { "QT_SCREEN_SCALE_FACTORS", screens } }, client, all));
    if (ignored)
        QCOMPARE(all,
            "tavrel: ignoring QT_SCALE_FACTOR=" + global + " and QT_SCREEN_SCALE_FACTORS=" + screens
                + ": the scale factors multiplied must be from 0.1 to 16\n");
    else
        QVERIFY2(!all.contains("tavrel"), qPrintable(all));
}

void TestStartup::displayThatNeverAnswers_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("X") << "xcb";
    QTest::newRow("Wayland") << "wayland";
    // Qt tries Wayland first in a Wayland session, then X.
    QTest::newRow("a Wayland session") << "";
}

// A display or compositor that takes the connection and never answers: the kernel accepts it on
// a socket that listens, and nothing reads it.
void TestStartup::displayThatNeverAnswers()
{
    QFETCH(QString, platform);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    if (platform.isEmpty())
        environment.insert("XDG_SESSION_TYPE", "wayland");
    else
        environment.insert("QT_QPA_PLATFORM", platform);

    QTcpServer x;
    QLocalServer wayland;
    QString display;
    if (platform == "xcb") {
        // X's display n listens on TCP port 6000 + n.
        for (int number = 100; number < 1000 && !x.isListening(); ++number) {
            if (x.listen(QHostAddress::LocalHost, quint16(6000 + number)))
                display = QString("127.0.0.1:%1").arg(number);
        }
        QVERIFY2(x.isListening(), "no free port for a display");
        environment.insert("DISPLAY", display);
        display = "the display " + display;
    } else {
        QVERIFY(wayland.listen(folder.filePath("silent")));
        environment.insert("WAYLAND_DISPLAY", "silent");
        display = "the Wayland display silent";
    }

    const Run run = runToEnd(environment, folder, {});
    QVERIFY2(!run.hung && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1,
        qPrintable(describe(run) + "; it said: " + run.errors));
    QCOMPARE(QString::fromLocal8Bit(run.errors),
        "tavrel: cannot open a display: " + display + " does not answer\n");
}

void TestStartup::opensNoPort_data()
{
    QTest::addColumn<QString>("desktop");
    // The game's two platforms: X, and Wayland where a compositor is there to run it on.
    for (const QString& desktop : QString(TAVREL_PORT_DESKTOPS).split(' ', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(desktop)) << desktop;
}

// Nothing the game does lets another machine reach it.
void TestStartup::opensNoPort()
{
    QFETCH(QString, desktop);
    const auto driver = ScreenDriver::create(desktop, TAVREL_PROGRAM);
    QVERIFY(driver);
    QString error;
    QVERIFY2(driver->start(error), qPrintable(error));
    QProcess game;
    QString said;
    const quint64 window = showGame(*driver, game, {}, driver->environment(), said);
    QVERIFY2(window != 0, noWindow(game, said).constData());
    bool read = false;
    const QSet<QString> listeningHere = listeningSockets(read);
    QSet<QString> listening = socketsOf(game.processId());
    end(game);
    // It holds one at least: its connection to the display.
    QVERIFY2(read && !listening.isEmpty(), "the sockets cannot be read");
    listening.intersect(listeningHere);
    QVERIFY2(listening.isEmpty(),
        qPrintable("it listens on sockets " + QStringList(listening.values()).join(", ")));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
