#pragma once

#include "toolkit/application.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace toolkit {

// The program's modal message boxes, everything about them: opening one (OK only, no icon, owned
// by the window the message belongs to), waiting behind another program, taking the focus back,
// how many are open, the presenter a test puts in the real box's place, and what another program
// does to an open box.
class MessageBoxes {
public:
    using Presenter = Application::MessageBoxPresenter;

    // What waited for the boxes to close (windows closed or destroyed meanwhile) runs in
    // afterLast, once the last open box is answered.
    explicit MessageBoxes(std::function<void()> afterLast);
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    ~MessageBoxes();

    void show(const std::string& title, const std::string& prompt);
    // An empty presenter puts the real box back.
    void setPresenter(Presenter replacement);
    bool open() const { return count > 0; }

    // Another program unmapped or destroyed a top-level window of the program that is no form's.
    // A box destroyed is answered; returns whether the window has to be mapped again at once.
    bool takenAway(QWidget& window, bool destroyed);

    // On X: whether Qt must not learn now that this window is mapped. Told, Qt asks the window
    // manager to activate it, as it does every modal window it maps; a box behind another program
    // waits for the player instead, and remembers the map.
    bool holdsMap(std::uint64_t id);
    // On X: the player came back to the program (one of its windows got the focus), and the box
    // that waited behind takes it. Returns the native id of the box whose map Qt must learn now,
    // 0 if none; only then does Qt draw it, and activate it as it would have at its opening.
    std::uint64_t cameBack();

private:
    void present(const std::string& title, const std::string& prompt);
    void waitBehind(QMessageBox& box);

    struct Behind;
    std::unique_ptr<Behind> behind;
    Presenter presenter;
    std::function<void()> afterLast;
    int count = 0;
};

} // namespace toolkit
