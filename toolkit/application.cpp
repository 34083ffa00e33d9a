#include "toolkit/application.h"

#include "toolkit/accessibility_p.h"
#include "toolkit/form.h"
#include "toolkit/form_window_p.h"
#include "toolkit/message_box_p.h"
#include "toolkit/window_life_p.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace toolkit {

namespace {

Application* current = nullptr;

} // namespace

Application::Application(
    std::string title, std::vector<FormDescription> forms, DesktopIdentity desktop)
    : appTitle(std::move(title))
    , desktopIdentity(std::move(desktop))
    , context(std::make_unique<QObject>())
    , life(std::make_unique<WindowLife>(*this))
    , presenter(showMessageBox)
{
    assert(!current && "one Application at a time");
    installAccessibility();
    for (auto& description : forms)
        windows.push_back({ std::move(description), nullptr });
    current = this;
}

bool Application::run(Form& form, Trigger trigger, const std::function<void()>& handler)
{
    const bool taken = trigger == Trigger::Tick ? acceptsTicks() : acceptsInput();
    if (!handler || !taken)
        return false;
    const Handling handling(form);
    handler();
    return true;
}

Application::Handling::Handling(Form& form)
    : outerForm(instance().handling)
    , outerLevel(instance().handlingLevel)
{
    instance().handling = &form;
    instance().handlingLevel = QThread::currentThread()->loopLevel();
}

Application::Handling::~Handling()
{
    Application& app = instance();
    app.handling = outerForm;
    app.handlingLevel = outerLevel;
    app.syncOpenForms();
}

bool Application::handlerRunsHere() const
{
    return handling && handlingLevel == QThread::currentThread()->loopLevel();
}

void Application::syncOpenForms()
{
    for (Form* form : openForms())
        form->syncWidgets();
}

Application::~Application()
{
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
    if (slot.form)
        life->report(*slot.form, WindowLife::Event::Show);
    if (!slot.form) {
        std::unique_ptr<Form> made = slot.description.create();
        made->checkSpokenEntries();
        slot.form = std::move(made);
        slot.form->Form_Load();
    }
    slot.form->present();
    return *slot.form;
}

Form& Application::showStartupForm() { return show(windows.front().description.key); }

Form* Application::find(FormKey key) const
{
    for (const auto& slot : windows) {
        if (slot.description.key == key)
            return slot.form.get();
    }
    return nullptr;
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
    for (auto& slot : windows) {
        if (slot.form) {
            slot.form->stopTimers();
            slot.form->widget()->hide();
        }
    }
    // Outside a running event loop (a program driven by hand) exit would only leave Qt's
    // "quit now" flag set and make every later modal loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void Application::msgBox(const std::string& prompt)
{
    {
        ++openMessageBoxes;
        struct Closed {
            int& count;
            ~Closed() { --count; }
        } closed { openMessageBoxes };
        // The windows behind the box show what the handler has done up to the box.
        syncOpenForms();
        presenter(appTitle, prompt);
    }
    if (openMessageBoxes == 0) {
        if (!destroyed.empty())
            QTimer::singleShot(0, context.get(), [this] { deleteDestroyed(); });
        life->messageBoxesClosed();
    }
}

void Application::setMessageBoxPresenter(MessageBoxPresenter replacement)
{
    presenter = replacement ? std::move(replacement) : MessageBoxPresenter(showMessageBox);
}

Form* Application::messageOwner() const
{
    // The handler's window counts only while it is open: a handler may unload its own window.
    const auto open = [this](const auto& matches) -> Form* {
        for (const auto& slot : windows) {
            if (slot.form && matches(*slot.form))
                return slot.form.get();
        }
        return nullptr;
    };
    if (Form* owner = open([this](const Form& form) { return &form == handling; }))
        return owner;
    return open([](const Form& form) { return form.widget() == QApplication::activeWindow(); });
}

Application::Slot& Application::slotOf(FormKey key)
{
    const auto found = std::find_if(windows.begin(), windows.end(),
        [key](const Slot& slot) { return slot.description.key == key; });
    if (found == windows.end())
        throw std::invalid_argument("not a window of this program");
    return *found;
}

Application::Slot* Application::slotOf(const Form& form)
{
    const auto found = std::find_if(windows.begin(), windows.end(),
        [&form](const Slot& slot) { return slot.form.get() == &form; });
    return found == windows.end() ? nullptr : &*found;
}

bool Application::isOpen(const Form& form) const
{
    return std::any_of(windows.begin(), windows.end(),
        [&form](const Slot& slot) { return slot.form.get() == &form; });
}

void Application::destroy(Form& form)
{
    Slot* slot = slotOf(form);
    if (!slot)
        return;
    form.stopTimers();
    form.widget()->hide();
    if (destroyed.empty())
        QTimer::singleShot(0, context.get(), [this] { deleteDestroyed(); });
    destroyed.push_back(std::move(slot->form));
    if (openForms().empty())
        end();
}

void Application::deleteDestroyed()
{
    // The box's closing asks again.
    if (openMessageBoxes == 0)
        destroyed.clear();
}

} // namespace toolkit
