#include "toolkit/accessibility_p.h"

#include "toolkit/control.h"
#include "toolkit/counter_news_p.h"
#include "toolkit/dialog_texts_p.h"
#include "toolkit/form.h"
#include "toolkit/form_window_p.h"
#include "toolkit/qt_conversions_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace toolkit {

namespace {

// The form a widget is, or a control of: a form's controls are the direct children of its window.
// None for a window of Qt's own, such as a message box.
Form* formOf(QWidget* widget)
{
    QWidget* window = widget->isWindow() ? widget : widget->parentWidget();
    auto* formWindow = dynamic_cast<FormWindow*>(window);
    return formWindow ? &formWindow->shownForm() : nullptr;
}

Control* controlOf(const Form& form, const QWidget* widget)
{
    for (Control* control : form.formControls()) {
        if (control->widget() == widget)
            return control;
    }
    return nullptr;
}

QString shownText(const Control& control)
{
    const QString text = toQString(control.shownText());
    return control.role() == Control::Role::Button ? QString(text).remove('&') : text;
}

QString spokenName(const Form& form, const Control& control)
{
    const Spoken* spoken = form.spokenOf(control);
    const QString text = shownText(control);
    if (!spoken || spoken->name.empty())
        return text;
    return text.isEmpty() ? toQString(spoken->name) : toQString(spoken->name) + ' ' + text;
}

bool isCounter(const Form& form, const Control& control)
{
    const Spoken* spoken = form.spokenOf(control);
    return spoken && spoken->counts;
}

// A dialog's labels, in reading order: top to bottom, then left to right.
std::vector<const Control*> dialogLabels(const Form& form)
{
    std::vector<const Control*> labels;
    if (!form.readsAsDialog())
        return labels;
    for (const Control* control : form.formControls()) {
        if (control->role() == Control::Role::Text)
            labels.push_back(control);
    }
    std::ranges::stable_sort(labels, [](const Control* a, const Control* b) {
        return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
    });
    return labels;
}

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QAccessible::Role role() const override
    {
        const Form* form = formOf(widget());
        return form && form->readsAsDialog() ? QAccessible::Dialog : QAccessible::Window;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->windowTitle();
        // A dialog is described by what its labels show, so that a screen reader opening it
        // reads them all, short ones too, and nothing else, where it reads that once.
        if (t == QAccessible::Description && DialogTexts::asDescription()) {
            const Form* form = formOf(widget());
            QStringList shown;
            for (const Control* label : form ? dialogLabels(*form) : std::vector<const Control*> {})
                shown << toQString(label->shownText());
            return shown.join('\n');
        }
        return QAccessibleWidget::text(t);
    }
};

// One interface for every kind of control: it finds its control when asked, since Qt may ask
// while the control is still being made. A counter also offers its shown text, which is what a
// screen reader's review of the window reads ("Score = 0"), while its name says what it counts
// for the news of its changes ("score 2").
class ControlAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ControlAccessible(QWidget* widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessible::Role role() const override
    {
        const Control* c = control();
        if (!c)
            return QAccessibleWidget::role();
        switch (c->role()) {
        case Control::Role::Button:
            return QAccessible::Button;
        case Control::Role::Text:
            return isCounter(*formOf(widget()), *c) ? CounterNews::role() : QAccessible::StaticText;
        case Control::Role::Separator:
            return QAccessible::Separator;
        case Control::Role::Graphic:
            return QAccessible::Graphic;
        }
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const Form* form = formOf(widget());
        const Control* c = control();
        if (!form || !c)
            return QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name:
            return spokenName(*form, *c);
        case QAccessible::Description: {
            // Always there, so that a listener can ask for it again (Orca's Where Am I).
            const Spoken* spoken = form->spokenOf(*c);
            return spoken ? toQString(spoken->description) : QString();
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const Form* form = formOf(widget());
        const Control* c = control();
        if (form && c && form->isDefaultButton(*c))
            s.defaultButton = true;
        return s;
    }

    // A dialog's labels describe it (see FormAccessible): Qt 6.4 has no described-by relation,
    // and a label of a dialog that says what it labels is not read a second time as a loose one.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        const Form* form = formOf(widget());
        const Control* c = control();
        if ((match & QAccessible::Labelled) && form && c && c->role() == Control::Role::Text
            && form->readsAsDialog() && DialogTexts::asDescription())
            related.append({ QAccessible::queryAccessibleInterface(widget()->window()),
                QAccessible::Labelled });
        return related;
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
                const Form* form = formOf(widget);
                if (Control* c = form ? controlOf(*form, widget) : nullptr)
                    c->click();
            },
            Qt::QueuedConnection);
    }

    // AT-SPI's three fields: the access key (Alt with the underlined letter), the keys through
    // menus (none here), and the window's keys that press it wherever the focus is: Enter for
    // the default button, Escape for the cancel button.
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action != pressAction() || !pressable())
            return QAccessibleWidget::keyBindingsForAction(action);
        const Control* c = control();
        QString accessKey;
        if (c->role() == Control::Role::Button)
            accessKey = QKeySequence::mnemonic(toQString(c->shownText()))
                            .toString(QKeySequence::NativeText);
        QStringList windowKeys;
        const Form* form = formOf(widget());
        if (form && form->isDefaultButton(*c))
            windowKeys << QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
        if (form && form->isCancelButton(*c))
            windowKeys << QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText);
        if (accessKey.isEmpty() && windowKeys.isEmpty())
            return {};
        return { accessKey, QString(), windowKeys.join(", ") };
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && counter())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A counter's text: read only, one line, as its label draws it.
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = shown();
        if (offset < 0 || offset >= text.size())
            return {};
        const auto* label = qobject_cast<const QLabel*>(widget());
        if (!label)
            return {};
        const QFontMetrics metrics(label->font());
        const QRect drawn = label->style()->itemTextRect(
            metrics, label->contentsRect(), int(label->alignment()), true, text);
        const int left = drawn.left() + metrics.horizontalAdvance(text.left(offset));
        const QRect character(
            left, drawn.top(), metrics.horizontalAdvance(text.at(offset)), drawn.height());
        return QRect(label->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (characterRect(offset).contains(point))
                return offset;
        }
        return -1;
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    const Control* counter() const
    {
        const Form* form = formOf(widget());
        const Control* c = control();
        return form && c && c->role() == Control::Role::Text && isCounter(*form, *c) ? c : nullptr;
    }

    QString shown() const
    {
        const Control* c = counter();
        return c ? toQString(c->shownText()) : QString();
    }

    Control* control() const
    {
        const Form* form = formOf(widget());
        return form ? controlOf(*form, widget()) : nullptr;
    }

    bool pressable() const
    {
        const Control* c = control();
        return c && c->clickable();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (!formOf(widget))
        return nullptr;
    if (widget->isWindow())
        return new FormAccessible(widget);
    return new ControlAccessible(widget);
}

} // namespace

void installAccessibility() { QAccessible::installFactory(factory); }

void captionShown(const Control& label)
{
    // Nothing listens unless a screen reader has turned Qt's accessibility on.
    if (!QAccessible::isActive())
        return;
    const Form* form = formOf(label.widget());
    if (!form || !isCounter(*form, label))
        return;
    CounterNews::tell(label.widget(), spokenName(*form, label));
}

} // namespace toolkit
