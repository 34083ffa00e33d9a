// Compiled as if it were a file of one of the project's folders: only the toolkit may reach Qt.
#include <QWidget>

QWidget* probe() { return nullptr; }
