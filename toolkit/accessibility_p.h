#pragma once

#include <functional>
#include <string>

namespace toolkit {

class Label;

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

// Exposes the toolkit's windows and controls through Qt's accessibility interfaces; called once,
// before the first window is made.
void installAccessibility();

// A label shows a new caption: a counter tells its listener.
void captionShown(const Label& label);

// Where a counter's news goes: to a screen reader through Qt, or to a test that listens in its
// place (Qt sends nothing while no screen reader is on); an empty listener gives it back to Qt.
using CounterListener = std::function<void(const Label& counter, const std::string& said)>;
void listenToCounters(CounterListener listener);

} // namespace toolkit
