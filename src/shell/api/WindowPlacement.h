#pragma once

#include <QRect>

namespace sorvide::shell {

// Where a window of `window`'s place and size goes so that it lies fully
// inside `area`: shrunk to the area where it is larger, then moved in as
// little as it takes. An empty area leaves the window as it is.
QRect fitInside(const QRect& window, const QRect& area);

} // namespace sorvide::shell
