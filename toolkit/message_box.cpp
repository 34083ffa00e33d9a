#include "toolkit/message_box_p.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace toolkit {

namespace {

QPointer<QMessageBox> openedBehind;

// Opened while another program is in front, the box leaves that program the keyboard, where a key
// meant for it would answer the box: it waits, asks for attention, and takes the focus when the
// player comes back.
void waitBehind(QMessageBox& box)
{
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    openedBehind = &box;
    QTimer::singleShot(0, &box, [&box] {
        QApplication::alert(&box);
        if (QWidget* owner = box.parentWidget())
            QApplication::alert(owner);
    });
    // On X the window manager gives it the focus when it gives its owner the focus (see
    // boxOpenedBehind); elsewhere it takes it once the program is active again.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return;
    QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, &box, [&box](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                box.activateWindow();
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

QWidget* boxOpenedBehind() { return openedBehind; }

} // namespace toolkit
