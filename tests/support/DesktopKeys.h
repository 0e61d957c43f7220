#pragma once

#include <QKeyCombination>

// Whether Linux desktops keep a key combination for themselves, so that a
// program never sees it: Alt+F1 to Alt+F4 (menus, run dialog, finder, close
// window), Alt+F7, F8 and F10 (move, resize, maximize), Alt+Tab and
// Alt+Shift+Tab, Alt+Escape and Alt+Space (window switching and the window
// menu), Ctrl+Alt with anything (workspaces, terminal, log-out, lock) and the
// Super key with anything.
inline bool desktopKeepsKey(QKeyCombination combination) {
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods.testFlag(Qt::MetaModifier))
        return true;
    if (mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier))
        return true;
    if (!mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::ControlModifier))
        return false;
    switch (combination.key()) {
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F10:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}
