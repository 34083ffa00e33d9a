/*
 * Remembers the frame margins of windows as they are resized and, when a resize shrinks the client
 * by just what the frame gained, asks for the old size back. The event itself is always passed on.
 */
#include "toolkit/frame_watch_p.h"

#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace toolkit {

bool FrameWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Resize || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !widget->windowHandle())
        return false;
    const QMargins now = widget->windowHandle()->frameMargins();
    if (!margins.contains(widget))
        connect(widget, &QObject::destroyed, this, [this, widget] { margins.remove(widget); });
    // A window's first resize compares equal to itself, so it only records the margins.
    const QMargins before = margins.value(widget, now);
    margins.insert(widget, now);
    const auto* resize = static_cast<const QResizeEvent*>(event);
    if (now == before || !resize->oldSize().isValid())
        return false;
    // The frame grew by what the client shrank: its size is the client's old one.
    const QSize grown(now.left() + now.right() - before.left() - before.right(),
        now.top() + now.bottom() - before.top() - before.bottom());
    // Margins grown by 6 and 33 match 524 x 431 becoming 518 x 398. The resize waits until this
    // event is delivered.
    if (resize->size() + grown == resize->oldSize())
        QTimer::singleShot(0, widget, [widget, size = resize->oldSize()] { widget->resize(size); });
    return false;
}

} // namespace toolkit
