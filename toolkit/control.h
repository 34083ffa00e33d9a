#pragma once

#include "toolkit/bounds.h"

#include <string>

class QWidget;

namespace toolkit {

class Form;

// A visible control of a form. It keeps the exact twip values it was given, because the game
// compares positions for equality; its widget only mirrors them at the nearest pixel. It joins
// its form as it is made, which brings its widget up to date: control.cpp and form.cpp include
// each other's header.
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

    // What each kind of control says it is to a screen reader, as each Qt widget comes with its
    // accessible interface: what it is, the text it shows, whether the user can click it.
    enum class Role { Graphic, Text, Button, Separator };
    virtual Role role() const = 0;
    // As designed: in a button's caption "&" marks the access key.
    virtual std::string shownText() const { return {}; }
    virtual bool clickable() const { return false; }
    // Clicks it as the user would; the handler, if any, runs now.
    virtual void click() { }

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
