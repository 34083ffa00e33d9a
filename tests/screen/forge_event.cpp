// forge_event destroy|unmap|map WINDOW: sends the owner of an X window an event about it that the
// X server did not generate, as any client may (SendEvent), and waits until the server has
// taken it. Sent with no event mask, it goes to the window's owner only, not to its window
// manager.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: forge_event destroy|unmap|map WINDOW-ID\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    union {
        xcb_destroy_notify_event_t destroy;
        xcb_unmap_notify_event_t unmap;
        xcb_map_notify_event_t map;
        char bytes[32];
    } event;
    std::memset(&event, 0, sizeof event);
    if (std::strcmp(argv[1], "destroy") == 0) {
        event.destroy = { .response_type = XCB_DESTROY_NOTIFY, .event = window, .window = window };
    } else if (std::strcmp(argv[1], "unmap") == 0) {
        event.unmap = { .response_type = XCB_UNMAP_NOTIFY, .event = window, .window = window };
    } else if (std::strcmp(argv[1], "map") == 0) {
        event.map = { .response_type = XCB_MAP_NOTIFY, .event = window, .window = window };
    } else {
        std::fprintf(stderr, "forge_event: no event \"%s\"\n", argv[1]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "forge_event: cannot open the display\n");
        return 1;
    }
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection,
            xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, event.bytes)),
        &std::free);
    xcb_disconnect(connection);
    if (error) {
        std::fprintf(stderr, "forge_event: X error %d\n", error->error_code);
        return 1;
    }
    return 0;
}
