/*
 * Switches Qt's accessibility on while a ScreenReader lives and turns the events Qt then sends
 * into lines of "object name: text". Qt calls hear as a plain function, so the lines sit in a
 * static list, not in the reader. The Qt version decides which event counts as news: an
 * announcement from 6.8 on, a notification being shown before that.
 */
#include "screen_reader.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif

namespace {

// Qt's own accessibility autotests switch it on the same way: QAccessible::setActive does not
// reach the platform's switch.
void switchAccessibility(bool on)
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
}

} // namespace

ScreenReader::ScreenReader()
{
    // The list outlives its reader, so an earlier reader's news would otherwise be found here.
    news.clear();
    switchAccessibility(true);
    QAccessible::installUpdateHandler(hear);
}

ScreenReader::~ScreenReader()
{
    // With the handler gone first, switching off cannot add news.
    QAccessible::installUpdateHandler(nullptr);
    switchAccessibility(false);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

QAccessible::Role ScreenReader::counterRole() { return QAccessible::StaticText; }

void ScreenReader::hear(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::Announcement || !event->object())
        return;
    news << event->object()->objectName() + ": "
            + static_cast<QAccessibleAnnouncementEvent*>(event)->message();
}

#else

QAccessible::Role ScreenReader::counterRole() { return QAccessible::Notification; }

// A notification shown says its name.
void ScreenReader::hear(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::ObjectShow || !event->object())
        return;
    QAccessibleInterface* shown = event->accessibleInterface();
    if (!shown || shown->role() != QAccessible::Notification)
        return;
    news << event->object()->objectName() + ": " + shown->text(QAccessible::Name);
}

#endif
