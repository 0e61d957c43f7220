#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace sorvide::docs {

// True for the release of the key that typed ")": Qt::Key_ParenRight with
// Shift or no modifier, or the 0 key with exactly Shift where that types ")".
// Auto-repeat releases never count.
bool isParenKeyRelease(const QKeyEvent& event);

// Remembers the physical key that typed the last ")", so that its release is
// recognised whatever the keyboard layout, also when Shift went up first and
// the release reports the unshifted key.
class ParenKey {
public:
    void pressed(const QKeyEvent& event);
    // True for the release of that key, or of the ")" key itself, with exactly
    // Shift or no modifier held; auto-repeats never count.
    bool released(const QKeyEvent& event);

private:
    bool armed_ = false;
    quint32 scanCode_ = 0;
    int key_ = 0;
};

} // namespace sorvide::docs
