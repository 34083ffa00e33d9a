#pragma once

#include "toolkit/colour.h"
#include "toolkit/control.h"

namespace toolkit {

// An oval filling its box: a solid one-pixel outline, a diagonal cross-hatch inside on a
// transparent background, and its colour combined with what lies beneath by bitwise OR.
class Shape : public Control {
public:
    Shape(Form& owner, std::string name, const Bounds& bounds, Colour border, Colour hatch,
        bool visible);

    Role role() const override { return Role::Graphic; }
};

} // namespace toolkit
