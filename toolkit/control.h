#pragma once

#include "toolkit/bounds.h"

#include <string>

class QWidget;

namespace toolkit {

class Form;

// A visible control of a form. It keeps the exact twip values it was given, because the game
// compares positions for equality; its widget only mirrors them at the nearest pixel.
class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const std::string& Name() const { return name; }
    float Left() const { return bounds.left; }
    float Top() const { return bounds.top; }
    float Width() const { return bounds.width; }
    float Height() const { return bounds.height; }
    bool Visible() const { return visible; }

    void setLeft(float value);
    void setTop(float value);
    void setWidth(float value);
    void setHeight(float value);
    void setVisible(bool value);

    QWidget* widget() const { return qtWidget; }

    // Brings the widget up to date with the properties; the form calls it for changed controls.
    virtual void syncWidget();

protected:
    // Takes ownership of the widget, which must be a child of the form's window.
    Control(Form& owner, std::string name, QWidget* widget, const Bounds& bounds);
    void changed();
    // The form whose handlers the control's events run.
    Form& form() const { return owner; }

private:
    friend class Form;

    Form& owner;
    std::string name;
    QWidget* qtWidget;
    Bounds bounds;
    bool visible = true;
    bool syncPending = false;
};

} // namespace toolkit
