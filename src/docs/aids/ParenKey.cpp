/*
 * Matches key releases to the press that typed a ")". pressed() arms the key and released()
 * compares with it, by native scan code or, where that is 0, by Qt key.
 */
#include "ParenKey.h"

#include <QKeyEvent>

namespace sorvide::docs {

bool isParenKeyRelease(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyRelease || event.isAutoRepeat())
        return false;
    Qt::KeyboardModifiers held = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                      Qt::AltModifier | Qt::MetaModifier);
    if (event.key() == Qt::Key_ParenRight)
        return held == Qt::NoModifier || held == Qt::ShiftModifier;
    return event.key() == Qt::Key_0 && held == Qt::ShiftModifier &&
           event.text() == QLatin1String(")");
}

void ParenKey::pressed(const QKeyEvent& event) {
    if (event.isAutoRepeat() || event.text() != QLatin1String(")"))
        return;
    armed_ = true;
    scanCode_ = event.nativeScanCode();
    key_ = event.key();
}

// If Shift goes up first after Shift+0, the release arrives as Key_0 without modifiers:
// isParenKeyRelease() rejects it, but the scan code matches and the result is true.
bool ParenKey::released(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return false;
    bool same =
        armed_ && (scanCode_ != 0 ? event.nativeScanCode() == scanCode_ : event.key() == key_);
    // Disarmed before the modifiers are checked, so a release with Ctrl down uses up the press
    // too.
    if (same)
        armed_ = false;
    if (isParenKeyRelease(event))
        return true;
    Qt::KeyboardModifiers held = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                      Qt::AltModifier | Qt::MetaModifier);
    return same && (held == Qt::NoModifier || held == Qt::ShiftModifier);
}

} // namespace sorvide::docs
