/*
 * Runs a program on an X display and lets a probe act on its window through raw XCB calls. The
 * constructor opens the connection and asks for map events on the root window; start forks the
 * program and picks its window out of those events. Focus, damage and pixel calls then need that
 * window, while keys go to whatever holds the focus. Events share one queue: waitEvent hands them
 * out and its caller frees them. stop ends the program and forgets the window, after which start
 * can run again on the same connection.
 */
#include "xsession.h"

#include <xcb/shm.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so the deleter is free rather
// than delete.
template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> Owned<Reply> own(Reply* reply) { return Owned<Reply>(reply, &std::free); }

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 lets the server create an atom that no client has named yet, so XCB_ATOM_NONE comes
    // back only when there is no reply.
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    const auto reply = own(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length is in 32-bit units, so at most 1024 bytes are read. A property of another type
    // than asked for comes back with an empty value.
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 256);
    const auto reply = own(xcb_get_property_reply(connection, cookie, nullptr));
    // The window may be gone by the time it is asked; that reads as an empty property.
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

} // namespace

Rect parseRect(const std::string& text)
{
    Rect rect;
    // "10,20,300,200" fills all four fields; "10,20,300" converts only three and fails. Negative X
    // and Y pass, but a width or height of 0 does not.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) != 4
        || rect.width <= 0 || rect.height <= 0)
        fail("not a rectangle X,Y,W,H: " + text);
    return rect;
}

bool Pixels::contains(std::uint32_t colour) const
{
    // The colour must have its top byte clear, because grab clears that byte in every stored
    // pixel.
    return std::find(values.begin(), values.end(), colour) != values.end();
}

XSession::XSession()
{
    // A probe that gives up does not leave the program under test running.
    setCleanupOnFailure([this] {
        // The guard matters beyond tidiness: kill with -1, the value when nothing is running,
        // would signal every process this user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    });
    int screenNumber = 0;
    conn = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    if (xcb_connection_has_error(conn))
        fail("cannot open the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // For a display such as ":0.1" the screen number is 1, and one step leads to the second
    // screen.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;

    // DAMAGE answers nothing until its version has been asked for.
    const auto* damageExtension = xcb_get_extension_data(conn, &xcb_damage_id);
    const auto* testExtension = xcb_get_extension_data(conn, &xcb_test_id);
    const auto* shmExtension = xcb_get_extension_data(conn, &xcb_shm_id);
    if (!damageExtension || !damageExtension->present || !testExtension || !testExtension->present
        || !shmExtension || !shmExtension->present)
        fail("the display lacks DAMAGE, XTEST or MIT-SHM");
    // The server assigns extension event numbers at run time, so isDamage needs this base to
    // recognise a report.
    damageEvent = damageExtension->first_event;
    std::free(xcb_damage_query_version_reply(conn,
        xcb_damage_query_version(conn, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    std::free(xcb_test_get_version_reply(conn, xcb_test_get_version(conn, 2, 2), nullptr));

    // Substructure events on the root report the mapping of its direct children, the top-level
    // windows that start waits for.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn);
}

XSession::~XSession()
{
    // The cleanup holds a pointer to this object, so it is dropped before the object goes away.
    // stop and the detach below still need the connection, which is why it closes last.
    setCleanupOnFailure({});
    stop();
    if (shmMemory) {
        xcb_shm_detach(conn, shmSegment);
        shmdt(shmMemory);
    }
    xcb_disconnect(conn);
}

Clock::time_point XSession::start(char* const argv[], const std::string& title)
{
    // Both atoms cost a round trip to the server, so they are fetched before the clock starts and
    // stay out of the start-up time.
    const xcb_atom_t netWmName = atom(conn, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(conn, "UTF8_STRING");
    const auto started = Clock::now();
    pid = fork();
    if (pid < 0)
        fail("cannot fork");
    if (pid == 0) {
        // execvp returns only on failure. The child then leaves by _exit, which runs none of the
        // exit handlers and flushes none of the buffers it copied from the parent.
        execvp(argv[0], argv);
        std::perror("exec");
        _exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!win) {
        // An event ends the wait at once; the 100 ms slices only make sure that the deadline and
        // the child's exit are checked when no event comes.
        xcb_generic_event_t* event = waitEvent(Clock::now() + std::chrono::milliseconds(100));
        // The top bit marks events sent by another client, so it is masked off before the type is
        // compared.
        if (event && (event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // The title is compared only when the window is mapped, so the program has to set it
            // before then. Either the UTF-8 name or the older WM_NAME may match.
            if (property(conn, map->window, netWmName, utf8) == title
                || property(conn, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title)
                win = map->window;
        }
        std::free(event);
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, so a
        // program that dies early does not cost the full 30 seconds.
        if (!win && (Clock::now() > deadline || waitpid(pid, nullptr, WNOHANG) == pid))
            fail("the window \"" + title + "\" never mapped");
    }
    return started;
}

void XSession::stop()
{
    // A second call, such as the destructor's after an explicit stop, finds pid at -1 and has no
    // process to signal.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
    if (damage)
        xcb_damage_destroy(conn, damage);
    damage = 0;
    win = 0;
    xcb_flush(conn);
    // Whatever the old window still reported is of no use to the next one.
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn))
        std::free(event);
}

void XSession::focus()
{
    xcb_set_input_focus(conn, XCB_INPUT_FOCUS_POINTER_ROOT, win, XCB_CURRENT_TIME);
    xcb_flush(conn);
}

void XSession::watchDamage()
{
    damage = xcb_generate_id(conn);
    // At the raw level each rectangle is reported as it is drawn, with no need to subtract damage
    // before the next report.
    xcb_damage_create(conn, damage, win, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(conn);
}

bool XSession::isDamage(const xcb_generic_event_t* event) const
{
    return (event->response_type & 0x7f) == damageEvent + XCB_DAMAGE_NOTIFY;
}

xcb_generic_event_t* XSession::waitEvent(Clock::time_point deadline)
{
    pollfd fd { xcb_get_file_descriptor(conn), POLLIN, 0 };
    for (;;) {
        // The queue is checked before sleeping: XCB may already have read an event off the socket,
        // and poll would then wait although one is ready.
        if (xcb_generic_event_t* event = xcb_poll_for_event(conn))
            return event;
        if (xcb_connection_has_error(conn))
            fail("the display went away");
        // Rounding up turns 0.4 ms left into 1 ms; rounding down would give 0 and end the wait
        // before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return nullptr;
        // The result is not needed: data, a timeout and a signal all lead back to the checks at
        // the top of the loop.
        poll(&fd, 1, int(left.count()));
    }
}

std::uint8_t XSession::keycodeFor(char key)
{
    const xcb_setup_t* setup = xcb_get_setup(conn);
    // X keycodes lie between 8 and 255, so the count is at most 248 and fits in eight bits.
    const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const auto reply = own(xcb_get_keyboard_mapping_reply(
        conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, count), nullptr));
    if (!reply)
        fail("no keyboard mapping");
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perCode = reply->keysyms_per_keycode;
    // Latin-1 characters are their own keysyms; the first column is the key without Shift.
    for (int code = 0; code < count; ++code) {
        // Each keycode owns perCode consecutive entries. With 7 per code and a lowest keycode of
        // 8, code 30 reads entry 210 and stands for keycode 38.
        if (keysyms[code * perCode] == xcb_keysym_t(static_cast<unsigned char>(key)))
            return std::uint8_t(setup->min_keycode + code);
    }
    fail(std::string("no key types ") + key);
}

void XSession::press(char key)
{
    xcb_test_fake_input(conn, XCB_KEY_PRESS, keycodeFor(key), XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(conn);
}

void XSession::release(char key)
{
    xcb_test_fake_input(conn, XCB_KEY_RELEASE, keycodeFor(key), XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(conn);
}

void XSession::type(const std::string& keys, std::chrono::milliseconds gap)
{
    for (char key : keys) {
        press(key);
        release(key);
        // The gap also follows the last key, so five keys with 20 ms take at least 100 ms.
        std::this_thread::sleep_for(gap);
    }
}

Pixels XSession::grab(const Rect& rect)
{
    const std::size_t size = std::size_t(rect.width) * std::size_t(rect.height) * 4;
    // The segment is kept between calls and only ever replaced by a larger one; a smaller
    // rectangle uses the front of it.
    if (size > shmSize) {
        if (shmMemory) {
            xcb_shm_detach(conn, shmSegment);
            shmdt(shmMemory);
        }
        shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shmId < 0)
            fail("no shared memory");
        shmMemory = shmat(shmId, nullptr, 0);
        shmSegment = xcb_generate_id(conn);
        xcb_shm_attach(conn, shmSegment, std::uint32_t(shmId), 0);
        // A reply shows that the requests before it have been handled, so the server has attached
        // before the segment is marked for removal.
        std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
        // Gone as soon as both sides let go of it, whatever happens to this process.
        shmctl(shmId, IPC_RMID, nullptr);
        shmSize = size;
    }
    const auto reply = own(xcb_shm_get_image_reply(conn,
        xcb_shm_get_image(conn, win, std::int16_t(rect.x), std::int16_t(rect.y),
            std::uint16_t(rect.width), std::uint16_t(rect.height), 0x00ffffff,
            XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment, 0),
        nullptr));
    if (!reply)
        fail("cannot read the window's pixels");
    Pixels pixels { rect, std::vector<std::uint32_t>(size / 4) };
    // The reply comes after the server has written the image, so the copy sees a finished picture.
    // Copying also keeps earlier Pixels intact when the next grab overwrites the segment.
    std::memcpy(pixels.values.data(), shmMemory, size);
    for (auto& value : pixels.values)
        value &= 0x00ffffff;
    return pixels;
}
