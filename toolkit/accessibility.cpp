#include "toolkit/accessibility.h"

#include "toolkit/command_button.h"
#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/form_window.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/line.h"
#include "toolkit/picture_box.h"
#include "toolkit/qt_conversions.h"
#include "toolkit/shape.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>

namespace toolkit {

// What the accessible interfaces read of a form: its controls, their spoken values, its buttons.
struct AccessibleForm {
    static Form* of(QWidget* widget)
    {
        QWidget* window = widget->isWindow() ? widget : widget->parentWidget();
        auto* formWindow = dynamic_cast<FormWindow*>(window);
        return formWindow ? &formWindow->shownForm() : nullptr;
    }

    static Control* control(const Form& form, const QWidget* widget)
    {
        for (Control* control : form.controls) {
            if (control->widget() == widget)
                return control;
        }
        return nullptr;
    }

    static const Spoken* spoken(const Form& form, const Control& control)
    {
        // "Image2(3)" is a member of the array "Image2".
        const std::string& name = control.Name();
        const std::string array = name.substr(0, name.find('('));
        for (const Spoken& entry : form.spoken) {
            if (entry.control == array)
                return &entry;
        }
        return nullptr;
    }

    static bool readAsDialog(const Form& form) { return form.readAsDialog; }
    static bool isDefault(const Form& form, const Control& c) { return form.defaultButton == &c; }
    static bool isCancel(const Form& form, const Control& c) { return form.cancelButton == &c; }

    // "score 0, lives 3": what the form's counters say now.
    static QString counters(const Form& form);
    static const std::vector<Control*>& controls(const Form& form) { return form.controls; }
};

namespace {

QString spokenName(const Form& form, const Control& control);

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QAccessible::Role role() const override
    {
        const Form* form = AccessibleForm::of(widget());
        return form && AccessibleForm::readAsDialog(*form) ? QAccessible::Dialog
                                                           : QAccessible::Window;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// One interface for every kind of control: it finds its control when asked, since Qt may ask
// while the control is still being made.
class ControlAccessible : public QAccessibleWidget {
public:
    explicit ControlAccessible(QWidget* widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessible::Role role() const override
    {
        const Control* c = control();
        if (dynamic_cast<const CommandButton*>(c))
            return QAccessible::Button;
        if (const auto* label = dynamic_cast<const Label*>(c)) {
            const Spoken* spoken = AccessibleForm::spoken(*AccessibleForm::of(widget()), *label);
            return spoken && spoken->counts ? QAccessible::Notification : QAccessible::StaticText;
        }
        if (dynamic_cast<const Line*>(c))
            return QAccessible::Separator;
        if (dynamic_cast<const Image*>(c) || dynamic_cast<const Shape*>(c)
            || dynamic_cast<const PictureBox*>(c))
            return QAccessible::Graphic;
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const Form* form = AccessibleForm::of(widget());
        const Control* c = control();
        if (!form || !c)
            return QAccessibleWidget::text(t);
        const Spoken* spoken = AccessibleForm::spoken(*form, *c);
        switch (t) {
        case QAccessible::Name: {
            // The counters lead, so that their news comes first when the name is said again.
            QString name = spokenName(*form, *c);
            if (widget()->focusPolicy() & Qt::TabFocus) {
                const QString counters = AccessibleForm::counters(*form);
                if (!counters.isEmpty())
                    name = name.isEmpty() ? counters : counters + ", " + name;
            }
            return name;
        }
        case QAccessible::Description:
            return spoken ? toQString(spoken->description) : QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const Form* form = AccessibleForm::of(widget());
        const Control* c = control();
        if (form && c && AccessibleForm::isDefault(*form, *c))
            s.defaultButton = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction() || !pressable()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Clicked on the next turn of the event loop: a handler that opens a message box would
        // otherwise hold the screen reader's call until the box is answered.
        QMetaObject::invokeMethod(
            widget(),
            [widget = widget()] {
                const Form* form = AccessibleForm::of(widget);
                Control* c = form ? AccessibleForm::control(*form, widget) : nullptr;
                if (auto* button = dynamic_cast<CommandButton*>(c))
                    button->click();
                else if (auto* label = dynamic_cast<Label*>(c))
                    label->click();
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action != pressAction() || !pressable())
            return QAccessibleWidget::keyBindingsForAction(action);
        QStringList keys;
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            const QKeySequence accessKey = QKeySequence::mnemonic(button->text());
            if (!accessKey.isEmpty())
                keys << accessKey.toString(QKeySequence::NativeText);
        }
        // Qt has no state for the cancel button: its key says it.
        const Form* form = AccessibleForm::of(widget());
        if (form && AccessibleForm::isDefault(*form, *control()))
            keys << QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
        if (form && AccessibleForm::isCancel(*form, *control()))
            keys << QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText);
        return keys;
    }

private:
    Control* control() const
    {
        const Form* form = AccessibleForm::of(widget());
        return form ? AccessibleForm::control(*form, widget()) : nullptr;
    }

    bool pressable() const
    {
        const Control* c = control();
        if (dynamic_cast<const CommandButton*>(c))
            return true;
        const auto* label = dynamic_cast<const Label*>(c);
        return label && label->clickable();
    }
};

QString spokenName(const Form& form, const Control& control)
{
    const Spoken* spoken = AccessibleForm::spoken(form, control);
    QString caption;
    if (auto* button = qobject_cast<QAbstractButton*>(control.widget()))
        caption = QString(button->text()).remove('&');
    else if (auto* label = dynamic_cast<const Label*>(&control))
        caption = toQString(label->Caption());
    if (!spoken || spoken->name.empty())
        return caption;
    return caption.isEmpty() ? toQString(spoken->name) : toQString(spoken->name) + ' ' + caption;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (widget->isWindow())
        return dynamic_cast<FormWindow*>(widget) ? new FormAccessible(widget) : nullptr;
    // A form's controls are the direct children of its window.
    if (dynamic_cast<FormWindow*>(widget->parentWidget()))
        return new ControlAccessible(widget);
    return nullptr;
}

} // namespace

QString AccessibleForm::counters(const Form& form)
{
    QStringList said;
    for (const Control* control : form.controls) {
        const Spoken* spoken = AccessibleForm::spoken(form, *control);
        if (spoken && spoken->counts)
            said << spokenName(form, *control);
    }
    return said.join(", ");
}

void installAccessibility() { QAccessible::installFactory(factory); }

void captionShown(const Label& label)
{
    // Nothing listens unless a screen reader has turned Qt's accessibility on.
    if (!QAccessible::isActive())
        return;
    Form* form = AccessibleForm::of(label.widget());
    const Spoken* spoken = form ? AccessibleForm::spoken(*form, label) : nullptr;
    if (!spoken || !spoken->counts)
        return;
    // Qt 6.4 tells of a new name without the text, which Orca 43 then cannot say; a notification
    // that shows it says at once.
    QAccessibleEvent shown(label.widget(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    for (const Control* control : AccessibleForm::controls(*form)) {
        if (control->widget()->focusPolicy() & Qt::TabFocus) {
            QAccessibleEvent event(control->widget(), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace toolkit
