#include "toolkit/startup_messages_p.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <unistd.h>
#include <utility>

namespace toolkit {

namespace {

struct Held {
    QtMsgType type;
    std::string category;
    QString text;
};

// How long the start waits for a display or compositor that has accepted the connection to
// answer: a start on a busy machine takes a second or two.
constexpr unsigned DisplayAnswerSeconds = 10;

std::string program;
std::vector<Held> held;
QtMessageHandler qtHandler = nullptr;
std::terminate_handler usualTerminate = nullptr;

// Qt names each platform it tried after saying why it failed: "could not connect to display
// :7", then "Could not load the Qt platform plugin "xcb"".
const QRegularExpression& platformTried()
{
    static const QRegularExpression tried(
        QStringLiteral("^Could not (load|find) the Qt platform plugin \"([^\"]*)\""));
    return tried;
}

// Read by the signal that ends a wait: the lines are written before it can come, and the count
// of platforms Qt gave up on is all that changes meanwhile.
std::vector<std::string> noAnswerLines;
std::atomic<std::size_t> platformsGivenUp = 0;
static_assert(std::atomic<std::size_t>::is_always_lock_free);

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
// Qt 6.5 and later follow any failure of the X platform with a hint about a library it may lack
// ("From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb platform plugin."),
// said once the reason has been: it is advice, not the reason.
bool isAdvice(const QString& text)
{
    return text.startsWith(QLatin1String("From 6.5.0, xcb-cursor0"));
}
#else
bool isAdvice(const QString&) { return false; }
#endif

std::string firstLine(const std::string& text)
{
    return QString::fromStdString(text).section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

[[noreturn]] void endStart(const std::string& why)
{
    std::fprintf(
        stderr, "%s: %s\n", program.c_str(), qPrintable(QString::fromStdString(why).simplified()));
    // Inside Qt's start: nothing to save, and a half-made Qt to leave alone.
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] void endWithNoDisplay(const std::string& end)
{
    std::vector<std::string> said;
    said.reserve(held.size());
    for (const Held& message : held)
        said.push_back(message.text.toStdString());
    endStart("cannot open a display: "
        + whyNoDisplay(said, end, QGuiApplication::platformName().toStdString()));
}

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        endWithNoDisplay(text.toStdString());
    // Qt goes on without the thread and then waits for it for good: the display's events, or the
    // accessibility bus the first window is announced on, never come.
    if (text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        endStart("cannot start: " + text.toStdString());
    if (platformTried().match(text).hasMatch())
        ++platformsGivenUp;
    held.push_back({ type, context.category ? context.category : "", text });
}

void noAnswer(int)
{
    const std::string& line
        = noAnswerLines[std::min(platformsGivenUp.load(), noAnswerLines.size() - 1)];
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(1);
}

// Qt's start is built without exceptions: one thrown inside it (std::bad_alloc, for memory it
// could not have) cannot be caught, and ends the program. The lines are written before: there
// may be no memory left to write them with.
std::string outOfMemoryLine;
std::string thrownLine;
[[noreturn]] void endOnException()
{
    const std::string* line = &thrownLine;
    try {
        if (const std::exception_ptr thrown = std::current_exception())
            std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        line = &outOfMemoryLine;
    } catch (...) {
    }
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line->data(), line->size());
    std::_Exit(1);
}

} // namespace

std::string whyNoDisplay(
    const std::vector<std::string>& said, const std::string& end, const std::string& chosen)
{
    std::vector<std::pair<std::string, std::string>> attempts;
    const auto add = [&attempts](const std::string& platform, const std::string& reason) {
        if (std::none_of(attempts.begin(), attempts.end(),
                [&platform](const auto& attempt) { return attempt.first == platform; }))
            attempts.emplace_back(platform, reason);
    };
    // Only the last thing said before a platform gave up is its reason: what came before is
    // about the process, such as its runtime folder or a rounding policy.
    std::string pending;
    for (const std::string& text : said) {
        const QString message = QString::fromStdString(text);
        if (isAdvice(message))
            continue;
        const auto match = platformTried().match(message);
        if (!match.hasMatch()) {
            pending = firstLine(text);
            continue;
        }
        // A platform that is not there said nothing; one that is may fail without a word.
        if (match.captured(1) == QLatin1String("find"))
            pending = "no such platform";
        else if (pending.empty())
            pending = "did not start";
        add(match.captured(2).toStdString(), std::exchange(pending, {}));
    }
    if (!chosen.empty())
        add(chosen, firstLine(end));
    else if (!pending.empty() || attempts.empty())
        // The start ended while Qt was still trying a platform, or before it tried any.
        attempts.emplace_back(std::string(), firstLine(end));

    std::string line;
    for (const auto& [platform, reason] : attempts) {
        if (!line.empty())
            line += "; ";
        line += platform.empty() ? reason : platform + ": " + reason;
    }
    return line;
}

StartupMessages::StartupMessages(std::string programName)
{
    program = std::move(programName);
    outOfMemoryLine = program + ": cannot start: out of memory\n";
    thrownLine = program + ": cannot start: Qt failed inside its start\n";
    held.clear();
    qtHandler = qInstallMessageHandler(holdOrEnd);
    usualTerminate = std::set_terminate(endOnException);
}

StartupMessages::~StartupMessages() { handOver(); }

void StartupMessages::handOver()
{
    if (!holding)
        return;
    holding = false;
    displayAnswered();
    std::set_terminate(usualTerminate);
    qInstallMessageHandler(qtHandler);
    for (const Held& message : std::exchange(held, {})) {
        const QMessageLogContext context(
            nullptr, 0, nullptr, message.category.empty() ? nullptr : message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

void StartupMessages::awaitDisplay(const std::vector<std::string>& displays)
{
    noAnswerLines.clear();
    for (const std::string& display : displays) {
        const QString line = QString::fromStdString(
            program + ": cannot open a display: " + display + " does not answer");
        noAnswerLines.push_back(line.simplified().toStdString() + '\n');
    }
    if (noAnswerLines.empty())
        return;
    platformsGivenUp = 0;
    std::signal(SIGALRM, noAnswer);
    ::alarm(DisplayAnswerSeconds);
}

void StartupMessages::displayAnswered()
{
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}

void StartupMessages::noScreen() { endWithNoDisplay("no screen"); }

void StartupMessages::fail(const std::string& why) { endStart(why); }

} // namespace toolkit
