#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

// The least a Qt Widgets program does to put a window on the screen, at the game window's size.
// Two variants serve as floors for parts of the game's work:
//   floor text    the window also shows one line of text, which brings up the font system;
//   floor motion  a small opaque child, the size of an enemy, steps 7 pixels left every 16 ms;
//   floor pair    two such children, one above the other, step together every 16 ms and start
//                 again at the right edge once they reach the left one, as the enemies do;
//   floor keys    a child the size of the ship, at the place the key benchmarks hold it, steps
//                 7 pixels right on "6" and left on "4";
//   floor shot    what a shot changes on the screen without the game: "5" hides two children
//                 the size of the squares, at their places, and turns a label's "0" into "2".

namespace {

QWidget* block(QWidget* parent, const QRect& place, const QColor& colour)
{
    auto* child = new QWidget(parent);
    child->setGeometry(place);
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, colour);
    child->setPalette(palette);
    return child;
}

class KeyWindow : public QWidget {
public:
    QWidget* mover = nullptr;
    QWidget* targets[2] = {};
    QLabel* score = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (score && event->text() == QStringLiteral("5")) {
            targets[0]->hide();
            targets[1]->hide();
            score->setText(QStringLiteral("2"));
            score->adjustSize();
            return;
        }
        if (!mover) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (event->text() == QStringLiteral("6"))
            mover->move(mover->x() + 7, mover->y());
        else if (event->text() == QStringLiteral("4"))
            mover->move(mover->x() - 7, mover->y());
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    KeyWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(524, 431);
    const char* variant = argc > 1 ? argv[1] : "";
    if (std::strcmp(variant, "text") == 0)
        new QLabel(QStringLiteral("Score ="), &window);
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    const auto step
        = [](QWidget* mover) { mover->move(mover->x() < 0 ? 520 : mover->x() - 7, mover->y()); };
    if (std::strcmp(variant, "motion") == 0) {
        QWidget* mover = block(&window, QRect(500, 120, 18, 20), Qt::green);
        QObject::connect(&pace, &QTimer::timeout, mover, [=] { step(mover); });
        pace.start(16);
    }
    if (std::strcmp(variant, "pair") == 0) {
        // On multiples of the step: the step that reaches 0 takes them back to 518 at once.
        QWidget* upper = block(&window, QRect(518, 120, 18, 20), Qt::green);
        QWidget* lower = block(&window, QRect(259, 240, 18, 20), Qt::green);
        const auto wrap = [](QWidget* mover) {
            const int x = mover->x() - 7;
            mover->move(x <= 0 ? 518 : x, mover->y());
        };
        QObject::connect(&pace, &QTimer::timeout, &window, [=] {
            wrap(upper);
            wrap(lower);
        });
        pace.start(16);
    }
    if (std::strcmp(variant, "keys") == 0)
        window.mover = block(&window, QRect(120, 80, 61, 34), QColor(255, 0, 255));
    if (std::strcmp(variant, "shot") == 0) {
        window.targets[0] = block(&window, QRect(360, 120, 18, 20), Qt::green);
        window.targets[1] = block(&window, QRect(480, 120, 18, 20), Qt::green);
        window.score = new QLabel(QStringLiteral("0"), &window);
        window.score->setFont(QFont(QStringLiteral("Liberation Sans"), 18));
        window.score->move(152, 360);
        window.score->adjustSize();
    }
    window.show();
    return QApplication::exec();
}
