#pragma once

#include "toolkit/control.h"

#include <string>

namespace toolkit {

// Shows a picture from its top-left corner, no border, no transparent colour. Unless stretched,
// its size is the picture's own and never changes.
class Image : public Control {
public:
    enum class Fit { PictureSize, Stretch };

    Image(Form& owner, std::string name, float left, float top, const std::string& picture);
    Image(Form& owner, std::string name, const Bounds& bounds, const std::string& picture, Fit fit);

    Role role() const override { return Role::Graphic; }
};

} // namespace toolkit
