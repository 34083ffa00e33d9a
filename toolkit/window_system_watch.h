#pragma once

#include <QAbstractNativeEventFilter>
#include <QSet>

class QWidget;

namespace toolkit {

// Follows what another program does to the program's windows on X, where Qt only follows what
// the program asked: a window destroyed or unmapped behind Qt's back would leave the player with
// nothing to answer or to close.
class WindowSystemWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void destroyed(QWidget& window);
    void unmapped(QWidget& window, quint32 id);

    // Windows destroyed from outside: what Qt still asks of them fails, and says so, in vain.
    QSet<quint32> gone;
};

} // namespace toolkit
