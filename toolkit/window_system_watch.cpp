#include "toolkit/window_system_watch_p.h"

#include "toolkit/application.h"
#include "toolkit/message_box_p.h"
#include "toolkit/window_life_p.h"
#include "toolkit/x11_requests_p.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace toolkit {

namespace {

constexpr std::uint8_t SentEvent = 0x80; // set on an event that a client sent with SendEvent
constexpr std::uint32_t WithdrawnState = 0;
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

xcb_atom_t wmStateAtom(xcb_connection_t* x)
{
    static const xcb_atom_t wmState = atomNamed(x, "WM_STATE");
    return wmState;
}

// What the window manager says of a window in WM_STATE: nothing where none manages it, or none
// does any more.
std::optional<std::uint32_t> wmState(xcb_connection_t* x, quint32 id)
{
    const auto cookie = xcb_get_property(x, 0, id, wmStateAtom(x), wmStateAtom(x), 0, 1);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// A window manager that lets go of a window says so in WM_STATE, after it has put the window back
// on the root window where its frame was.
bool isReleased(const std::optional<std::uint32_t>& state)
{
    return !state || *state == WithdrawnState;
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
        if (type == XCB_MAP_NOTIFY && ownMap != 0
            && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == ownMap) {
            ownMap = 0;
            return false;
        }
        return type == XCB_DESTROY_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_MAP_NOTIFY;
    }
    WindowLife& life = Application::instance().windowLife();
    MessageBoxes& boxes = Application::instance().messageBoxes();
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
        if (!x || !life.isVisible(id))
            return false;
        // A window manager iconifies a window by unmapping it, after marking it so in WM_STATE.
        const std::optional<std::uint32_t> state = wmState(x, id);
        if (state == IconicState)
            return false;
        if (life.reportOutside(id, Event::UnmappedOutside)) {
            xcb_map_window(x, id);
            xcb_flush(x);
        }
        // Shown again before the window manager let it go, it would be placed anew.
        if (isReleased(state))
            life.reportOutside(id, Event::ReleasedOutside);
        return false;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        xcb_connection_t* x = connection();
        if (x && change->atom == wmStateAtom(x)
            && (change->state == XCB_PROPERTY_DELETE || isReleased(wmState(x, change->window))))
            life.reportOutside(change->window, Event::ReleasedOutside);
        return false;
    }
    case XCB_MAP_NOTIFY: {
        const quint32 id = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        life.reportOutside(id, Event::MappedOutside);
        return boxes.holdsMap(id);
    }
    case XCB_FOCUS_IN: {
        // Whichever window of the program the player comes back to (the box, or its owner by a
        // click anywhere on it), the box takes the focus, and is drawn from then on: Qt draws no
        // window it does not know to be mapped.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || !life.isVisible(focus->event))
            return false;
        if (const std::uint64_t box = boxes.cameBack(); box != 0) {
            ownMap = static_cast<quint32>(box);
            x11::tellMapped(box);
        }
        return false;
    }
    }
    return false;
}

} // namespace toolkit
