#include "toolkit/startup_messages.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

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

// Qt names each platform it tried after saying why it failed: "xcb: could not connect to display
// :7", "nonsense: no such platform".
QString whatWasTried(const QString& fatal)
{
    static const QRegularExpression tried(
        QStringLiteral("Could not (load|find) the Qt platform plugin \"([^\"]*)\""));
    QStringList attempts;
    QStringList reasons;
    for (const Held& message : held) {
        const auto match = tried.match(message.text);
        if (!match.hasMatch()) {
            reasons << message.text.trimmed();
            continue;
        }
        const QString plugin
            = match.captured(2).isEmpty() ? QStringLiteral("(none)") : match.captured(2);
        if (reasons.isEmpty())
            reasons << (match.captured(1) == QLatin1String("find")
                    ? QStringLiteral("no such platform")
                    : QStringLiteral("did not start"));
        attempts << plugin + QStringLiteral(": ") + reasons.join(QStringLiteral(", "));
        reasons.clear();
    }
    attempts << reasons;
    if (attempts.isEmpty())
        attempts << fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
    return attempts.join(QStringLiteral("; "));
}

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        held.push_back({ type, context.category ? context.category : "", text });
        return;
    }
    std::fprintf(stderr, "%s: cannot open a display: %s\n", program.c_str(),
        qPrintable(whatWasTried(text).simplified()));
    // Inside QApplication's constructor: nothing to save, and a half-made Qt to leave alone.
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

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

} // namespace toolkit
