#pragma once

#include <cstdint>
#include <optional>

namespace toolkit {

// Colours that follow the desktop's colour scheme rather than a fixed value.
enum class SystemColour { ButtonText, MenuText };

struct Colour {
    constexpr Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
        : red(r)
        , green(g)
        , blue(b)
    {
    }
    constexpr Colour(SystemColour role)
        : system(role)
    {
    }

    std::uint8_t red = 0, green = 0, blue = 0;
    std::optional<SystemColour> system;
};

} // namespace toolkit
