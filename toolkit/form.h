#pragma once

#include "toolkit/colour.h"
#include "toolkit/font.h"
#include "toolkit/spoken.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace toolkit {

class CommandButton;
class Control;
class FormWindow;
class Timer;

enum class Frame {
    Sizable, // resizable border, minimise, maximise and close boxes, listed in the task bar
    FixedDialog, // fixed border, close box only, not listed in the task bar
};

// The designed values of a window; sizes and places in twips.
struct FormDesign {
    std::string caption;
    float clientWidth = 0, clientHeight = 0;
    float left = 0, top = 0; // of the client area, on the screen
    std::optional<Colour> background;
    std::optional<Font> font; // none: the toolkit's default, MS Sans Serif 8 pt
    std::string icon; // resource path, empty for the toolkit's default
    Frame frame = Frame::Sizable;
    bool keyPreview = false; // Form_KeyPress sees every key before the focused control does
    bool question = false; // read as a dialog that asks what its labels say
    std::vector<Spoken> spoken;
};

// A top-level window. Subclasses declare their controls as members, initialised with their
// designed values, and override the event hooks they handle.
class Form {
public:
    explicit Form(const FormDesign& design);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    // The character code Escape types, as Form_KeyPress sees it.
    static constexpr std::int16_t KeyEscape = 27;

    virtual void Form_Load() { }
    virtual void Form_Unload(std::int16_t& Cancel) { (void)Cancel; }
    virtual void Form_KeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }

    std::string Caption() const;
    void setCaption(const std::string& caption);

    QWidget* widget() const;
    // Applies every pending property change to the widgets now instead of on the next turn of
    // the event loop; a shot moves its shape a thousand times, the screen needs only the end.
    void syncWidgets();

    // What a screen reader is told of the window (toolkit/accessibility.cpp reads it).
    bool readsAsDialog() const { return readAsDialog; }
    const std::vector<Control*>& formControls() const { return controls; }
    bool isDefaultButton(const Control& control) const;
    bool isCancelButton(const Control& control) const;
    // The design's spoken entry for the control, or for the array it belongs to; none if absent.
    const Spoken* spokenOf(const Control& control) const;

private:
    // What makes and runs a window: controls, buttons and timers join it, the application shows
    // and unloads it, its Qt window hands it keys and closes.
    friend class Application;
    friend class CommandButton;
    friend class Control;
    friend class FormWindow;
    friend class Timer;

    void add(Control& control);
    void remove(Control& control);
    void add(Timer& timer);
    void remove(Timer& timer);
    void setDefaultButton(Control& button);
    void setCancelButton(Control& button);
    void scheduleSync(Control& control);

    // Shows the window, brings it forward and gives the focus to its first focusable control.
    void present();
    // Takes the window off the screen with its timers stopped: it is going, or the program ends.
    void withdraw();
    // Returns true when the key was taken: key preview, default and cancel buttons.
    bool keyTyped(std::int16_t code, bool isEnter, bool isRepeat);
    // Once every control is made: a spoken entry that names none is a misspelling, which would
    // otherwise leave its control unnamed without a word. Throws std::logic_error naming it.
    void checkSpokenEntries() const;

    bool keyPreview;
    bool readAsDialog;
    std::vector<Spoken> spoken;
    std::vector<std::pair<const Control*, const Spoken*>> spokenBy; // bound as controls join
    std::unique_ptr<FormWindow> window;
    std::vector<Control*> controls;
    std::vector<Control*> pendingSync;
    std::vector<Timer*> timers;
    Control* defaultButton = nullptr;
    Control* cancelButton = nullptr;
};

} // namespace toolkit
