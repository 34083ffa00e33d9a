#include "toolkit/window_system_watch.h"

#include "toolkit/form_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace toolkit {

namespace {

constexpr std::uint8_t EventCode = 0x7f; // the high bit marks an event sent by another client
constexpr std::uint32_t IconicState = 3;

QWidget* topLevelWith(quint32 id)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->internalWinId() == id)
            return window;
    }
    return nullptr;
}

xcb_connection_t* connection()
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A window manager iconifies a window by unmapping it, after marking it so in WM_STATE.
bool isIconified(xcb_connection_t* x, quint32 id)
{
    static const xcb_atom_t wmState = [x] {
        const auto cookie = xcb_intern_atom(x, 0, 8, "WM_STATE");
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(x, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    const auto cookie = xcb_get_property(x, 0, id, wmState, wmState, 0, 1);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == IconicState;
}

} // namespace

bool WindowSystemWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & EventCode) {
    case 0:
        return gone.contains(reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id);
    case XCB_DESTROY_NOTIFY: {
        const quint32 id = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        if (QWidget* window = topLevelWith(id)) {
            gone.insert(id);
            if (auto* form = dynamic_cast<FormWindow*>(window))
                form->setDestroyedOutside();
            destroyed(*window);
        }
        return false;
    }
    case XCB_UNMAP_NOTIFY: {
        const quint32 id = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        // A window the program hid itself is no longer visible by the time X says so.
        if (QWidget* window = topLevelWith(id); window && window->isVisible())
            unmapped(*window, id);
        return false;
    }
    case XCB_MAP_NOTIFY: {
        const quint32 id = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        if (auto* form = dynamic_cast<FormWindow*>(topLevelWith(id)))
            form->setUnmappedOutside(false);
        return false;
    }
    }
    return false;
}

void WindowSystemWatch::destroyed(QWidget& window)
{
    // Later, outside Qt's handling of the event: closing a window may destroy widgets.
    QMetaObject::invokeMethod(
        &window,
        [&window] {
            if (auto* form = dynamic_cast<FormWindow*>(&window)) {
                if (form->isDestroyedOutside())
                    form->destroyedOutside();
            } else if (auto* box = qobject_cast<QMessageBox*>(&window)) {
                // The one answer a message box has.
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
            }
        },
        Qt::QueuedConnection);
}

void WindowSystemWatch::unmapped(QWidget& window, quint32 id)
{
    xcb_connection_t* x = connection();
    if (!x || isIconified(x, id))
        return;
    if (auto* form = dynamic_cast<FormWindow*>(&window)) {
        form->setUnmappedOutside(true);
    } else if (qobject_cast<QMessageBox*>(&window)) {
        // Nothing else runs until the box is answered: it must stay where the player sees it.
        xcb_map_window(x, id);
        xcb_flush(x);
    }
}

} // namespace toolkit
