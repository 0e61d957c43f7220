#include "StampSeries.h"

#include <algorithm>
#include <vector>

namespace sorvide::plot {

void stampSeries(TwoToneCanvas& canvas, const StampShape& stamp, StripCache& strips, QPoint centre,
                 const DetailLevels& levels, const MappedSeries& series, const QRect& field) {
    const int width = field.width();
    const int height = field.height();
    if (width <= 0 || height <= 0)
        return;
    // The stamp's rows, widest first: a bucket that still shows is most often
    // found out by its widest row.
    struct Row {
        int row, first, last;
    };
    std::vector<Row> rows;
    for (int row = 0; row < stamp.height(); ++row)
        if (const auto [first, last] = stamp.rowSpan(row); first <= last)
            rows.push_back({row, first, last});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.last - a.first > b.last - b.first;
    });
    // A bucket's stamps fall, row by row of the stamp, within the bucket's
    // centres widened by that row's span.
    const auto hidden = [&](const QRect& centres) {
        const QRect box = centres.translated(-field.left() - centre.x(), -field.top() - centre.y());
        return std::all_of(rows.begin(), rows.end(), [&](const Row& r) {
            return canvas.covered(QRect(box.left() + r.first, box.top() + r.row,
                                        box.width() + r.last - r.first, box.height()));
        });
    };
    // A point whose centre a later point shares is covered whole.
    std::vector<unsigned char> centreTaken(static_cast<std::size_t>(width) * height, 0);
    const auto stampAt = [&](QPoint p) {
        const int x = p.x() - field.left();
        const int y = p.y() - field.top();
        unsigned char& taken = centreTaken[static_cast<std::size_t>(y) * width + x];
        if (taken)
            return;
        taken = 1;
        canvas.stamp(stamp, x - centre.x(), y - centre.y());
    };
    // More points in a column than it has rows: one on every row of their
    // span, from the lowest up.
    const auto thin = [&](const DetailLevels::Span& span) {
        const int top = std::max(span.box.top(), field.top());
        const int bottom = std::min(span.box.bottom(), field.bottom());
        canvas.stamp(strips.strip(stamp, bottom - top + 1),
                     span.box.left() - field.left() - centre.x(), top - field.top() - centre.y());
    };
    levels.pointsLastFirst(
        series, field, hidden, [&](std::size_t, QPoint p) { stampAt(p); }, thin);
}

} // namespace sorvide::plot
