/*
 * Runs the program as a child process under chosen environments and judges it from outside, by its
 * exit status, its standard error and its window. The cases without a display go through runToEnd,
 * which forks and executes the program directly so that the raw wait status is at hand. The scale
 * factor cases need a working display, so they start a private X server through x11Driver and
 * measure the window there. Each test takes its rows from the _data slot of the same name, which
 * Qt Test calls first. The guiless main lets the test itself run without a display.
 */
#include "poll.h"
#include "screen_driver.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

struct Run {
    int status = 0; // as waitpid gives it
    QByteArray errors;
};

// Runs the program to its end in a folder of its own, with cores allowed: a crash would leave
// one, and waitpid says whether it did.
Run runToEnd(const QProcessEnvironment& environment, const QTemporaryDir& folder)
{
    // This list owns the bytes that envp points into, so it must stay unchanged from the moment
    // the pointers are taken until execve.
    std::vector<QByteArray> entries;
    for (const QString& name : environment.keys())
        entries.push_back((name + '=' + environment.value(name)).toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Both paths are encoded before the fork, which leaves the child nothing but system calls to
    // make.
    const QByteArray errorsPath = QFile::encodeName(folder.filePath("stderr"));
    const QByteArray folderPath = QFile::encodeName(folder.path());
    char program[] = TAVREL_PROGRAM;
    char* argv[] = { program, nullptr };

    const pid_t child = fork();
    if (child == 0) {
        // Resource limits outlast execve, so what is set here holds for the program.
        const rlimit cores { RLIM_INFINITY, RLIM_INFINITY };
        setrlimit(RLIMIT_CORE, &cores);
        const int errors = open(errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The statuses 125 and 126 keep a failed preparation or a failed execve apart from the
        // program's own status 1. _exit leaves out the exit handlers and buffered output that the
        // child copied from the test.
        if (errors < 0 || dup2(errors, STDERR_FILENO) < 0 || chdir(folderPath.constData()) != 0)
            _exit(125);
        execve(program, argv, envp.data());
        _exit(126);
    }
    Run run;
    // A status of -1 counts neither as an exit nor as a signal on Linux, so the caller's WIFEXITED
    // check fails and prints this text.
    if (child < 0 || waitpid(child, &run.status, 0) != child)
        return { -1, "fork or waitpid failed" };
    QFile errors(folder.filePath("stderr"));
    if (errors.open(QIODevice::ReadOnly))
        run.errors = errors.readAll();
    return run;
}

// Signal 6 with a core gives "killed by signal 6, core dumped"; a plain exit with 1 gives "status
// 1".
QString describe(int status)
{
    if (WIFSIGNALED(status))
        return QString("killed by signal %1%2")
            .arg(WTERMSIG(status))
            .arg(WCOREDUMP(status) ? ", core dumped" : "");
    return QString("status %1").arg(WEXITSTATUS(status));
}

} // namespace

// How the program starts where it cannot, or where its environment asks for what cannot work.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void noDisplay_data();
    void noDisplay();
    void unusableScaleFactor_data();
    void unusableScaleFactor();
};

void TestStartup::noDisplay_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=value, on an environment with no display
    QTest::addColumn<QStringList>("said"); // what the line names as tried

    QTest::newRow("no display at all") << QStringList {} << QStringList { "xcb" };
    QTest::newRow("DISPLAY pointing nowhere")
        << QStringList { "DISPLAY=:4711" } << QStringList { "xcb", ":4711" };
    QTest::newRow("a dead WAYLAND_DISPLAY") << QStringList { "QT_QPA_PLATFORM=wayland",
        "WAYLAND_DISPLAY=tavrel-nowhere" } << QStringList { "wayland" };
    QTest::newRow("Wayland, then X, both dead") << QStringList { "QT_QPA_PLATFORM=wayland;xcb",
        "WAYLAND_DISPLAY=tavrel-nowhere", "DISPLAY=:4711" }
                                                << QStringList { "wayland", "xcb", ":4711" };
    // QT_QPA_PLATFORM is left unset here, yet the line must name both platforms.
    QTest::newRow("a Wayland session whose compositor is gone") << QStringList {
        "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=tavrel-nowhere", "DISPLAY=:4711"
    } << QStringList { "wayland", "xcb" };
    QTest::newRow("a platform Qt does not have")
        << QStringList { "QT_QPA_PLATFORM=nonsense" } << QStringList { "nonsense" };
}

void TestStartup::noDisplay()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, said);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Built up from empty, so that no display variable of the caller's session reaches the
    // program.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));

    const Run run = runToEnd(environment, folder);
    QVERIFY2(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1,
        qPrintable(describe(run.status) + "; it said: " + run.errors));
    // Trimming drops the final newline, so "a\n" splits into one line and "a\nb\n" into two. Empty
    // output also splits into one, empty, item; the endsWith check is what rejects it.
    const QList<QByteArray> lines = run.errors.trimmed().split('\n');
    QVERIFY2(
        lines.size() == 1 && run.errors.endsWith('\n'), qPrintable("not one line: " + run.errors));
    const QString line = QString::fromLocal8Bit(lines.front());
    QVERIFY2(line.startsWith("tavrel: cannot open a display: "), qPrintable(line));
    for (const QString& word : said)
        QVERIFY2(line.contains(word), qPrintable(QString("\"%1\" lacks %2").arg(line, word)));
    QVERIFY2(!QFile::exists(folder.filePath("core")), "a core was dumped");
}

void TestStartup::unusableScaleFactor_data()
{
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QSize>("client"); // the game window's client area
    QTest::addColumn<bool>("ignored");

    // The ignored factors must leave the window at its unscaled 524 by 431; the factor 2 below
    // doubles both sides to 1048 by 862.
    for (const char* factor : { "-1", "0", "nan", "inf", "1000" })
        QTest::newRow(factor) << factor << QSize(524, 431) << true;
    QTest::newRow("2, a usable one") << "2" << QSize(1048, 862) << false;
}

void TestStartup::unusableScaleFactor()
{
    QFETCH(QString, factor);
    QFETCH(QSize, client);
    QFETCH(bool, ignored);

    const auto desktop = x11Driver(TAVREL_PROGRAM, false);
    QString error;
    QVERIFY2(desktop->start(error), qPrintable(error));
    QProcessEnvironment environment = desktop->environment();
    environment.insert("QT_SCALE_FACTOR", factor);
    // Declared after desktop and so destroyed before it: on an early return the game is killed
    // while its display still stands.
    QProcess game;
    QVERIFY2(desktop->launch(game, {}, environment, error), qPrintable(error));
    QList<quint64> windows;
    // The wait also ends when the game does, so an early exit is reported at once; the window
    // count is therefore checked separately below.
    const bool shown = pollFor(10000, [&] {
        windows = desktop->windows("game");
        return !windows.isEmpty() || game.state() == QProcess::NotRunning;
    });
    const QString said = QString::fromLocal8Bit(game.readAllStandardError());
    QVERIFY2(shown && windows.size() == 1,
        qPrintable(QString("no game window; %1, it said: %2")
                       .arg(game.state() == QProcess::Running ? "it runs" : "it ended", said)));
    QCOMPARE(desktop->clientArea(windows.front()).size(), client);
    game.kill();
    game.waitForFinished(3000);

    // The first read emptied the buffer, so this one adds only what came later, and together they
    // are the whole output.
    const QString all = said + QString::fromLocal8Bit(game.readAllStandardError());
    if (ignored) {
        QVERIFY2(all.count('\n') == 1 && all.endsWith('\n')
                && all.startsWith("tavrel: ignoring QT_SCALE_FACTOR=" + factor + ":"),
            qPrintable("not the one line of warning: " + all));
    } else {
        // A usable factor must pass without a word.
        QCOMPARE(all, QString());
    }
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
