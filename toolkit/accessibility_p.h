#pragma once

#include <functional>
#include <string>

namespace toolkit {

class Control;

// Exposes the toolkit's windows and controls through Qt's accessibility interfaces; called once,
// before the first window is made.
void installAccessibility();

// A label shows a new caption: a counter tells its listener.
void captionShown(const Control& label);

// Where a counter's news goes: to a screen reader through Qt, or to a test that listens in its
// place (Qt sends nothing while no screen reader is on); an empty listener gives it back to Qt.
using CounterListener = std::function<void(const Control& counter, const std::string& said)>;
void listenToCounters(CounterListener listener);

} // namespace toolkit
