// A mouse for a headless compositor: a Wayland client of wlroots' virtual pointer protocol.
// It reads "click X Y WIDTH HEIGHT" lines (a place in a layout of that size), clicks the left
// button there and answers "ok" once the compositor has taken the events. Running all along, it
// gives the seat a pointer before any game starts, as a desktop's mouse does.
#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The protocol's requests, declared here: Debian ships the protocol only inside the compositor.
const wl_interface* noTypes[5] = {};
extern const wl_interface pointerInterface;
const wl_interface* createTypes[] = { &wl_seat_interface, &pointerInterface };
const wl_message managerRequests[] = {
    { "create_virtual_pointer", "?on", createTypes },
    { "destroy", "", noTypes },
};
const wl_interface managerInterface
    = { "zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr };
const wl_message pointerRequests[] = {
    { "motion", "uff", noTypes },
    { "motion_absolute", "uuuuu", noTypes },
    { "button", "uuu", noTypes },
    { "axis", "uuf", noTypes },
    { "frame", "", noTypes },
    { "axis_source", "u", noTypes },
    { "axis_stop", "uu", noTypes },
    { "axis_discrete", "uufi", noTypes },
    { "destroy", "", noTypes },
};
const wl_interface pointerInterface
    = { "zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr };

enum PointerRequest : uint32_t { MotionAbsolute = 1, Button = 2, Frame = 4 };

wl_proxy* manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, managerInterface.name) == 0)
        manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) { }

const wl_registry_listener registryListener = { global, globalRemove };

uint32_t now()
{
    timespec time {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<uint32_t>(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

void send(wl_proxy* pointer, uint32_t request, auto... arguments)
{
    wl_proxy_marshal_flags(pointer, request, nullptr, 1, 0, arguments...);
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::cerr << "no Wayland display\n";
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::cerr << "the compositor offers no virtual pointer\n";
        return 1;
    }
    auto* pointer = wl_proxy_marshal_flags(
        manager, 0, &pointerInterface, 1, 0, static_cast<wl_seat*>(nullptr), nullptr);
    wl_display_roundtrip(display);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        uint32_t x = 0, y = 0, width = 0, height = 0;
        if (!(words >> verb >> x >> y >> width >> height) || verb != "click") {
            std::cout << "what?" << std::endl;
            continue;
        }
        // Each step taken by the compositor before the next, as a hand would: the move, the
        // press, the release. The move comes from a pixel away: a pointer that stays where it
        // was tells no window that opened under it since that it is there.
        send(pointer, MotionAbsolute, now(), x + 1, y + 1, width, height);
        send(pointer, Frame);
        wl_display_roundtrip(display);
        send(pointer, MotionAbsolute, now(), x, y, width, height);
        send(pointer, Frame);
        wl_display_roundtrip(display);
        send(pointer, Button, now(), uint32_t(BTN_LEFT), uint32_t(WL_POINTER_BUTTON_STATE_PRESSED));
        send(pointer, Frame);
        wl_display_roundtrip(display);
        send(
            pointer, Button, now(), uint32_t(BTN_LEFT), uint32_t(WL_POINTER_BUTTON_STATE_RELEASED));
        send(pointer, Frame);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::cout << "ok" << std::endl;
    }
    wl_display_disconnect(display);
    return 0;
}
