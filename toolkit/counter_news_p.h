#pragma once

#include <QAccessible>

class QObject;
class QString;

namespace toolkit {

// How a counter's new value reaches a listener, by what this Qt can send. A Qt with announcements
// has it said outright; an older one shows the counter anew as a notification, which Orca says at
// once, since it cannot say the name change that Qt 6.4 sends without its text.
struct CounterNews {
    static QAccessible::Role role();
    static void tell(QObject* counter, const QString& said);
};

} // namespace toolkit
