#pragma once

#include <QRect>

namespace sorvide::shell {

// Where a window of `window`'s place and size goes so that it lies fully
// inside `area`: shrunk to the area where it is larger, then moved in as
// little as it takes. An empty area leaves the window as it is.
QRect fitInside(const QRect& window, const QRect& area);

// Where a new window goes: where the area's own placement put it when it
// fits there, else one step down and to the right of the window that was
// active before it (the area's corner when there was none), kept inside.
QRect placeNewWindow(const QRect& placed, const QRect& previous, const QRect& area, int step);

} // namespace sorvide::shell
