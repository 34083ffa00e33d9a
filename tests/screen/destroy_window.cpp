// destroy_window ID: destroys an X window of another client, as a hostile or broken program
// would, and waits until the server has done it.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: destroy_window WINDOW-ID\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "destroy_window: cannot open the display\n");
        return 1;
    }
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, xcb_destroy_window_checked(connection, window)), &std::free);
    xcb_disconnect(connection);
    if (error) {
        std::fprintf(stderr, "destroy_window: X error %d\n", error->error_code);
        return 1;
    }
    return 0;
}
