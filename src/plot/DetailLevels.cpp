/*
 * Keeps levels of buckets holding the extremes of a series, and uses them to draw its line without
 * feeding every point to the reducer. update builds leaves of 16 points and pairs them level by
 * level until one bucket is left. traceLine starts from that one and splits a bucket into its
 * children only when its pixel box does not settle what to draw. update has to run after the
 * points change, since buckets stand for point indices.
 */
#include "DetailLevels.h"

#include <algorithm>

namespace sorvide::plot {

void DetailLevels::update(const double* x, const double* y, std::size_t count, std::size_t from) {
    if (count == 0) {
        levels_.clear();
        return;
    }
    // The first level from the points themselves.
    std::size_t buckets = (count + (std::size_t(1) << kLeafShift) - 1) >> kLeafShift;
    if (levels_.empty())
        levels_.emplace_back();
    std::vector<Bucket>& leaves = levels_.front();
    // The bucket that holds `from` is rebuilt whole: from 100 gives bucket 6, points 96 to 111.
    // Capping at the old size makes sure that newly added buckets are filled too.
    std::size_t first = std::min(from >> kLeafShift, leaves.size());
    leaves.resize(buckets);
    for (std::size_t k = first; k < buckets; ++k) {
        const std::size_t begin = k << kLeafShift;
        // The last bucket may be short: 40 points make three, the third with 8.
        const std::size_t end = std::min(count, begin + (std::size_t(1) << kLeafShift));
        Bucket b{x[begin], x[begin], y[begin], y[begin]};
        for (std::size_t i = begin + 1; i < end; ++i) {
            b.minX = std::min(b.minX, x[i]);
            b.maxX = std::max(b.maxX, x[i]);
            b.minY = std::min(b.minY, y[i]);
            b.maxY = std::max(b.maxY, y[i]);
        }
        leaves[k] = b;
    }
    // Each further level from pairs of the one below, up to a single bucket.
    std::size_t level = 0;
    while (levels_[level].size() > 1) {
        const std::size_t below = levels_[level].size();
        buckets = (below + 1) / 2;
        if (levels_.size() == level + 1)
            levels_.emplace_back();
        // Both references are taken after emplace_back, which may move the levels in memory.
        std::vector<Bucket>& above = levels_[level + 1];
        const std::vector<Bucket>& lower = levels_[level];
        // A changed bucket affects only its parent: 6 below leads to 3 here.
        first = std::min(first / 2, above.size());
        above.resize(buckets);
        for (std::size_t k = first; k < buckets; ++k) {
            Bucket b = lower[2 * k];
            // With an odd number below, the last bucket has no partner and is carried up alone.
            if (2 * k + 1 < below) {
                const Bucket& c = lower[2 * k + 1];
                b = {std::min(b.minX, c.minX), std::max(b.maxX, c.maxX), std::min(b.minY, c.minY),
                     std::max(b.maxY, c.maxY)};
            }
            above[k] = b;
        }
        ++level;
    }
    // Drops levels left from a longer series, so that the last level is the single bucket
    // traceLine starts from.
    levels_.resize(level + 1);
}

// Counts the memory reserved, which can exceed what the buckets now fill.
std::size_t DetailLevels::bytes() const {
    std::size_t bytes = 0;
    for (const std::vector<Bucket>& level : levels_)
        bytes += level.capacity() * sizeof(Bucket);
    return bytes;
}

DetailLevels::Span DetailLevels::spanOf(const MappedSeries& series, int level,
                                        std::size_t bucket) const {
    const Bucket& b = levels_[static_cast<std::size_t>(level)][bucket];
    const int xa = series.px(b.minX);
    const int xb = series.px(b.maxX);
    const int ya = series.py(b.minY);
    const int yb = series.py(b.maxY);
    // Bucket 3 of level 2 holds 64 points, 192 to 255, cut off at the end of the series.
    const std::size_t begin = bucket << (level + kLeafShift);
    const std::size_t end =
        std::min(series.count, begin + (std::size_t(1) << (level + kLeafShift)));
    // The mapping may reverse the order, so the corners are sorted again. They are inclusive:
    // points sharing a column give a width of 1, which trace tests for.
    return {QRect(QPoint(std::min(xa, xb), std::min(ya, yb)),
                  QPoint(std::max(xa, xb), std::max(ya, yb))),
            begin, end};
}

void DetailLevels::traceLine(const MappedSeries& series, const QRect& field,
                             LineReducer& reducer) const {
    if (levels_.empty())
        return;
    const QRect outer = field.adjusted(-kFieldMargin, -kFieldMargin, kFieldMargin, kFieldMargin);
    const int top = static_cast<int>(levels_.size()) - 1;
    for (std::size_t k = 0; k < levels_.back().size(); ++k)
        trace(series, outer, top, k, reducer);
}

void DetailLevels::trace(const MappedSeries& series, const QRect& outer, int level,
                         std::size_t bucket, LineReducer& reducer) const {
    const Span span = spanOf(series, level, bucket);
    const QRect& box = span.box;
    if (box.right() < outer.left() || box.left() > outer.right() || box.bottom() < outer.top() ||
        box.top() > outer.bottom()) {
        // All beyond one side: whatever the path between its ends, it draws
        // nothing inside.
        reducer.add(series.at(span.begin));
        // The end points are still needed, as the lines to the neighbouring buckets join there.
        reducer.add(series.at(span.end - 1));
    } else if (box.width() == 1 || box.height() == 1) {
        // Within one column (or row) the path covers the pixels from its least
        // to its greatest point and no others.
        reducer.add(series.at(span.begin));
        reducer.add(box.topLeft());
        reducer.add(box.bottomRight());
        reducer.add(series.at(span.end - 1));
    } else if (level == 0) {
        for (std::size_t i = span.begin; i < span.end; ++i)
            reducer.add(series.at(i));
    } else {
        // Children go in data order, because the reducer is fed one continuous line.
        for (std::size_t c = 0; c < childCount(level, bucket); ++c)
            trace(series, outer, level - 1, bucket * 2 + c, reducer);
    }
}

} // namespace sorvide::plot
