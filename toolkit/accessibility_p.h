#pragma once

namespace toolkit {

class Control;

// Exposes the toolkit's windows and controls through Qt's accessibility interfaces; called once,
// before the first window is made.
void installAccessibility();

// A label shows a new caption: a counter tells the screen reader its news.
void captionShown(const Control& label);

} // namespace toolkit
