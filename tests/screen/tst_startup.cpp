#include "poll.h"
#include "processes.h"
#include "screen_driver.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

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
        << QString("^tavrel: cannot start: QThread::start: Thread creation error \\(.+\\)$");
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
            return said.contains("XDG_RUNTIME_DIR") && said.contains("tavrel-nonexistent");
        });
        QVERIFY2(said.contains("XDG_RUNTIME_DIR") && said.contains("tavrel-nonexistent"),
            qPrintable("the start's warnings are not there: " + said));
    }
    QCOMPARE(game.state(), QProcess::Running);
    end(game);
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
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=0.1") << "QT_SCREEN_SCALE_FACTORS"
                                                 << "0.1" << QSize(52, 43) << false;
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

    const auto desktop = x11Driver(TAVREL_PROGRAM, false);
    QString error;
    QVERIFY2(desktop->start(error), qPrintable(error));
    QProcessEnvironment environment = desktop->environment();
    environment.insert(variable, factor);
    QProcess game;
    QString said;
    const quint64 window = showGame(*desktop, game, {}, environment, said);
    QVERIFY2(window != 0, noWindow(game, said).constData());
    QCOMPARE(desktop->clientArea(window).size(), client);
    end(game);

    const QString all = said + QString::fromLocal8Bit(game.readAllStandardError());
    if (ignored) {
        QCOMPARE(all,
            "tavrel: ignoring " + variable + "=" + factor
                + ": a scale factor must be from 0.1 to 16\n");
    } else {
        // At 16 Qt has warnings of its own, about an icon too big to send.
        QVERIFY2(!all.contains("tavrel"), qPrintable(all));
    }
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
