#pragma once

#include "toolkit/colour.h"
#include "toolkit/control.h"
#include "toolkit/font.h"

#include <functional>
#include <optional>
#include <string>

namespace toolkit {

enum class Alignment { Left, Centre };

struct LabelDesign {
    std::string caption;
    std::optional<Colour> fore; // none: the toolkit's text colour
    std::optional<Colour> back; // none: transparent
    std::optional<Font> font; // none: the form's
    Alignment alignment = Alignment::Left;
    bool autoSize = false; // width and height follow the text; left and top stay
    bool wordWrap = false;
};

// Text on a box filled with its background colour, no border; one line unless it wraps.
class Label : public Control {
public:
    Label(Form& owner, std::string name, const Bounds& bounds, const LabelDesign& design);

    const std::string& Caption() const { return caption; }
    void setCaption(const std::string& text);
    void onClick(std::function<void()> handler);
    void click() override;

    Role role() const override { return Role::Text; }
    std::string shownText() const override { return caption; }
    bool clickable() const override;

    void syncWidget() override;

private:
    void fitToText();

    std::string caption;
    bool autoSize;
    std::function<void()> handler;
};

} // namespace toolkit
