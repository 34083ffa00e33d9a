#pragma once

#include <string>

class QWidget;

namespace toolkit {

// The program's modal message box on Qt: OK only, no icon, owned by the window the message
// belongs to, so that it stays in front of that window and gives the focus back to it.
void showMessageBox(const std::string& title, const std::string& prompt);

// The open box that opened behind another program, if any: it has the focus only when the player
// comes back to the program. On X, Qt must not learn that it is mapped, or it asks the window
// manager to activate it, as it does every modal window it maps.
QWidget* boxOpenedBehind();

} // namespace toolkit
