/*
 * Wraps a QPushButton so that a user's click and a call to click() take one path: Qt's clicked
 * signal, then Application::run, then the stored handler.
 */
#include "toolkit/command_button.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QPushButton>

namespace toolkit {

CommandButton::CommandButton(
    Form& owner, std::string name, const Bounds& bounds, const ButtonDesign& design)
    : Control(owner, std::move(name), new QPushButton(owner.widget()), bounds)
{
    auto* button = static_cast<QPushButton*>(widget());
    // Shown once the control is its form's (see Label).
    button->setText(toQString(design.caption));
    button->setAutoDefault(false);
    // The lambda reads handler at each click, so onClick may set or replace it after construction.
    QObject::connect(button, &QPushButton::clicked,
        [this] { Application::instance().run(form(), Application::Trigger::Input, handler); });
    if (design.isDefault)
        owner.setDefaultButton(*this);
    if (design.isCancel)
        owner.setCancelButton(*this);
}

std::string CommandButton::shownText() const
{
    // The caption is kept only in the Qt button, "&" included.
    return static_cast<QPushButton*>(widget())->text().toStdString();
}

void CommandButton::onClick(std::function<void()> clickHandler)
{
    handler = std::move(clickHandler);
}

void CommandButton::click() { static_cast<QPushButton*>(widget())->click(); }

} // namespace toolkit
