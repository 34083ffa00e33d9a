#pragma once

namespace toolkit {
class Label;
}

// A counter lives only as the text of its label: read as a number, changed, written back as
// plain decimal text ("9" + 1 is "10", "0" - 1 is "-1"), whatever the user's locale.
double counterValue(const toolkit::Label& label);
void addToCounter(toolkit::Label& label, double change);
