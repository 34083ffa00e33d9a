#pragma once

#include <string>

namespace toolkit {

class Label;

// What a screen reader says of a control, beside its kind and state. A control array's name
// speaks for each of its members.
struct Spoken {
    std::string control;
    std::string name; // a label's is said before its caption: "score" "0"
    std::string description;
    bool counts = false; // a counter: the window's focusable controls say it before their name
};

// Exposes the toolkit's windows and controls through Qt's accessibility interfaces; called once,
// before the first window is made.
void installAccessibility();

// A label shows a new caption: a counter's news goes to the window's focusable controls, whose
// names say the counters, since a screen reader listens to the control that has the focus.
void captionShown(const Label& label);

} // namespace toolkit
