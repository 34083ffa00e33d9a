#pragma once

#include <cstdint>

// What the program asks of the X server itself, where Qt has no call for it; nothing off X.
namespace toolkit::x11 {

// Tells the program, and no other client, that its window is mapped, as the server told it once.
void tellMapped(std::uint64_t id);
// Gives the window the keyboard focus now, ahead of whatever the program asks next.
void focus(std::uint64_t id);

} // namespace toolkit::x11
