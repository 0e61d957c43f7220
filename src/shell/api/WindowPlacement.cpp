/*
 * Computes rectangles only and moves no window; placeNewWindow leaves the final correction to
 * fitInside.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace sorvide::shell {

QRect fitInside(const QRect& window, const QRect& area) {
    if (area.isEmpty())
        return window;
    // Shrinking comes first, since std::clamp needs an upper bound not below the lower. In an area
    // from 0 to 800, a window 300 wide at 700 moves to 500.
    const QSize size = window.size().boundedTo(area.size());
    const int x = std::clamp(window.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(window.y(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

QRect placeNewWindow(const QRect& placed, const QRect& previous, const QRect& area, int step) {
    if (area.isEmpty() || area.contains(placed))
        return placed;
    const QPoint origin =
        previous.isNull() ? area.topLeft() : previous.topLeft() + QPoint(step, step);
    return fitInside(QRect(origin, placed.size()), area);
}

} // namespace sorvide::shell
