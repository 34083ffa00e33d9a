#pragma once

#include <QRect>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QObject;

namespace toolkit {

class Application;
class Form;

// The life of the program's windows: every way one is shown, closed or taken away comes here,
// and what it does depends on the state the window is in and on whether a message box is open.
// A window's state is read from what was done to it, each fact recorded once.
class WindowLife {
public:
    enum class State {
        Shown,
        Minimised,
        UnmappedOutside, // by another program; shown again, where it was, once no box is open
        DestroyedOutside, // by another program; goes as by its close box
        Closing, // its Unload hook runs
        Unloaded, // gone from the program, the object waiting for the event loop to delete it
    };
    enum class Event {
        Show, // the program shows it
        Close, // its close box, or the desktop's close (Alt+F4, a compositor's close)
        Unload, // the program unloads it
        UnmappedOutside,
        MappedOutside,
        // The window manager has let go of a window another program unmapped, or none held it.
        ReleasedOutside,
        DestroyedOutside,
    };

    explicit WindowLife(Application& app);
    WindowLife(const WindowLife&) = delete;
    WindowLife& operator=(const WindowLife&) = delete;
    ~WindowLife();

    State state(const Form& form) const;
    void report(Form& form, Event event);

    // What another program did to a window of the program, known by its native id: a form's
    // window or a message box. Returns whether the window has to be mapped again at once.
    bool reportOutside(std::uint64_t id, Event event);
    // Whether another program destroyed the window: what Qt still asks of it fails, in vain.
    bool isDestroyedOutside(std::uint64_t id) const;
    bool isVisible(std::uint64_t id) const;

    // The last open message box was answered: what waited for it happens now.
    void messageBoxesClosed();

private:
    void close(Form& form);
    void closeDestroyed();
    void showWithdrawn();

    Application& app;
    // Native ids, kept after the window has gone: the errors about it come later.
    std::set<std::uint64_t> destroyedOutside;
    // Where each window was on the screen, and whether it had the focus: a window manager may
    // put one that another program unmapped elsewhere when it comes back, and leave the focus
    // where it went meanwhile.
    struct Withdrawn {
        QRect place;
        bool active;
        bool released = false; // by the window manager
    };
    std::map<std::uint64_t, Withdrawn> unmappedOutside;
    std::vector<const Form*> closing;
    std::unique_ptr<QObject> context;
};

} // namespace toolkit
