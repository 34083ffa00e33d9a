/*
 * Shows a caption and turns clicks on it into handler runs. The control holds the caption and the
 * widget follows it: setting a caption refits the box and marks the control changed, and a later
 * sync copies the text across and reports it as shown. Clicks go from the widget to the label,
 * which runs its handler through the application's entry.
 */
#include "toolkit/label.h"

#include "toolkit/accessibility_p.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QLabel>
#include <QMouseEvent>

namespace toolkit {

namespace {

// Tells its label of a click: a release of the left button over it.
class LabelWidget : public QLabel {
public:
    LabelWidget(Form& owner, Label& label)
        : QLabel(owner.widget())
        , label(label)
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release arrives here even after the pointer was dragged off the pressed label; the
        // bounds test drops that click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            label.click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    Label& label;
};

// Runs before the label's own members exist, so the label may only be passed on as a reference
// here.
QLabel* makeWidget(Form& owner, Label& of, const LabelDesign& design)
{
    auto* label = new LabelWidget(owner, of);
    QPalette palette = label->palette();
    if (design.fore)
        palette.setColor(QPalette::WindowText, toQColor(*design.fore));
    if (design.back) {
        palette.setColor(QPalette::Window, toQColor(*design.back));
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    if (design.font)
        label->setFont(toQFont(*design.font));
    const Qt::Alignment horizontal
        = design.alignment == Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(design.wordWrap);
    // A caption such as "<b>" is shown as typed, not taken as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

Label::Label(Form& owner, std::string name, const Bounds& bounds, const LabelDesign& design)
    : Control(owner, std::move(name), makeWidget(owner, *this, design), bounds)
    , caption(design.caption)
    , autoSize(design.autoSize)
{
    // Shown only now that the control is its form's: the news of the name, which a screen
    // reader keeps, says the control's name, not the bare widget's.
    static_cast<QLabel*>(widget())->setText(toQString(caption));
    fitToText();
    // The widget already has the caption, so this sync does not report it through captionShown.
    syncWidget();
}

void Label::setCaption(const std::string& text)
{
    caption = text;
    fitToText();
    changed();
}

void Label::onClick(std::function<void()> clickHandler) { handler = std::move(clickHandler); }

bool Label::clickable() const { return bool(handler); }

// Does nothing while no handler is set or the application takes no input.
void Label::click() { Application::instance().run(form(), Application::Trigger::Input, handler); }

void Label::syncWidget()
{
    auto* label = static_cast<QLabel*>(widget());
    const QString text = toQString(caption);
    // A caption changed from "5" to "6" and back before the sync reports nothing.
    if (label->text() != text) {
        label->setText(text);
        captionShown(*this);
    }
    Control::syncWidget();
}

// Measures the caption as a single line in the widget's font, which has to be set by then. An
// empty caption gets no width but keeps the line's height.
void Label::fitToText()
{
    if (!autoSize)
        return;
    const QFontMetrics metrics = widget()->fontMetrics();
    setWidth(toTwips(metrics.horizontalAdvance(toQString(caption))));
    setHeight(toTwips(metrics.height()));
}

} // namespace toolkit
