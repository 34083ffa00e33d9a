#pragma once

#include <QHash>
#include <QMargins>
#include <QObject>

class QWidget;

namespace toolkit {

// Keeps a window's client area at its size when the frame around it changes. Where a Wayland
// compositor is asked to draw the frame and answers that the program draws it (KWin without a
// decoration theme, sway's "border csd"), Qt adds its own frame after the window has its size,
// and takes the frame's size from the client's: the client loses the frame's margins (524 x 431
// became 518 x 398). The watch gives the client back what the frame took.
class FrameWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QWidget*, QMargins> margins;
};

} // namespace toolkit
