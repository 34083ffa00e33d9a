#include "desktop.h"
#ifdef TAVREL_WAYLAND
#include "session.h"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reading the game through, with the bus and the accessibility registry starting, takes a few
// seconds; a hung bus must not hang the suite.
constexpr int ReaderTimeout = 120000;

// The screen reader stand-in, on a D-Bus session bus of its own: it starts the game and reads it.
void readGame(QProcess& reader, const QString& checks)
{
    QVERIFY2(reader.waitForStarted(10000),
        qPrintable("dbus-run-session does not start (scripts/setup --test installs dbus): "
            + reader.errorString()));
    const bool finished = reader.waitForFinished(ReaderTimeout);
    const QString said = QString::fromLocal8Bit(reader.readAll());
    qInfo().noquote() << said;
    if (!finished)
        reader.kill();
    QVERIFY2(finished, "the reader did not finish in time");
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
        qPrintable("the checks in " + checks + " failed"));
}

QStringList readerCommand(const QString& checks, const QString& program, const QString& keyTool)
{
    return { "--", "/usr/bin/python3", checks, program, keyTool };
}

} // namespace

// The game read as a screen reader reads it, over AT-SPI, on each desktop.
class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void x11();
#ifdef TAVREL_WAYLAND
    void wayland();
#endif
};

void TestScreenReader::x11()
{
    Desktop desktop;
    QString error;
    QVERIFY2(desktop.start(error), qPrintable(error));
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    desktop.launch(
        reader, "dbus-run-session", readerCommand(TAVREL_READER, TAVREL_PROGRAM, "xdotool"));
    readGame(reader, TAVREL_READER);
}

#ifdef TAVREL_WAYLAND
void TestScreenReader::wayland()
{
    Session session;
    QString error;
    QVERIFY2(session.start(TAVREL_SWAY_CONFIG, TAVREL_PROGRAM, TAVREL_POINTER, error),
        qPrintable(error));
    // The session's user reads the checks from a copy: the source tree may lie where it cannot.
    QTemporaryDir copies;
    QVERIFY(copies.isValid());
    const QString checks = copies.filePath("reader.py");
    QVERIFY(QFile::copy(TAVREL_READER, checks));
    QFile::setPermissions(
        copies.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    QFile::setPermissions(checks, QFile::ReadOwner | QFile::ReadOther);
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    session.launch(reader, session.environment("wayland"), "dbus-run-session",
        readerCommand(checks, session.program(), "wtype"));
    readGame(reader, TAVREL_READER);
}
#endif

QTEST_GUILESS_MAIN(TestScreenReader)
#include "tst_a11y.moc"
