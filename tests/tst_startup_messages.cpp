/*
 * Checks that Qt messages logged while a program starts are held back and then passed on, and that
 * the messages of a failed start are reduced to one line of reasons. The first test puts a
 * recording handler underneath the object that holds messages and compares what reaches the shared
 * list before and after the hand-over. The second is a table of message sequences run through a
 * plain function, so it needs neither the handler nor a real platform failure.
 */
#include "toolkit/startup_messages_p.h"

#include <QLoggingCategory>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The defaulted comparison covers all three fields, so a message replayed with the wrong severity
// or category fails the test even if its text is right.
struct Seen {
    QtMsgType type;
    QString category;
    QString text;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen;

// Stands for Qt's own handler, the one the program's start hands the messages back to.
void record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The context holds a raw pointer to the category name; the entry outlives this call, so it
    // keeps its own copy.
    seen.push_back({ type, QString::fromUtf8(context.category), text });
}

Q_LOGGING_CATEGORY(platformCategory, "qt.qpa.test")

const std::string noConnection = "could not noConnection to display :359";
const std::string loadXcb
    = "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.";
const std::string loadWayland
    = "Could not load the Qt platform plugin \"wayland\" in \"\" even though it was found.";
const std::string findNonsense = "Could not find the Qt platform plugin \"nonsense\" in \"\"";
const std::string wlDisplay = "Failed to create wl_display (No such file or directory)";
const std::string rounding = "Unknown scale factor rounding policy: bogus. Supported values are: "
                             "Round, Ceil, Floor, RoundPreferFloor, PassThrough.";
const std::string runtime
    = "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'";
const std::string noneStarted
    = "This application failed to start because no Qt platform plugin could be initialized. "
      "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
      "xcb, wayland.\n";

} // namespace

using Said = std::vector<std::string>;
// QTest keeps column values by meta type, which is what lets a row carry a whole list of messages.
Q_DECLARE_METATYPE(Said)

class TestStartupMessages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldUntilTheStartSucceeds();
    void whyNoDisplay_data();
    void whyNoDisplay();

private:
    QtMessageHandler testHandler = nullptr;
};

// QTest runs this before each test function and each data row. The recorder has to be in place
// before a test creates its StartupMessages, since that is where the held messages are expected to
// come out.
void TestStartupMessages::init()
{
    seen.clear();
    testHandler = qInstallMessageHandler(record);
}

// Runs after a failed test too, so QTest's own handler is back for whatever is logged between
// tests.
void TestStartupMessages::cleanup() { qInstallMessageHandler(testHandler); }

// What Qt says during a start that succeeds reaches Qt's handler when the start is over, in order
// and as it was said; what it says later goes there at once.
void TestStartupMessages::heldUntilTheStartSucceeds()
{
    toolkit::StartupMessages startup("tavrel");
    qWarning("runtime folder");
    // Info rather than debug: Qt's default rules switch debug output off for categories that begin
    // with "qt.".
    qCInfo(platformCategory, "a platform's note");
    QCOMPARE(seen, std::vector<Seen> {});

    startup.handOver();
    // A plain qWarning carries the category "default".
    const std::vector<Seen> held { { QtWarningMsg, "default", "runtime folder" },
        { QtInfoMsg, "qt.qpa.test", "a platform's note" } };
    QCOMPARE(seen, held);

    qCritical("later");
    // Exactly one more, 2 + 1 = 3, so the held messages are not replayed a second time.
    QCOMPARE(seen.size(), held.size() + 1);
    QCOMPARE(seen.back(), (Seen { QtCriticalMsg, "default", "later" }));
}

void TestStartupMessages::whyNoDisplay_data()
{
    QTest::addColumn<Said>("said"); // what Qt said before it ended the start
    QTest::addColumn<QString>("end"); // the message it ended on
    QTest::addColumn<QString>("chosen"); // the platform it had settled on, if any
    QTest::addColumn<QString>("line");

    QTest::newRow("a platform that is not there")
        << Said { findNonsense } << QString::fromStdString(noneStarted) << ""
        << "nonsense: no such platform";
    // Nothing precedes the load failure, so there is no reason to quote and a fixed phrase takes
    // its place.
    QTest::newRow("a platform that fails without a word")
        << Said { loadXcb } << QString::fromStdString(noneStarted) << ""
        << "xcb: did not start";
    QTest::newRow("the reason, not what the process was told before")
        << Said { rounding, noConnection, loadXcb } << QString::fromStdString(noneStarted) << ""
        << "xcb: could not noConnection to display :359";
    // The unknown platform gets its fixed phrase, not the rounding warning before it, and that
    // warning does not carry over to xcb either.
    QTest::newRow("a warning before a platform that is not there")
        << Said { rounding, findNonsense, noConnection, loadXcb }
        << QString::fromStdString(noneStarted) << ""
        << "nonsense: no such platform; xcb: could not noConnection to display :359";
    QTest::newRow("each platform with its own reason")
        << Said { wlDisplay, loadWayland, noConnection, loadXcb }
        << QString::fromStdString(noneStarted) << ""
        << "wayland: Failed to create wl_display (No such file or directory); "
           "xcb: could not noConnection to display :359";
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Said by Qt 6.5 and later after each failure of its X platform.
    const std::string cursorAdvice = "From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load "
                                     "the Qt xcb platform plugin.";
    // The advice stands between the reason and the load failure, so taking simply the last message
    // before the failure would give the wrong answer.
    QTest::newRow("the reason, not the advice that follows it")
        << Said { noConnection, cursorAdvice, loadXcb } << QString::fromStdString(noneStarted) << ""
        << "xcb: could not noConnection to display :359";
#endif
    QTest::newRow("a platform tried twice, named once")
        << Said { noConnection, loadXcb, noConnection, loadXcb }
        << QString::fromStdString(noneStarted) << ""
        << "xcb: could not noConnection to display :359";
    // With a platform already chosen, the closing message is its reason, and the earlier runtime
    // folder warning is left out.
    QTest::newRow("the chosen platform failed as it started")
        << Said { runtime } << "Could not find DRM device!"
        << "eglfs"
        << "eglfs: Could not find DRM device!";
    QTest::newRow("the chosen platform, after one that failed")
        << Said { wlDisplay, loadWayland, runtime } << "no screen"
        << "linuxfb"
        << "wayland: Failed to create wl_display (No such file or directory); linuxfb: no screen";
    // No message names a platform and none was chosen, so the line has no name in front: just the
    // closing message up to its first line break.
    QTest::newRow("a platform that ended the start while it was tried")
        << Said { std::string("Could not initialize egl display") } << "EGL error\nmore"
        << ""
        << "EGL error";
    // The closing text is cut at its first line break, which drops the list of available plugins.
    QTest::newRow("no platform named at all")
        << Said {} << QString::fromStdString(noneStarted) << ""
        << "This application failed to start because no Qt platform plugin could be "
           "initialized. Reinstalling the application may fix this problem.";
}

void TestStartupMessages::whyNoDisplay()
{
    QFETCH(Said, said);
    QFETCH(QString, end);
    QFETCH(QString, chosen);
    QFETCH(QString, line);

    QCOMPARE(QString::fromStdString(
                 toolkit::whyNoDisplay(said, end.toStdString(), chosen.toStdString())),
        line);
}

// Without a GUI application no platform plugin is loaded, so the test runs without a display.
QTEST_GUILESS_MAIN(TestStartupMessages)
#include "tst_startup_messages.moc"
