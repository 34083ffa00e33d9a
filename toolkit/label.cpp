#include "toolkit/label.h"

#include "toolkit/accessibility.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/qt_conversions.h"

#include <QLabel>
#include <QMouseEvent>

namespace toolkit {

namespace {

class LabelWidget : public QLabel {
public:
    explicit LabelWidget(Form& owner)
        : QLabel(owner.widget())
        , owner(owner)
    {
    }
    std::function<void()> clicked;

    void click()
    {
        if (clicked && Application::instance().acceptsInput()) {
            const Application::Handling handling(owner);
            clicked();
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click is a release of the left button over the label.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    Form& owner;
};

LabelWidget* makeWidget(Form& owner, const LabelDesign& design)
{
    auto* label = new LabelWidget(owner);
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
    label->setTextFormat(Qt::PlainText);
    label->setText(toQString(design.caption));
    return label;
}

} // namespace

Label::Label(Form& owner, std::string name, const Bounds& bounds, const LabelDesign& design)
    : Control(owner, std::move(name), makeWidget(owner, design), bounds)
    , caption(design.caption)
    , autoSize(design.autoSize)
{
    fitToText();
    syncWidget();
}

void Label::setCaption(const std::string& text)
{
    caption = text;
    fitToText();
    changed();
}

void Label::onClick(std::function<void()> handler)
{
    static_cast<LabelWidget*>(widget())->clicked = std::move(handler);
}

bool Label::clickable() const { return bool(static_cast<LabelWidget*>(widget())->clicked); }

void Label::click() { static_cast<LabelWidget*>(widget())->click(); }

void Label::syncWidget()
{
    auto* label = static_cast<QLabel*>(widget());
    const QString text = toQString(caption);
    if (label->text() != text) {
        label->setText(text);
        captionShown(*this);
    }
    Control::syncWidget();
}

void Label::fitToText()
{
    if (!autoSize)
        return;
    const QFontMetrics metrics = widget()->fontMetrics();
    setWidth(toTwips(metrics.horizontalAdvance(toQString(caption))));
    setHeight(toTwips(metrics.height()));
}

} // namespace toolkit
