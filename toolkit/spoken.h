#pragma once

#include <string>

namespace toolkit {

// What a screen reader says of a control, beside its kind and state. A control array's name
// speaks for each of its members. Every entry must name a control of its window: a window whose
// table names none is refused when it is made.
struct Spoken {
    std::string control;
    std::string name; // a label's is said before its caption: "score" "0"
    // What the control does. The focused control's is said as its window first has the focus,
    // not each time the focus comes back.
    std::string description;
    bool counts = false; // a counter: each new value is told to the listener
};

} // namespace toolkit
