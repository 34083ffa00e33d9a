/*
 * Checks two platform functions against real files: ordinaryFileName, which gives the last part of
 * a path when that is a visible regular file or a link to one, and startProgram, which must run
 * exactly the path it is given or throw. Each test run gets its own temporary folder as the
 * current one, and scripts written there leave a marker file that the test reads back. A started
 * program runs on by itself, so the tests poll for the marker instead of expecting it at once.
 */
#include "platform/ordinary_file.h"
#include "platform/program_start.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>

namespace {

// Appends its argument count and its own path to "marker" beside it, so a test sees that it ran,
// how often, and as what.
const QByteArray markerScript = notingScript("$#|$0", "${0%/*}/marker");

// Runs until a file "go" appears beside it (or for about ten seconds), then says which came first.
const QByteArray waitingScript = "#!/bin/sh\n"
                                 "here=\"${0%/*}\"\n"
                                 "i=0\n"
                                 "while [ ! -e \"$here/go\" ] && [ $i -lt 1000 ]; do\n"
                                 "    sleep 0.01; i=$((i + 1))\n"
                                 "done\n"
                                 "if [ -e \"$here/go\" ]; then echo released; else echo timeout; fi"
                                 " > \"$here/marker\"\n";

// Passes the size along, so a NUL inside the array stays in the string. The rows with a NUL in the
// path depend on it.
std::string bytes(const QByteArray& array) { return std::string(array.constData(), array.size()); }

// waitpid fails with ECHILD when this process has no child at all. With WNOHANG it returns 0 while
// children are still running and a process id for one that has ended, and both count as having
// children. Finding an ended child also reaps it, so a second call may answer differently.
bool hasChildren()
{
    errno = 0;
    return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

} // namespace

// QtTest runs the private slots as tests, once per row where a slot of the same name plus "_data"
// supplies rows, and calls init before and cleanup after each run.
class TestLaunch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ordinaryFileName_data();
    void ordinaryFileName();
    void startsTheExactPath_data();
    void startsTheExactPath();
    void refusesWhatCannotStart_data();
    void refusesWhatCannotStart();
    void startsTwice();
    void runsOnItsOwn();

private:
    // Every test works in a fresh folder that is also the current one, so a command that a shell
    // wrongly ran from a file name would leave its traces there.
    std::unique_ptr<QTemporaryDir> folder;
    // Where cleanup returns to before the temporary folder is deleted.
    QString savedCurrent;
};

void TestLaunch::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    savedCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder->path()));
}

void TestLaunch::cleanup()
{
    // Leaves the temporary folder first, because reset() deletes it with its contents and the
    // process would otherwise stand in a folder that is gone.
    QDir::setCurrent(savedCurrent);
    folder.reset();
}

// "kind" picks what is put on disk, "created" is its path below the test folder and "asked" the
// bytes appended to that folder for the call. An empty "expected" means that the path must not
// count as an ordinary file.
void TestLaunch::ordinaryFileName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QString>("expected");

    QTest::newRow("regular file") << "file"
                                  << "MSINFO32.EXE" << QByteArray("MSINFO32.EXE") << "MSINFO32.EXE";
    QTest::newRow("backslash separates folders")
        << "file"
        << "folder/MSINFO32.EXE" << QByteArray("folder\\MSINFO32.EXE") << "MSINFO32.EXE";
    // Only the last part of the path decides whether a file is hidden; a dot in front of a parent
    // folder does not matter.
    QTest::newRow("file in a dot-folder")
        << "file"
        << ".folder/MSINFO32.EXE" << QByteArray(".folder\\MSINFO32.EXE") << "MSINFO32.EXE";
    QTest::newRow("link to a regular file")
        << "link"
        << "MSINFO32.EXE" << QByteArray("MSINFO32.EXE") << "MSINFO32.EXE";
    QTest::newRow("dot-file is hidden") << "file"
                                        << ".MSINFO32.EXE" << QByteArray(".MSINFO32.EXE") << "";
    QTest::newRow("folder") << "folder"
                            << "MSINFO32.EXE" << QByteArray("MSINFO32.EXE") << "";
    QTest::newRow("named pipe") << "fifo"
                                << "MSINFO32.EXE" << QByteArray("MSINFO32.EXE") << "";
    QTest::newRow("missing") << "file"
                             << "other.exe" << QByteArray("MSINFO32.EXE") << "";
    // The file itself exists here, but with a separator at the end no name is left after it.
    QTest::newRow("trailing separator") << "file"
                                        << "MSINFO32.EXE" << QByteArray("MSINFO32.EXE\\") << "";
    // The length is given because the array would otherwise end at the NUL: 12 characters, the NUL
    // and ".txt" make 17. The part before the NUL names a file that exists, so cutting the path
    // there would wrongly give a name.
    QTest::newRow("NUL in the path")
        << "file"
        << "MSINFO32.EXE" << QByteArray("MSINFO32.EXE\0.txt", 17) << "";
}

void TestLaunch::ordinaryFileName()
{
    QFETCH(QString, kind);
    QFETCH(QString, created);
    QFETCH(QByteArray, asked);
    QFETCH(QString, expected);

    const QDir root(folder->path());
    const QString path = root.filePath(created);
    // Makes the parent folder where "created" has one, such as "folder" for "folder/MSINFO32.EXE".
    QVERIFY(root.mkpath(QFileInfo(path).path()));
    if (kind == "file")
        writeFile(path, "data", false);
    else if (kind == "folder")
        QVERIFY(root.mkpath(created));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0644), 0);
    else if (kind == "link") {
        writeFile(root.filePath("target"), "data", false);
        QVERIFY(QFile::link(root.filePath("target"), path));
    }

    // Joined as bytes, not as a QString, so that backslashes and a NUL reach the function
    // unchanged.
    const QByteArray asking = folder->path().toLocal8Bit() + '/' + asked;
    QCOMPARE(QString::fromStdString(platform::ordinaryFileName(bytes(asking))), expected);
}

// The names hold shell syntax. If one of them were handed to a shell, it would create a file
// INJECTED in the current folder, where the test looks for extra entries.
void TestLaunch::startsTheExactPath_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("backslash");

    QTest::newRow("plain") << "bin"
                           << "tool" << false;
    QTest::newRow("spaces") << "with spaces"
                            << "my tool" << false;
    QTest::newRow("quotes") << "it's \"quoted\""
                            << "'tool'" << false;
    QTest::newRow("semicolon") << "a;touch INJECTED"
                               << "tool;touch INJECTED" << false;
    QTest::newRow("command substitution") << "$(touch INJECTED)"
                                          << "`touch INJECTED`" << false;
    QTest::newRow("redirection and pipes") << "x >INJECTED | touch INJECTED &&"
                                           << "tool & touch INJECTED" << false;
    QTest::newRow("backslash separates folders") << "bin"
                                                 << "tool" << true;
}

void TestLaunch::startsTheExactPath()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, name);
    QFETCH(bool, backslash);

    const QDir root(folder->path());
    QVERIFY(root.mkpath(subfolder));
    const QString path = root.filePath(subfolder + '/' + name);
    writeFile(path, markerScript, true);

    // With "backslash" set, only the separator before the name changes: "bin\tool" is asked for,
    // while the marker must still show the path with "/".
    const QString asked = backslash ? root.filePath(subfolder) + '\\' + name : path;
    platform::startProgram(asked.toStdString());

    // No arguments, and its own path as the program name.
    QTRY_COMPARE(fileLines(root.filePath(subfolder + "/marker")), QStringList { "0|" + path });
    // The marker lies inside the subfolder, so the subfolder must be the one entry at the top,
    // hidden entries included.
    QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { subfolder });
}

// "inFolder" false passes "asked" as it stands, without the test folder in front. The "none" rows
// put nothing on disk.
void TestLaunch::refusesWhatCannotStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("inFolder");

    QTest::newRow("missing") << "none" << QByteArray("tool") << true;
    QTest::newRow("not executable") << "data" << QByteArray("tool") << true;
    QTest::newRow("folder") << "folder" << QByteArray("tool") << true;
    // The file exists and may be executed, but the interpreter in its first line does not exist,
    // so the failure shows only when the system tries to run it.
    QTest::newRow("interpreter missing") << "badscript" << QByteArray("tool") << true;
    QTest::newRow("empty path") << "none" << QByteArray() << false;
    // "tool" is a working script here, so cutting the path at the NUL would start it. The 12 bytes
    // are "tool", the NUL and " --help".
    QTest::newRow("NUL after a real program")
        << "script" << QByteArray("tool\0 --help", 12) << true;
    // execv does not search PATH: "sh" means a file "sh" in the current folder.
    QTest::newRow("bare name is not searched for") << "none" << QByteArray("sh") << false;
}

void TestLaunch::refusesWhatCannotStart()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, asked);
    QFETCH(bool, inFolder);

    const QDir root(folder->path());
    const QString tool = root.filePath("tool");
    if (kind == "data")
        writeFile(tool, markerScript, false);
    else if (kind == "folder")
        QVERIFY(root.mkpath("tool"));
    else if (kind == "badscript")
        writeFile(tool, "#!/nonexistent/interpreter\n", true);
    else if (kind == "script")
        writeFile(tool, markerScript, true);

    const QByteArray path = inFolder ? folder->path().toLocal8Bit() + '/' + asked : asked;
    const std::string asking = bytes(path);
    try {
        // A start that does not throw goes on to QFAIL, which ends the test as failed.
        platform::startProgram(asking);
        QFAIL("it started");
    } catch (const std::system_error& error) {
        // One message for every failure: the path asked for (up to a NUL, which ends the text),
        // then the system's reason.
        const std::string named = "cannot start \"" + asking.substr(0, asking.find('\0'));
        QVERIFY2(std::string(error.what()).starts_with(named), error.what());
        // The code must be non-zero, so a caller can tell the reason without reading the text.
        QVERIFY(error.code());
    }
    // A failed start must not leave a child process behind either.
    QVERIFY(!hasChildren());
}

void TestLaunch::startsTwice()
{
    const QDir root(folder->path());
    const QString path = root.filePath("tool");
    writeFile(path, markerScript, true);

    platform::startProgram(path.toStdString());
    platform::startProgram(path.toStdString());

    // Both runs write the same line, so the order in which they finish does not matter.
    QTRY_COMPARE(fileLines(root.filePath("marker")), (QStringList { "0|" + path, "0|" + path }));
}

// The program is not waited for, and is not left as a child of ours to reap (or to become a
// zombie) when it ends.
void TestLaunch::runsOnItsOwn()
{
    const QDir root(folder->path());
    const QString path = root.filePath("tool");
    writeFile(path, waitingScript, true);

    platform::startProgram(path.toStdString());
    // The script is still waiting for "go", so a child of ours would be found here as a running
    // one.
    QVERIFY(!hasChildren());
    // No marker yet means that startProgram returned before the program ended.
    QVERIFY(!QFile::exists(root.filePath("marker")));

    // Lets the script finish. Had it given up after its 1000 rounds, the marker would say
    // "timeout" instead of "released".
    writeFile(root.filePath("go"), {}, false);
    QTRY_COMPARE(fileLines(root.filePath("marker")), QStringList { "released" });
    QVERIFY(!hasChildren());
}

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
