#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace toolkit {

class Form;

// How the toolkit makes a window of the program when it is first shown.
struct FormDescription {
    std::string name;
    std::function<std::unique_ptr<Form>()> create;
};

template <class F> FormDescription describe(std::string name)
{
    return { std::move(name), [] { return std::unique_ptr<Form>(std::make_unique<F>()); } };
}

// The program's windows and the window operations the game relies on. Windows refer to each
// other only through it, by name.
class Application {
public:
    // Shows a message and returns when the user has answered it.
    using MessageBoxPresenter
        = std::function<void(const std::string& title, const std::string& prompt)>;

    // Marks the window whose handler runs while it lives: a message box shown meanwhile belongs
    // to that window. When the handler returns, its changes go to the widgets at once, to be
    // painted in the same turn of the event loop.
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

    // Starts Qt and the program with its windows, the first being the start-up window, and runs
    // until the program ends. Returns the exit status. Qt sees the program's name only: the
    // program takes no command line, so none of Qt's options applies either.
    static int exec(const char* programName, std::string title, std::vector<FormDescription> forms);

    Application(std::string title, std::vector<FormDescription> forms);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    static Application& instance();

    const std::string& title() const { return appTitle; }

    // Show without waiting: creates the window from its designed values if it does not exist
    // (running its Load hook), then makes it visible, brings it forward and focuses it.
    Form& show(std::string_view name);
    Form& showStartupForm();
    // The window of that name if it exists; nothing is ever created by asking.
    Form* find(std::string_view name) const;
    std::vector<Form*> openForms() const;

    // Runs the window's Unload hook; unless it cancels, destroys the window. The program ends
    // when its last window is gone.
    void unload(Form& form);
    // Stops the program at once: no further event runs, no Unload included.
    void end();
    bool ended() const { return hasEnded; }

    // A modal message with an OK button only, no icon, the application title as its title.
    void msgBox(const std::string& prompt);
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
    bool acceptsTicks() const { return !hasEnded && !ticksHeld && openMessageBoxes == 0; }

private:
    friend class FormWindow;

    struct Slot {
        FormDescription description;
        std::unique_ptr<Form> form;
    };

    Slot& slotNamed(std::string_view name);
    Slot* slotOf(const Form& form);
    void closeRequested(Form& form);
    // A window destroyed by another program goes as if by its close box.
    void destroyedOutside(Form& form);
    void destroy(Slot& slot);
    void syncOpenForms();

    std::string appTitle;
    std::vector<Slot> windows;
    // Destroyed windows wait for the next turn of the event loop: one may be closed from inside
    // its own widget's event.
    std::vector<std::unique_ptr<Form>> destroyed;
    std::unique_ptr<QObject> context;
    Form* handling = nullptr;
    int handlingLevel = 0; // the event loop level the handler runs at
    MessageBoxPresenter presenter;
    int openMessageBoxes = 0;
    // Windows destroyed from outside while a message box was open, closed once it is answered.
    std::vector<Form*> destroyedDuringMessage;
    bool hasEnded = false;
    bool ticksHeld = false;
};

} // namespace toolkit
