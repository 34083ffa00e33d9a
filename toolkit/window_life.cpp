#include "toolkit/window_life_p.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace toolkit {

namespace {

QWidget* topLevelWith(std::uint64_t id)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->internalWinId() == id)
            return window;
    }
    return nullptr;
}

} // namespace

WindowLife::WindowLife(Application& app)
    : app(app)
    , context(std::make_unique<QObject>())
{
}

WindowLife::~WindowLife() = default;

WindowLife::State WindowLife::state(const Form& form) const
{
    if (!app.isOpen(form))
        return State::Unloaded;
    if (std::find(closing.begin(), closing.end(), &form) != closing.end())
        return State::Closing;
    const QWidget* window = form.widget();
    const std::uint64_t id = window->internalWinId();
    if (id != 0 && destroyedOutside.contains(id))
        return State::DestroyedOutside;
    if (id != 0 && unmappedOutside.contains(id))
        return State::UnmappedOutside;
    if (window->isMinimized())
        return State::Minimised;
    return State::Shown;
}

void WindowLife::report(Form& form, Event event)
{
    const State now = state(form);
    const bool open = now != State::Closing && now != State::Unloaded;
    QWidget* window = form.widget();
    const std::uint64_t id = window->internalWinId();
    switch (event) {
    case Event::Show:
        // The window shown is then a new one.
        if (now == State::DestroyedOutside)
            close(form);
        // Qt still counts it as shown, and would not map it.
        if (now == State::UnmappedOutside) {
            window->hide();
            window->setGeometry(unmappedOutside.extract(id).mapped());
        }
        return;
    case Event::Close:
        // Refused while a message box is open, however the close comes: the box holds every
        // window of the program still until it is answered, as X has Qt refuse the same close.
        if (open && !app.messageBoxOpen())
            close(form);
        return;
    case Event::Unload:
        if (open)
            close(form);
        return;
    case Event::UnmappedOutside:
        // A window the program hid itself is no longer visible by the time X says so; one
        // minimised is the desktop's to bring back.
        if (now == State::Shown && window->isVisible())
            unmappedOutside.emplace(id, window->geometry());
        return;
    case Event::MappedOutside:
        if (now == State::UnmappedOutside)
            window->setGeometry(unmappedOutside.extract(id).mapped());
        return;
    case Event::DestroyedOutside:
        destroyedOutside.insert(id);
        // Later, outside Qt's handling of the event: closing a window destroys widgets.
        if (open)
            QTimer::singleShot(0, context.get(), [this] { closeDestroyed(); });
        return;
    }
}

bool WindowLife::reportOutside(std::uint64_t id, Event event)
{
    if (Form* form = app.formWith(id)) {
        report(*form, event);
        return false;
    }
    QWidget* window = topLevelWith(id);
    if (!window)
        return false;
    if (event == Event::DestroyedOutside)
        destroyedOutside.insert(id);
    auto* box = qobject_cast<QMessageBox*>(window);
    if (!box)
        return false;
    if (event == Event::DestroyedOutside) {
        // The one answer a message box has, given outside Qt's handling of the event.
        QMetaObject::invokeMethod(
            box,
            [box] {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
            },
            Qt::QueuedConnection);
    }
    // Nothing else runs until the box is answered: it must stay where the player sees it.
    return event == Event::UnmappedOutside && box->isVisible();
}

bool WindowLife::isDestroyedOutside(std::uint64_t id) const
{
    return destroyedOutside.contains(id);
}

bool WindowLife::isVisible(std::uint64_t id) const
{
    const QWidget* window = topLevelWith(id);
    return window && window->isVisible();
}

void WindowLife::messageBoxesClosed() { closeDestroyed(); }

void WindowLife::close(Form& form)
{
    if (!app.acceptsInput())
        return;
    closing.push_back(&form);
    std::int16_t cancel = 0;
    form.Form_Unload(cancel);
    std::erase(closing, &form);
    // The hook may have ended the program or shown other windows.
    if (cancel == 0 && !app.ended())
        app.destroy(form);
}

void WindowLife::closeDestroyed()
{
    // Closed inside a box's loop, a window would take the box it owns with it: it goes once the
    // box is answered.
    if (app.messageBoxOpen())
        return;
    for (Form* form : app.openForms()) {
        if (state(*form) == State::DestroyedOutside)
            close(*form);
    }
}

} // namespace toolkit
