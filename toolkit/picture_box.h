#pragma once

#include "toolkit/control.h"

#include <string>

namespace toolkit {

// A sunken box showing a picture at its own size from the top-left of its inside, clipped.
// It takes the keyboard focus.
class PictureBox : public Control {
public:
    PictureBox(Form& owner, std::string name, const Bounds& bounds, const std::string& picture);

    Role role() const override { return Role::Graphic; }
};

} // namespace toolkit
