#pragma once

#include <QWidget>

class QKeyEvent;

namespace toolkit {

class Form;

// The Qt window behind a Form: forwards typed keys to it, and a close to the window's life. The
// form's other half: form.cpp and form_window.cpp include each other's header.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form& form, Qt::WindowFlags flags);

    Form& shownForm() const { return form; }

    // Watches a control's widget so the form previews the keys typed there.
    void watch(QWidget* widget);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a key press is the repeat of a key held down.
    bool isHeld(const QKeyEvent& key) const;

    Form& form;
    struct {
        int key = 0;
        quint64 timestamp = 0;
    } lastRelease;
};

} // namespace toolkit
