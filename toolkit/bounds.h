#pragma once

namespace toolkit {

// A control's box in twips, relative to its window's client area.
struct Bounds {
    float left = 0, top = 0, width = 0, height = 0;
};

} // namespace toolkit
