/*
 * Treats a label's caption as a number: one function parses it, the other adds to the parsed value
 * and writes the sum back.
 */
#include "game/counter_label.h"

#include "toolkit/label.h"

#include <charconv>
#include <stdexcept>
#include <string>

double counterValue(const toolkit::Label& label)
{
    const std::string& text = label.Caption();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole caption must be the number: "12x" stops at the x and throws, as does an empty
    // caption.
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("not a number: " + text);
    return value;
}

void addToCounter(toolkit::Label& label, double change)
{
    const double value = counterValue(label) + change;
    char text[32];
    // Fixed notation: the shortest form would write 100000 as "1e+05".
    const auto written
        = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
    label.setCaption(std::string(text, written.ptr));
}
