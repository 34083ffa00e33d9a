#pragma once

#include "toolkit/colour.h"
#include "toolkit/control.h"

namespace toolkit {

// A solid straight line between two points, in twips; its box is the line's extent.
class Line : public Control {
public:
    Line(Form& owner, std::string name, float x1, float y1, float x2, float y2, int widthPixels,
        Colour colour);

    Role role() const override { return Role::Separator; }
};

} // namespace toolkit
