#pragma once

#include <string>

namespace toolkit {

// The program's modal message box on Qt: OK only, no icon, owned by the window the message
// belongs to, so that it stays in front of that window and gives the focus back to it.
void showMessageBox(const std::string& title, const std::string& prompt);

// The desktop gives or offers a window of the program the focus: a box that opened behind another
// program takes it now.
void playerCameBack();

} // namespace toolkit
