#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

// The least a Qt Widgets program does to put a window on the screen, at the game window's size.
// Two variants serve as floors for parts of the game's work:
//   floor text    the window also shows one line of text, which brings up the font system;
//   floor motion  a small opaque child, the size of an enemy, steps 7 pixels left every 16 ms.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(524, 431);
    const char* variant = argc > 1 ? argv[1] : "";
    if (std::strcmp(variant, "text") == 0)
        new QLabel(QStringLiteral("Score ="), &window);
    QTimer pace;
    if (std::strcmp(variant, "motion") == 0) {
        auto* mover = new QWidget(&window);
        mover->setGeometry(500, 120, 18, 20);
        mover->setAutoFillBackground(true);
        QPalette palette = mover->palette();
        palette.setColor(QPalette::Window, Qt::green);
        mover->setPalette(palette);
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, mover,
            [mover] { mover->move(mover->x() < 0 ? 520 : mover->x() - 7, mover->y()); });
        pace.start(16);
    }
    window.show();
    return QApplication::exec();
}
