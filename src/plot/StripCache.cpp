/*
 * Builds each strip on first use by stamping onto a temporary canvas, and finds it again by its
 * row count, at least 1.
 */
#include "StripCache.h"

#include "StampCanvas.h"

#include <QSize>

namespace sorvide::plot {

const StampShape& StripCache::strip(const StampShape& stamp, int rows) {
    const auto index = static_cast<std::size_t>(rows - 1);
    // Growing the vector may move the strips, so a returned reference may not outlast the next
    // call.
    if (strips_.size() <= index)
        strips_.resize(index + 1);
    StampShape& strip = strips_[index];
    if (strip.height() == 0) {
        StampCanvas canvas(QSize(stamp.width(), stamp.height() + rows - 1));
        for (int row = rows; row-- > 0;)
            canvas.stamp(stamp, 0, row);
        strip = StampShape(canvas.image());
    }
    return strip;
}

} // namespace sorvide::plot
