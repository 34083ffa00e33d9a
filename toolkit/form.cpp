#include "toolkit/form.h"

#include "toolkit/application.h"
#include "toolkit/control.h"
#include "toolkit/form_window_p.h"
#include "toolkit/pixel_art_icon_p.h"
#include "toolkit/qt_conversions_p.h"
#include "toolkit/timer.h"

#include <QImage>
#include <QPalette>

#include <algorithm>
#include <stdexcept>

namespace toolkit {

namespace {

Qt::WindowFlags flagsFor(Frame frame)
{
    switch (frame) {
    case Frame::Sizable:
        return Qt::Window;
    case Frame::FixedDialog:
        // A tool window is Qt's way of keeping a window out of the task bar.
        return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    return Qt::Window;
}

} // namespace

Form::Form(const FormDesign& design)
    : keyPreview(design.keyPreview)
    , readAsDialog(design.question || design.frame == Frame::FixedDialog)
    , spoken(design.spoken)
    , window(std::make_unique<FormWindow>(*this, flagsFor(design.frame)))
{
    window->setWindowTitle(toQString(design.caption));
    const QRect client
        = toPixels(Bounds { design.left, design.top, design.clientWidth, design.clientHeight });
    window->setGeometry(client);
    if (design.frame == Frame::FixedDialog)
        window->setFixedSize(client.size());
    if (design.background) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, toQColor(*design.background));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    }
    window->setFont(toQFont(design.font.value_or(Font { .name = "MS Sans Serif", .points = 8 })));
    if (!design.icon.empty())
        window->setWindowIcon(pixelArtIcon(
            QImage(toQString(design.icon)), Application::instance().desktop().iconSizes));
}

Form::~Form() = default;

std::string Form::Caption() const { return window->windowTitle().toStdString(); }

void Form::setCaption(const std::string& caption) { window->setWindowTitle(toQString(caption)); }

QWidget* Form::widget() const { return window.get(); }

void Form::syncWidgets()
{
    // Taken out first: a sync never adds to the list, but a handler run later may.
    std::vector<Control*> batch;
    batch.swap(pendingSync);
    for (Control* control : batch) {
        control->syncPending = false;
        control->syncWidget();
    }
}

void Form::add(Control& control)
{
    controls.push_back(&control);
    window->watch(control.widget());
    // "Image2(3)" takes the entry of its array, "Image2".
    const std::string& name = control.Name();
    const std::string array = name.substr(0, name.find('('));
    for (const Spoken& entry : spoken) {
        if (entry.control == array)
            spokenBy.emplace_back(&control, &entry);
    }
}

void Form::remove(Control& control)
{
    std::erase(controls, &control);
    std::erase(pendingSync, &control);
    std::erase_if(spokenBy, [&control](const auto& bound) { return bound.first == &control; });
}

bool Form::isDefaultButton(const Control& control) const { return defaultButton == &control; }

bool Form::isCancelButton(const Control& control) const { return cancelButton == &control; }

const Spoken* Form::spokenOf(const Control& control) const
{
    for (const auto& [bound, entry] : spokenBy) {
        if (bound == &control)
            return entry;
    }
    return nullptr;
}

void Form::checkSpokenEntries() const
{
    for (const Spoken& entry : spoken) {
        if (std::ranges::none_of(
                spokenBy, [&entry](const auto& bound) { return bound.second == &entry; }))
            throw std::logic_error(
                "the spoken entry \"" + entry.control + "\" names no control of the window");
    }
}

void Form::add(Timer& timer) { timers.push_back(&timer); }

void Form::remove(Timer& timer) { std::erase(timers, &timer); }

void Form::setDefaultButton(Control& button) { defaultButton = &button; }

void Form::setCancelButton(Control& button) { cancelButton = &button; }

void Form::scheduleSync(Control& control)
{
    // A handler's changes reach the widgets as it returns (Application::Handling); changes made
    // outside any handler, on the next turn of the event loop. Asking for that turn inside a
    // handler would cost every tick a wake-up of its own.
    if (pendingSync.empty() && !Application::instance().handlerRunsHere())
        QMetaObject::invokeMethod(
            window.get(), [this] { syncWidgets(); }, Qt::QueuedConnection);
    pendingSync.push_back(&control);
}

void Form::present()
{
    syncWidgets();
    // Raising a minimised window leaves it an icon: it has to be restored first.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    if (window->focusWidget())
        return;
    for (Control* control : controls) {
        QWidget* candidate = control->widget();
        if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisibleTo(window.get())) {
            candidate->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

void Form::withdraw()
{
    for (Timer* t : timers)
        t->halt();
    window->hide();
}

bool Form::keyTyped(std::int16_t code, bool isEnter, bool isRepeat)
{
    Application& app = Application::instance();
    // Once the program has ended, a key reaches no control either.
    if (!app.acceptsInput())
        return true;
    if (keyPreview) {
        app.run(*this, Application::Trigger::Input, [this, &code] { Form_KeyPress(code); });
        if (code == 0)
            return true;
    }
    // Enter belongs to the default button and Escape to the cancel button, wherever the focus
    // is; a window without one leaves the key alone. A held key clicks only once.
    Control* button = nullptr;
    if (code == KeyEscape)
        button = cancelButton;
    else if (isEnter)
        button = defaultButton;
    if (!button)
        return false;
    if (!isRepeat)
        button->click();
    return true;
}

} // namespace toolkit
