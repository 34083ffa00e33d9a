#include "toolkit/window_life_p.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/message_box_p.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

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
            window->setGeometry(unmappedOutside.extract(id).mapped().place);
        }
        return;
    case Event::Close:
        // Refused while a message box is open, however the close comes: the box holds every
        // window of the program still until it is answered, as X has Qt refuse the same close.
        if (open && !app.messageBoxes().open())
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
            unmappedOutside.emplace(id, Withdrawn { window->geometry(), window->isActiveWindow() });
        return;
    case Event::MappedOutside:
        if (now == State::UnmappedOutside)
            window->setGeometry(unmappedOutside.extract(id).mapped().place);
        return;
    case Event::ReleasedOutside:
        // The player could not bring it back, with a game going on behind it: it is shown again,
        // outside Qt's handling of the event.
        if (now == State::UnmappedOutside) {
            unmappedOutside.at(id).released = true;
            QTimer::singleShot(0, context.get(), [this] { showWithdrawn(); });
        }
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
    if (event != Event::UnmappedOutside && event != Event::DestroyedOutside)
        return false;
    return app.messageBoxes().takenAway(*window, event == Event::DestroyedOutside);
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

void WindowLife::messageBoxesClosed()
{
    closeDestroyed();
    showWithdrawn();
}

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
    if (app.messageBoxes().open())
        return;
    for (Form* form : app.openForms()) {
        if (state(*form) == State::DestroyedOutside)
            close(*form);
    }
}

void WindowLife::showWithdrawn()
{
    // What a box waits for happens once it is answered.
    if (app.messageBoxes().open())
        return;
    for (Form* form : app.openForms()) {
        QWidget* window = form->widget();
        if (state(*form) != State::UnmappedOutside
            || !unmappedOutside.at(window->internalWinId()).released)
            continue;
        // Shown as the program shows a window, where it was: mapped again as it is, a window
        // may be placed anew by the window manager after the program has put it back.
        const Withdrawn withdrawn = unmappedOutside.extract(window->internalWinId()).mapped();
        window->hide();
        window->setGeometry(withdrawn.place);
        window->show();
        if (withdrawn.active)
            window->activateWindow();
    }
}

} // namespace toolkit
