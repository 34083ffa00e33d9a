#pragma once

#include <QWidget>

namespace toolkit {

class Form;

// The Qt window behind a Form: forwards closing and typed keys to it.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form& form, Qt::WindowFlags flags);

    // Watches a control's widget so the form previews the keys typed there.
    void watch(QWidget* widget);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form& form;
};

} // namespace toolkit
