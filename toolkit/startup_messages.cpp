#include "toolkit/startup_messages_p.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace toolkit {

namespace {

struct Held {
    QtMsgType type;
    std::string category;
    QString text;
};

std::string program;
std::vector<Held> held;
QtMessageHandler qtHandler = nullptr;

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
    held.push_back({ type, context.category ? context.category : "", text });
}

} // namespace

std::string whyNoDisplay(
    const std::vector<std::string>& said, const std::string& end, const std::string& chosen)
{
    // Qt names each platform it tried after saying why it failed: "could not connect to display
    // :7", then "Could not load the Qt platform plugin "xcb"".
    static const QRegularExpression tried(
        QStringLiteral("^Could not (load|find) the Qt platform plugin \"([^\"]*)\""));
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
        const auto match = tried.match(QString::fromStdString(text));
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
    held.clear();
    qtHandler = qInstallMessageHandler(holdOrEnd);
}

StartupMessages::~StartupMessages() { handOver(); }

void StartupMessages::handOver()
{
    if (!holding)
        return;
    holding = false;
    qInstallMessageHandler(qtHandler);
    for (const Held& message : std::exchange(held, {})) {
        const QMessageLogContext context(
            nullptr, 0, nullptr, message.category.empty() ? nullptr : message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

void StartupMessages::noScreen() { endWithNoDisplay("no screen"); }

void StartupMessages::fail(const std::string& why) { endStart(why); }

} // namespace toolkit
