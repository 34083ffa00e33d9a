#pragma once

#include "toolkit/colour.h"
#include "toolkit/control.h"

namespace toolkit {

// A solid straight line between two points, in twips; its box is the line's extent.
class Line : public Control {
public:
    Line(Form& owner, std::string name, float x1, float y1, float x2, float y2, int widthPixels,
        Colour colour);

    float X1() const { return x1; }
    float Y1() const { return y1; }
    float X2() const { return x2; }
    float Y2() const { return y2; }

private:
    float x1, y1, x2, y2;
};

} // namespace toolkit
