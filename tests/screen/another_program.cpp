// Another program's window, on whatever desktop the suites play on (Qt's platform from the
// environment): a plain window that takes the keyboard as it maps, as a terminal would, and
// ends when its parent does.
#include <QApplication>
#include <QLabel>

#include <sys/prctl.h>

#include <csignal>

int main(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QApplication application(argc, argv);
    QLabel window("another program");
    window.setWindowTitle("another program");
    window.setFocusPolicy(Qt::StrongFocus);
    window.resize(300, 100);
    window.show();
    return QApplication::exec();
}
