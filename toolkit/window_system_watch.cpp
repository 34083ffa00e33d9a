#include "toolkit/window_system_watch_p.h"

#include "toolkit/application.h"
#include "toolkit/message_box_p.h"
#include "toolkit/window_life_p.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace toolkit {

namespace {

constexpr std::uint8_t SentEvent = 0x80; // set on an event that a client sent with SendEvent
constexpr std::uint32_t IconicState = 3;

xcb_connection_t* connection()
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* x, const char* name)
{
    const auto cookie = xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window manager iconifies a window by unmapping it, after marking it so in WM_STATE.
bool isIconified(xcb_connection_t* x, quint32 id)
{
    static const xcb_atom_t wmState = atomNamed(x, "WM_STATE");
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
    // Any client may send any event: a window's map, unmap or destruction that the server did not
    // report says nothing about the window, and Qt, which would believe it too, never sees it.
    if (event->response_type & SentEvent) {
        const std::uint8_t type = event->response_type & ~SentEvent;
        return type == XCB_DESTROY_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_MAP_NOTIFY;
    }
    WindowLife& life = Application::instance().windowLife();
    using Event = WindowLife::Event;
    switch (event->response_type) {
    case 0:
        return life.isDestroyedOutside(
            reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id);
    case XCB_DESTROY_NOTIFY:
        life.reportOutside(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window,
            Event::DestroyedOutside);
        return false;
    case XCB_UNMAP_NOTIFY: {
        const quint32 id = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        xcb_connection_t* x = connection();
        // Asked only of a window on screen: one the program hid may be gone by now.
        if (x && life.isVisible(id) && !isIconified(x, id)
            && life.reportOutside(id, Event::UnmappedOutside)) {
            xcb_map_window(x, id);
            xcb_flush(x);
        }
        return false;
    }
    case XCB_MAP_NOTIFY: {
        const quint32 id = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        life.reportOutside(id, Event::MappedOutside);
        // Kept from Qt, which would have the box take the focus from the program in front. The
        // window manager gives it the focus when the player comes back, as it gives a modal
        // window the focus its owner is given.
        const QWidget* box = boxOpenedBehind();
        return box && box->internalWinId() == id;
    }
    }
    return false;
}

} // namespace toolkit
