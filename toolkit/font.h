#pragma once

#include <string>

namespace toolkit {

struct Font {
    std::string name;
    float points = 8;
    int weight = 400; // 400 regular, 700 bold
    bool italic = false;
    int charset = 0; // kept with the design; Qt picks glyphs by text, not by charset
};

} // namespace toolkit
