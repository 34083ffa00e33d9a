#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class QObject;

namespace toolkit {

class Form;
class MessageBoxes;
class WindowLife;

// A window of the program is known by its class, so that a misspelt window does not compile.
// The address of a variable of its own stands for the class; it needs no type information.
using FormKey = const void*;
template <class F> inline constexpr char formKeyOf = 0;
template <class F> constexpr FormKey formKey() { return &formKeyOf<F>; }

// How the toolkit makes a window of the program when it is first shown.
struct FormDescription {
    FormKey key;
    std::function<std::unique_ptr<Form>()> create;
};

// The window known as Window, made as Made (a subclass, where a test counts what it does).
template <class Window, class Made = Window> FormDescription describe()
{
    static_assert(std::is_base_of_v<Window, Made>);
    return { formKey<Window>(), [] { return std::unique_ptr<Form>(std::make_unique<Made>()); } };
}

// How the desktop knows the program: the name of its desktop entry (the Wayland app id, and a
// property of each X11 window, so that a shell matches the windows to the entry's name and icon)
// and the sizes its icons come in, so that a task bar finds its size ready-made.
struct DesktopIdentity {
    std::string entryId;
    std::vector<int> iconSizes;
};

// The program's windows and the window operations the game relies on. Windows refer to each
// other only through it, by their class. It makes and destroys the forms as their life
// (WindowLife) decides, and a form's handlers run through its entry: application.cpp includes
// form.h and window_life_p.h, whose rooms include this header.
class Application {
public:
    // Shows a message and returns when the user has answered it.
    using MessageBoxPresenter
        = std::function<void(const std::string& title, const std::string& prompt)>;

    // What a handler answers, and so when it may run: the player's input (a click, a key) until
    // the program ends; a timer's tick, besides, only while no message box is open and ticks are
    // not held.
    enum class Trigger { Input, Tick };

    // Starts Qt and the program with its windows, the first being the start-up window, and runs
    // until the program ends. Returns the exit status. Qt sees the program's name only: the
    // program takes no command line, so none of Qt's options applies either.
    static int exec(const char* programName, std::string title, std::vector<FormDescription> forms,
        DesktopIdentity desktop);

    Application(
        std::string title, std::vector<FormDescription> forms, DesktopIdentity desktop = {});
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    static Application& instance();

    const std::string& title() const { return appTitle; }
    const DesktopIdentity& desktop() const { return desktopIdentity; }

    // Show without waiting: creates the window from its designed values if it does not exist
    // (running its Load hook), then makes it visible, brings it forward and focuses it.
    template <class F> F& show() { return static_cast<F&>(show(known<F>())); }
    Form& showStartupForm();
    // The window of that class if it exists; nothing is ever created by asking.
    template <class F> F* find() const { return static_cast<F*>(find(known<F>())); }
    std::vector<Form*> openForms() const;

    // Runs the window's Unload hook; unless it cancels, destroys the window. The program ends
    // when its last window is gone.
    void unload(Form& form);
    // Stops the program at once: no further event runs, no Unload included.
    void end();
    bool ended() const { return hasEnded; }

    // A modal message with an OK button only, no icon, the application title as its title.
    void msgBox(const std::string& prompt);
    // An empty presenter puts the real box back.
    void setMessageBoxPresenter(MessageBoxPresenter presenter);
    // The window a message box shown now belongs to: the one whose handler is running, else the
    // program's active window; none if neither is open.
    Form* messageOwner() const;

    // Holds back timer ticks, for driving the game by calling its handlers directly.
    void holdTicks(bool hold) { ticksHeld = hold; }

    // Whether a handler runs in the current turn of the event loop, not merely one waiting in a
    // message box's loop below it: its changes then reach the widgets as it returns.
    bool handlerRunsHere() const;

    bool acceptsInput() const { return !hasEnded; }
    bool acceptsTicks() const;

    // Where every way a window is shown, closed or taken away goes.
    WindowLife& windowLife() const { return *life; }
    // Everything about the message boxes.
    MessageBoxes& messageBoxes() const { return *boxes; }

    // The one way a window's handler runs, whatever control or timer calls it. If the program
    // takes the trigger now, the handler runs marked as the window's (a message box shown
    // meanwhile belongs to it), and as it returns its changes go to the widgets, to be painted in
    // the same turn of the event loop. Returns whether it ran; an empty handler never does. In a
    // room of its own, toolkit/handler_entry.cpp.
    bool run(Form& form, Trigger trigger, const std::function<void()>& handler);

private:
    friend class WindowLife;

    // Marks the window whose handler runs while it lives, nested handlers included.
    class Handling {
    public:
        explicit Handling(Form& form);
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;
        ~Handling();

    private:
        Form* outerForm;
        int outerLevel;
    };

    struct Slot {
        FormDescription description;
        std::unique_ptr<Form> form;
    };

    template <class F> static FormKey known()
    {
        static_assert(std::is_base_of_v<Form, F>, "a window of the program is a Form");
        return formKey<F>();
    }
    Form& show(FormKey key);
    Form* find(FormKey key) const;
    Slot& slotOf(FormKey key);
    Slot* slotOf(const Form& form);
    bool isOpen(const Form& form) const;
    // The open window whose Qt window has that native id, if any.
    Form* formWith(std::uint64_t nativeId) const;
    void destroy(Form& form);
    // On the next turn of the event loop with no message box open.
    void deleteDestroyedSoon();
    void syncOpenForms();

    std::string appTitle;
    DesktopIdentity desktopIdentity;
    std::vector<Slot> windows;
    // Destroyed windows wait for a turn of the event loop with no message box open: one may be
    // closed from inside its own widget's event, or own the box whose loop runs.
    std::vector<std::unique_ptr<Form>> destroyed;
    std::unique_ptr<QObject> context;
    std::unique_ptr<WindowLife> life;
    std::unique_ptr<MessageBoxes> boxes;
    Form* handling = nullptr;
    int handlingLevel = 0; // the event loop level the handler runs at
    bool hasEnded = false;
    bool ticksHeld = false;
};

} // namespace toolkit
