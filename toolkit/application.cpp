#include "toolkit/application.h"

#include "toolkit/accessibility_p.h"
#include "toolkit/form.h"
#include "toolkit/message_box_p.h"
#include "toolkit/window_life_p.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace toolkit {

namespace {

Application* current = nullptr;

// The one search through the program's windows: the first slot that matches, if any.
template <class Slots, class Match> auto* slotWhere(Slots& windows, const Match& matches)
{
    const auto found = std::ranges::find_if(windows, matches);
    return found == std::ranges::end(windows) ? nullptr : &*found;
}

} // namespace

Application::Application(
    std::string title, std::vector<FormDescription> forms, DesktopIdentity desktop)
    : appTitle(std::move(title))
    , desktopIdentity(std::move(desktop))
    , context(std::make_unique<QObject>())
    , life(std::make_unique<WindowLife>(*this))
    , boxes(std::make_unique<MessageBoxes>([this] {
        deleteDestroyedSoon();
        life->messageBoxesClosed();
    }))
{
    assert(!current && "one Application at a time");
    installAccessibility();
    for (auto& description : forms)
        windows.push_back({ std::move(description), nullptr });
    current = this;
}

void Application::syncOpenForms()
{
    for (Form* form : openForms())
        form->syncWidgets();
}

Application::~Application()
{
    // The windows go while instance() still answers; the slots stay, so a lookup meanwhile finds
    // null.
    for (auto& slot : windows)
        slot.form.reset();
    destroyed.clear();
    current = nullptr;
}

Application& Application::instance()
{
    assert(current);
    return *current;
}

Form& Application::show(FormKey key)
{
    Slot& slot = slotOf(key);
    // Shown again, a window another program destroyed is closed by its life, and so made anew.
    if (slot.form)
        life->report(*slot.form, WindowLife::Event::Show);
    // Tested again rather than in an else: if the report took the window away, a new one is made.
    if (!slot.form) {
        std::unique_ptr<Form> made = slot.description.create();
        made->checkSpokenEntries();
        // Stored only after the check, so a throw leaves the slot empty, but before Form_Load, so
        // that the hook can find its own window.
        slot.form = std::move(made);
        slot.form->Form_Load();
    }
    slot.form->present();
    return *slot.form;
}

Form& Application::showStartupForm() { return show(windows.front().description.key); }

Form* Application::find(FormKey key) const
{
    const Slot* slot
        = slotWhere(windows, [key](const Slot& s) { return s.description.key == key; });
    return slot ? slot->form.get() : nullptr;
}

std::vector<Form*> Application::openForms() const
{
    std::vector<Form*> open;
    for (const auto& slot : windows) {
        if (slot.form)
            open.push_back(slot.form.get());
    }
    return open;
}

void Application::unload(Form& form) { life->report(form, WindowLife::Event::Unload); }

void Application::end()
{
    if (hasEnded)
        return;
    hasEnded = true;
    for (Form* form : openForms())
        form->withdraw();
    // Outside a running event loop (a program driven by hand) exit would only leave Qt's
    // "quit now" flag set and make every later modal loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void Application::msgBox(const std::string& prompt)
{
    // The windows behind the box show what the handler has done up to the box.
    syncOpenForms();
    boxes->show(appTitle, prompt);
}

void Application::setMessageBoxPresenter(MessageBoxPresenter replacement)
{
    boxes->setPresenter(std::move(replacement));
}

bool Application::acceptsTicks() const { return !hasEnded && !ticksHeld && !boxes->open(); }

Form* Application::messageOwner() const
{
    // The handler's window counts only while it is open: a handler may unload its own window.
    const auto open = [this](const auto& matches) -> Form* {
        const Slot* slot
            = slotWhere(windows, [&matches](const Slot& s) { return s.form && matches(*s.form); });
        return slot ? slot->form.get() : nullptr;
    };
    if (Form* owner = open([this](const Form& form) { return &form == handling; }))
        return owner;
    return open([](const Form& form) { return form.widget() == QApplication::activeWindow(); });
}

Application::Slot& Application::slotOf(FormKey key)
{
    Slot* slot = slotWhere(windows, [key](const Slot& s) { return s.description.key == key; });
    if (!slot)
        throw std::invalid_argument("not a window of this program");
    return *slot;
}

Application::Slot* Application::slotOf(const Form& form)
{
    return slotWhere(windows, [&form](const Slot& s) { return s.form.get() == &form; });
}

bool Application::isOpen(const Form& form) const
{
    return slotWhere(windows, [&form](const Slot& s) { return s.form.get() == &form; }) != nullptr;
}

Form* Application::formWith(std::uint64_t nativeId) const
{
    const Slot* slot = slotWhere(windows, [nativeId](const Slot& s) {
        return s.form && s.form->widget()->internalWinId() == nativeId;
    });
    return slot ? slot->form.get() : nullptr;
}

void Application::destroy(Form& form)
{
    Slot* slot = slotOf(form);
    if (!slot)
        return;
    form.withdraw();
    destroyed.push_back(std::move(slot->form));
    deleteDestroyedSoon();
    if (openForms().empty())
        end();
}

void Application::deleteDestroyedSoon()
{
    if (destroyed.empty())
        return;
    QTimer::singleShot(0, context.get(), [this] {
        // The box's closing asks again.
        if (!boxes->open())
            destroyed.clear();
    });
}

} // namespace toolkit
