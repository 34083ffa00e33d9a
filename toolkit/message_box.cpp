#include "toolkit/message_box.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/qt_conversions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace toolkit {

namespace {

// Opened while another program is in front, the box leaves that program the keyboard, where a key
// meant for it would answer the box: it waits, asks for attention, and takes the focus when the
// player comes back. On X, Qt asks the window manager to activate every modal window it maps, so
// the box refuses the focus until then.
void waitBehind(QMessageBox& box)
{
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    QTimer::singleShot(0, &box, [&box] {
        QApplication::alert(&box);
        if (QWidget* owner = box.parentWidget())
            QApplication::alert(owner);
    });
    // There the X watch tells when a window of the program gets the focus.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        box.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        return;
    }
    QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, &box, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                playerCameBack();
        });
}

} // namespace

void showMessageBox(const std::string& title, const std::string& prompt)
{
    const Form* owner = Application::instance().messageOwner();
    const QPointer<QWidget> parent = owner ? owner->widget() : nullptr;
    QMessageBox box(
        QMessageBox::NoIcon, toQString(title), toQString(prompt), QMessageBox::Ok, parent);
    if (!QApplication::activeWindow())
        waitBehind(box);
    box.exec();
    if (parent && parent->isVisible())
        parent->activateWindow();
}

void playerCameBack()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QWindow* window = box ? box->windowHandle() : nullptr;
    if (!window)
        return;
    // On the Qt window only: the widget's own flags changed, Qt would hide the box to apply them,
    // and hiding it answers it.
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    box->activateWindow();
}

} // namespace toolkit
