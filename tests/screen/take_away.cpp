// take_away unmap|destroy ID: unmaps or destroys an X window of another client, as a hostile or
// broken program would, and returns once the server has done it.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    const bool unmap = argc == 3 && std::strcmp(argv[1], "unmap") == 0;
    if (argc != 3 || (!unmap && std::strcmp(argv[1], "destroy") != 0)) {
        std::fprintf(stderr, "usage: take_away unmap|destroy WINDOW-ID\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "take_away: cannot open the display\n");
        return 1;
    }
    // The check waits for the server's answer: the request has been carried out by then, before
    // the window's owner may have mapped it again.
    const xcb_void_cookie_t request = unmap ? xcb_unmap_window_checked(connection, window)
                                            : xcb_destroy_window_checked(connection, window);
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, request), &std::free);
    xcb_disconnect(connection);
    if (error) {
        std::fprintf(stderr, "take_away: X error %d\n", error->error_code);
        return 1;
    }
    return 0;
}
