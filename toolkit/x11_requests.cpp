/*
 * Sends X requests about a window, known by its native id, over the connection Qt itself uses;
 * where Qt runs on another platform there is none, and nothing is sent.
 */
#include "toolkit/x11_requests_p.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>

namespace toolkit::x11 {

namespace {

xcb_connection_t* connection()
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void tellMapped(std::uint64_t id)
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    xcb_map_notify_event_t map {};
    map.response_type = XCB_MAP_NOTIFY;
    map.event = static_cast<xcb_window_t>(id);
    map.window = static_cast<xcb_window_t>(id);
    // An event goes as its 32 bytes; an empty mask sends it to the window's creator alone.
    char event[32] {};
    static_assert(sizeof(map) <= sizeof(event));
    std::memcpy(event, &map, sizeof(map));
    // The server marks the event as sent by a client, so WindowSystemWatch lets it through to Qt
    // only if ownMap already names this window.
    xcb_send_event(x, 0, static_cast<xcb_window_t>(id), XCB_EVENT_MASK_NO_EVENT, event);
    xcb_flush(x);
}

void focus(std::uint64_t id)
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    // Should the window stop being viewable, the focus falls back to its parent.
    xcb_set_input_focus(
        x, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(id), XCB_TIME_CURRENT_TIME);
    xcb_flush(x);
}

} // namespace toolkit::x11
