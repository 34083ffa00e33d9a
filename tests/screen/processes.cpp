#include "processes.h"

#include "poll.h"

#include <csignal>
#include <sys/prctl.h>

namespace processes {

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
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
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
