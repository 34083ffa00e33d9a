#include "poll.h"
#include "screen_driver.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The game read as a screen reader reads it, over AT-SPI, on the desktop its first argument
// names (see ScreenDriver::create).
class TestScreenReader : public QObject {
    Q_OBJECT

public:
    explicit TestScreenReader(const QString& desktop)
        : desktop(desktop)
    {
    }

private slots:
    void readGame();

private:
    QString desktop;
};

void TestScreenReader::readGame()
{
    const auto driver = ScreenDriver::create(desktop, TAVREL_PROGRAM);
    QVERIFY2(driver, qPrintable("no desktop \"" + desktop + "\""));
    QString error;
    QVERIFY2(driver->start(error), qPrintable(error));
    // The desktop's user reads the checks from a copy: the source tree may lie where it cannot.
    QTemporaryDir copies;
    QVERIFY(copies.isValid());
    const QString checks = copies.filePath("reader.py");
    QVERIFY(QFile::copy(TAVREL_READER, checks));
    QFile::setPermissions(
        copies.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    QFile::setPermissions(checks, QFile::ReadOwner | QFile::ReadOther);

    // The screen reader stand-in, on a D-Bus session bus of its own, starts the game and reads
    // it. Both have the game's own search path: every program they start is named by its path.
    const QString busRunner = QStandardPaths::findExecutable("dbus-run-session");
    const QString busDaemon = QStandardPaths::findExecutable("dbus-daemon");
    QVERIFY2(!busRunner.isEmpty() && !busDaemon.isEmpty(),
        "no dbus-run-session or dbus-daemon (scripts/setup --test installs dbus)");
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    driver->startProgram(reader, busRunner,
        { "--dbus-daemon=" + busDaemon, "--", "/usr/bin/python3", checks, driver->program(),
            driver->keyTool(), QString::number(waits::Patience / 1000) },
        driver->environment());
    QVERIFY2(reader.waitForStarted(waits::Patience), qPrintable(reader.errorString()));
    // Each of the reader's waits ends at the same patience: the reader ends, but for a bus call
    // that hangs, which CTest's timeout ends.
    const bool finished = reader.waitForFinished(-1);
    const QString said = QString::fromLocal8Bit(reader.readAll());
    qInfo().noquote() << said;
    if (!finished)
        reader.kill();
    QVERIFY2(finished, "the reader did not finish in time");
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
        qPrintable("the checks in " TAVREL_READER " failed"));
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        qCritical("usage: tst_a11y DESKTOP [Qt Test options]");
        return 2;
    }
    TestScreenReader test(arguments[1]);
    QStringList options = arguments;
    options.removeAt(1);
    return QTest::qExec(&test, options);
}

#include "tst_a11y.moc"
