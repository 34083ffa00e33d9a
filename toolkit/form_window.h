#pragma once

#include <QWidget>

class QKeyEvent;

namespace toolkit {

class Form;

// The Qt window behind a Form: forwards closing and typed keys to it.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form& form, Qt::WindowFlags flags);

    Form& shownForm() const { return form; }

    // Watches a control's widget so the form previews the keys typed there.
    void watch(QWidget* widget);

    // Shows the window; one that another program unmapped is mapped again.
    void showMapped();
    // What another program did to the window behind Qt's back (WindowSystemWatch). A destroyed
    // window is marked at once and closed as by its close box when the event loop comes to it,
    // or sooner, if the program shows it meanwhile.
    void setUnmappedOutside(bool unmapped) { unmappedOutside = unmapped; }
    void setDestroyedOutside() { destroyedPending = true; }
    bool isDestroyedOutside() const { return destroyedPending; }
    void destroyedOutside();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a key press is the repeat of a key held down.
    bool isHeld(const QKeyEvent& key) const;

    Form& form;
    bool unmappedOutside = false;
    bool destroyedPending = false;
    struct {
        int key = 0;
        quint64 timestamp = 0;
    } lastRelease;
};

} // namespace toolkit
