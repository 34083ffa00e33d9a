#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

// The least a Qt Widgets program does to put a window on the screen, at the game window's size.
// With the argument "text" the window also shows one line of text, which is what it takes to
// bring up the font system: a floor for any window with words on it.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(524, 431);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        new QLabel(QStringLiteral("Score ="), &window);
    window.show();
    return QApplication::exec();
}
