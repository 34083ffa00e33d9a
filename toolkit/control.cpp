/*
 * Keeps a control's exact twip values and copies them to its Qt widget later, when syncWidget runs
 * after changed() has scheduled it with the form.
 */
#include "toolkit/control.h"

#include "toolkit/form.h"
#include "toolkit/qt_conversions_p.h"

#include <QWidget>

namespace toolkit {

Control::Control(Form& owner, std::string name, QWidget* widget, const Bounds& bounds)
    : owner(owner)
    , name(std::move(name))
    , qtWidget(widget)
    , bounds(bounds)
{
    // The parameter was moved from above, so this->name is needed to reach the member.
    qtWidget->setObjectName(toQString(this->name));
    qtWidget->setGeometry(toPixels(bounds));
    owner.add(*this);
}

Control::~Control()
{
    // The form lets go of the control while its widget still exists; deleting the widget also
    // detaches it from its Qt parent.
    owner.remove(*this);
    delete qtWidget;
}

void Control::setLeft(float value)
{
    bounds.left = value;
    changed();
}

void Control::setTop(float value)
{
    bounds.top = value;
    changed();
}

void Control::setWidth(float value)
{
    bounds.width = value;
    changed();
}

void Control::setHeight(float value)
{
    bounds.height = value;
    changed();
}

void Control::setVisible(bool value)
{
    visible = value;
    changed();
}

void Control::changed()
{
    // setLeft followed by setTop before a sync schedules the control once, and that sync applies
    // both.
    if (!syncPending) {
        syncPending = true;
        owner.scheduleSync(*this);
    }
}

void Control::syncWidget()
{
    qtWidget->setGeometry(toPixels(bounds));
    qtWidget->setVisible(visible);
}

} // namespace toolkit
