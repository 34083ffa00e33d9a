#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// How the drivers run the desktops' servers and tools.
namespace processes {

// Run in a child between fork and exec: a child that outlives a killed test would keep its
// display, or a game, running.
void dieWithParent();

// A tool run to its end, with its output; ok tells whether it succeeded.
QByteArray run(const QString& tool, const QStringList& arguments,
    const QProcessEnvironment& environment, bool* ok = nullptr);

// Starts an Xvfb at 96 DPI on a free display, its screen as Xvfb names one ("1024x768x24"), and
// waits for it to say which display it took; on failure says why.
bool startXvfb(
    std::unique_ptr<QProcess>& server, const QString& screen, QString& display, QString& error);

// Ends a process, by force if it does not end when asked.
void finish(std::unique_ptr<QProcess>& process);

// The caller's environment without its own desktop, theme, session bus and Qt settings, which
// would change what the game looks like or where it shows.
QProcessEnvironment withoutCallersDesktop();

} // namespace processes
