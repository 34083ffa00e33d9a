#pragma once

#include <QAbstractNativeEventFilter>

namespace toolkit {

// Follows what another program does to the program's windows on X, where Qt only follows what
// the program asked, and reports it to the windows' life: a window destroyed or unmapped behind
// Qt's back would leave the player with nothing to answer or to close.
class WindowSystemWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // A box behind another program whose map Qt was kept from: told to the program by itself
    // when the player comes back, the one sent map it believes.
    quint32 ownMap = 0;
};

} // namespace toolkit
