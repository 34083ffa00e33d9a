/*
 * Starts and ends the helper programs of the suites: a tool run to its end for its output, or an
 * Xvfb server that stays up until finish is called. Both kinds of child are tied to their parent
 * by dieWithParent, and their waits are bounded by waits::Patience. startXvfb leaves the process
 * with the caller even when it fails, so finish is the way to clear it in either case.
 */
#include "processes.h"

#include "poll.h"

#include <csignal>
#include <sys/prctl.h>

namespace processes {

// Runs in the child before the tool is loaded, and the setting survives the exec. Linux sends the
// signal when the thread that started the child ends, so that thread must outlive the child.
void dieWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

QByteArray run(const QString& tool, const QStringList& arguments,
    const QProcessEnvironment& environment, bool* ok)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(dieWithParent);
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(waits::Patience);
    if (!finished)
        process.kill();
    // The output is returned even after a failure or a timeout, so only ok tells a complete answer
    // from a partial one.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

bool startXvfb(
    std::unique_ptr<QProcess>& server, const QString& screen, QString& display, QString& error)
{
    // -displayfd 1: the server takes a free display and writes its number to standard output.
    // -noreset: an X server resets as its last client leaves, and a client that connects
    // meanwhile (a game starting while a tool's look ends) is turned away.
    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::SeparateChannels);
    server->setStandardErrorFile(QProcess::nullDevice());
    server->setChildProcessModifier(dieWithParent);
    server->start("Xvfb",
        { "-displayfd", "1", "-screen", "0", screen, "-dpi", "96", "-nolisten", "tcp",
            "-noreset" });
    if (!server->waitForStarted(waits::Patience)) {
        error = "Xvfb does not start (scripts/setup --test installs it): " + server->errorString();
        return false;
    }
    // The number may arrive in pieces, so the newline marks its end: "1" and then "2\n" give the
    // display ":12". A server that quits ends the wait early, and the empty text then fails the
    // number check.
    QByteArray number;
    waitUntil([&] {
        number += server->readAllStandardOutput();
        return number.contains('\n') || server->state() == QProcess::NotRunning;
    });
    bool isNumber = false;
    number.trimmed().toInt(&isNumber);
    if (!isNumber) {
        error = "Xvfb with the screen " + screen + " gave no display number";
        return false;
    }
    display = ":" + QString::fromLatin1(number.trimmed());
    return true;
}

void finish(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(waits::Patience)) {
            process->kill();
            process->waitForFinished(waits::Patience);
        }
    }
    process.reset();
}

QProcessEnvironment withoutCallersDesktop()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a separate list, so removing entries from env does not disturb the loop.
    for (const QString& name : env.keys()) {
        if (name.startsWith("QT_") || name.startsWith("XDG_") || name.startsWith("KDE_")
            || name.startsWith("GNOME_") || name.startsWith("WLR_") || name == "DESKTOP_SESSION"
            || name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XAUTHORITY"
            || name == "SWAYSOCK" || name == "DBUS_SESSION_BUS_ADDRESS")
            env.remove(name);
    }
    return env;
}

} // namespace processes
