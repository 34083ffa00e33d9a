#include "toolkit/message_box_p.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"
#include "toolkit/x11_requests_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace toolkit {

namespace {

// On X the box gives the focus back to its owner as it is answered, before it goes: a window
// manager finds the next window itself when the focused one goes, and openbox passes over the
// owner whose modal box is going, to the game window, before the owner asks for the focus.
void giveBackOnAnswer(QMessageBox& box, const QPointer<QWidget>& owner)
{
    const auto giveBack = [&box, owner] {
        if (owner && owner->isVisible() && box.isActiveWindow())
            x11::focus(owner->internalWinId());
    };
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, giveBack);
    struct CloseWatch : QObject {
        std::function<void()> closing;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Close)
                closing();
            return false;
        }
    };
    auto* watch = new CloseWatch;
    watch->setParent(&box);
    watch->closing = giveBack;
    box.installEventFilter(watch);
}

// A Wayland compositor gives a window the focus as it maps it, whatever the program asks: there
// the box maps only once the player is back. Until then the program's windows take no input, as
// none with the box open.
void waitForPlayer(const QPointer<QWidget>& owner)
{
    if (owner)
        QApplication::alert(owner);
    struct NoInput : QObject {
        bool eventFilter(QObject*, QEvent* event) override { return event->isInputEvent(); }
    } noInput;
    qApp->installEventFilter(&noInput);
    QEventLoop loop;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &loop,
        [&loop](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                loop.quit();
        });
    loop.exec();
}

} // namespace

// On X, the box that opened while another program was in front, until the player comes back.
struct MessageBoxes::Behind {
    QPointer<QMessageBox> box;
    bool mapHeld = false; // on X: mapped, and Qt has not been told
};

MessageBoxes::MessageBoxes(std::function<void()> afterLast)
    : behind(std::make_unique<Behind>())
    , afterLast(std::move(afterLast))
{
}

MessageBoxes::~MessageBoxes() = default;

void MessageBoxes::show(const std::string& title, const std::string& prompt)
{
    {
        ++count;
        struct Closed {
            int& count;
            ~Closed() { --count; }
        } closed { count };
        if (presenter)
            presenter(title, prompt);
        else
            present(title, prompt);
    }
    if (count == 0)
        afterLast();
}

void MessageBoxes::setPresenter(Presenter replacement) { presenter = std::move(replacement); }

void MessageBoxes::waitBehind(QMessageBox& box)
{
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    *behind = { &box };
    QTimer::singleShot(0, &box, [&box] {
        QApplication::alert(&box);
        if (QWidget* owner = box.parentWidget())
            QApplication::alert(owner);
    });
}

void MessageBoxes::present(const std::string& title, const std::string& prompt)
{
    const Form* owner = Application::instance().messageOwner();
    const QPointer<QWidget> parent = owner ? owner->widget() : nullptr;
    QMessageBox box(
        QMessageBox::NoIcon, toQString(title), toQString(prompt), QMessageBox::Ok, parent);
    // Opened while another program is in front, the box leaves that program the keyboard, where a
    // key meant for it would answer the box: it waits, asks for attention, and takes the focus
    // when the player comes back.
    if (!QApplication::activeWindow()) {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            waitBehind(box);
        else
            waitForPlayer(parent);
    }
    giveBackOnAnswer(box, parent);
    box.exec();
    if (behind->box == &box)
        *behind = {};
    // Answered, the box gives the focus straight back to the window that opened it.
    if (parent && parent->isVisible())
        parent->activateWindow();
}

bool MessageBoxes::takenAway(QWidget& window, bool destroyed)
{
    auto* box = qobject_cast<QMessageBox*>(&window);
    if (!box)
        return false;
    if (destroyed) {
        // The one answer a message box has, given outside Qt's handling of the event.
        QMetaObject::invokeMethod(
            box,
            [box] {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
            },
            Qt::QueuedConnection);
        return false;
    }
    // Nothing else runs until the box is answered: it must stay where the player sees it.
    return box->isVisible();
}

bool MessageBoxes::holdsMap(std::uint64_t id)
{
    if (!behind->box || behind->box->internalWinId() != id)
        return false;
    behind->mapHeld = true;
    return true;
}

std::uint64_t MessageBoxes::cameBack()
{
    const Behind was = std::exchange(*behind, {});
    return was.box && was.mapHeld ? was.box->internalWinId() : 0;
}

} // namespace toolkit
