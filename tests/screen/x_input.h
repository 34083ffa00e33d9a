#pragma once

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A keyboard and a mouse on an X server, through XTEST (xdotool), for the environment's
// DISPLAY: as a player types and clicks on whatever that server shows.
namespace x_input {

// Key names as the X tools spell them ("8", "Escape", "alt+n"), in order.
void type(const QProcessEnvironment& display, const QStringList& keys);
// A key (or a chord such as "alt+s") held down for that long; the X server repeats it meanwhile.
void hold(const QProcessEnvironment& display, const QString& key, int milliseconds);
// A left click at that place of the screen; true when the tool could make it.
bool click(const QProcessEnvironment& display, QPoint onScreen);
void movePointer(const QProcessEnvironment& display, QPoint onScreen);

} // namespace x_input
