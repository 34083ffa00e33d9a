#include "toolkit/counter_news_p.h"

#include <QString>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif

namespace toolkit {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

QAccessible::Role CounterNews::role() { return QAccessible::StaticText; }

void CounterNews::tell(QObject* counter, const QString& said)
{
    QAccessibleAnnouncementEvent event(counter, said);
    QAccessible::updateAccessibility(&event);
}

#else

// Qt 6.4 sends a new name or description with the object where the text belongs, and Orca 43
// says nothing of it ("bad content sent to speak()"); a notification that shows says its text.
QAccessible::Role CounterNews::role() { return QAccessible::Notification; }

void CounterNews::tell(QObject* counter, const QString&)
{
    QAccessibleEvent shown(counter, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

#endif

} // namespace toolkit
