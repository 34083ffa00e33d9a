#include "toolkit/form_window_p.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/window_life_p.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

#include <cstdint>

namespace toolkit {

FormWindow::FormWindow(Form& form, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , form(form)
{
    installEventFilter(this);
}

void FormWindow::watch(QWidget* widget) { widget->installEventFilter(this); }

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The application decides whether and when the window goes; Qt must not hide it on its own.
    event->ignore();
    Application::instance().windowLife().report(form, WindowLife::Event::Close);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        lastRelease = { key->key(), key->timestamp() };
        return false;
    }
    const bool isKey = event->type() == QEvent::KeyPress;
    const bool isShortcutCheck = event->type() == QEvent::ShortcutOverride;
    if (!isKey && !isShortcutCheck)
        return QWidget::eventFilter(watched, event);
    // A key a control leaves unused travels on to the window; it was seen at the control.
    if (watched == this && focusWidget() && focusWidget() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool isRepeat = isHeld(*key);
    if (isShortcutCheck) {
        // Claiming a held key keeps it from working an access key again and again; the key
        // press that follows clicks nothing either.
        if (!isRepeat)
            return false;
        key->accept();
        return true;
    }
    // A chord with Alt or the logo key types nothing; Alt with a letter has already been taken
    // as an access key by then.
    if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return true;
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    std::int16_t code = 0;
    if (key->key() == Qt::Key_Escape)
        code = Form::KeyEscape;
    else if (!key->text().isEmpty())
        code = static_cast<std::int16_t>(key->text().at(0).unicode());
    else
        return false; // keys that type no character are not delivered
    if (form.keyTyped(code, isEnter, isRepeat))
        return true;
    // A held key must not press the button again: its next release would click it.
    return isRepeat && qobject_cast<QAbstractButton*>(watched);
}

bool FormWindow::isHeld(const QKeyEvent& key) const
{
    // X repeats a held key as a release and a press at the same moment, and Qt does not always
    // mark the pair as a repeat. A key event made without a time is never taken for one.
    return key.isAutoRepeat()
        || (key.timestamp() != 0 && key.key() == lastRelease.key
            && key.timestamp() == lastRelease.timestamp);
}

} // namespace toolkit
