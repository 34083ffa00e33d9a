#pragma once

#include <QAccessible>
#include <QStringList>

// Stands in for a screen reader on the offscreen platform, which never turns Qt's accessibility
// on: turns it on as a reader's arrival does, and hears each counter's news from the events Qt
// sends, as "Label2: score 1". One at a time; accessibility goes off again when it goes.
class ScreenReader {
public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // A counter's kind, by what this Qt can send: announcements, or else a notification shown
    // anew.
    static QAccessible::Role counterRole();

    const QStringList& counterNews() const { return news; }

private:
    static void hear(QAccessibleEvent* event);

    static inline QStringList news;
};
