#pragma once

#include "LineReducer.h"

#include <QPoint>
#include <QRect>
#include <cstddef>
#include <utility>
#include <vector>

namespace sorvide::plot {

// A series' points as the axes map them to pixels.
struct MappedSeries {
    const double* x = nullptr;
    const double* y = nullptr;
    std::size_t count = 0;
    PixelMap px;
    PixelMap py;

    QPoint at(std::size_t i) const { return {px(x[i]), py(y[i])}; }
};

// Per-bucket extremes of a series in data order: for buckets of 16, 32, 64,
// ... consecutive points, their least and greatest X and Y. A frame walks buckets instead of
// points: a bucket whose points all map into one pixel column or row, or all lie beyond one side of
// the field, is drawn from its extremes, so a frame's cost follows its pixels
// rather than the number of points. Four bytes a point at most.
class DetailLevels {
public:
    // Brings the buckets in line with a series of `count` points whose points
    // before `from` are the ones the buckets were last built for.
    void update(const double* x, const double* y, std::size_t count, std::size_t from);
    std::size_t bytes() const;

    // Feeds `reducer` a polyline that draws the same pixels inside `field` as
    // the polyline through every point of the series.
    void traceLine(const MappedSeries& series, const QRect& field, LineReducer& reducer) const;

    // The points of a bucket, and the pixel rectangle they lie in.
    struct Span {
        QRect box;
        std::size_t begin;
        std::size_t end;
    };

    // Hands visit(index, centre) the points whose centre lies inside `field`,
    // last first, passing over every bucket for which hidden(centres) holds
    // (centres: the rectangle its points' centres lie in). Of a bucket whose
    // points share one centre only the last point comes. A bucket in one
    // pixel column with more points than the column has rows goes to
    // thin(span) whole instead, which draws it as it sees fit; so do buckets
    // of one column that follow one another with touching rows and together
    // hold more points than rows.
    template <class Hidden, class Visit, class Thin>
    void pointsLastFirst(const MappedSeries& series, const QRect& field, Hidden&& hidden,
                         Visit&& visit, Thin&& thin) const {
        walkPoints(series, field, true, hidden, visit, thin);
    }
    // The same in data order, with no bucket hidden.
    template <class Visit, class Thin>
    void pointsInOrder(const MappedSeries& series, const QRect& field, Visit&& visit,
                       Thin&& thin) const {
        auto never = [](const QRect&) { return false; };
        walkPoints(series, field, false, never, visit, thin);
    }

private:
    static constexpr int kLeafShift = 4;

    struct Bucket {
        double minX, maxX, minY, maxY;
    };
    std::size_t childCount(int level, std::size_t bucket) const {
        return std::min<std::size_t>(2, levels_[static_cast<std::size_t>(level - 1)].size() -
                                            bucket * 2);
    }
    Span spanOf(const MappedSeries& series, int level, std::size_t bucket) const;
    void trace(const MappedSeries& series, const QRect& outer, int level, std::size_t bucket,
               LineReducer& reducer) const;

    // The buckets of one pixel column that come one after the other in the
    // walk, with touching rows: drawn as one strip when together they hold
    // more points than rows, else bucket by bucket.
    struct Column {
        Span span;
        std::size_t count = 0; // buckets in `pieces`
    };

    template <class Hidden, class Visit, class Thin> struct Walk {
        const DetailLevels& levels;
        const MappedSeries& series;
        const QRect& field;
        bool lastFirst;
        Hidden& hidden;
        Visit& visit;
        Thin& thin;
        Column column{};
        // A bucket (level, index), or with level -1 the points begin to end.
        struct Piece {
            int level;
            std::size_t index;
            Span span;
        };
        std::vector<Piece> pieces;

        // Walks a bucket; while grouping, buckets of one column gather in
        // `column` first, else they are drawn at once.
        void bucket(int level, std::size_t index, bool grouping) {
            const Span span = levels.spanOf(series, level, index);
            if (span.box.intersects(field))
                walk(level, index, span, grouping);
        }

        void walk(int level, std::size_t index, const Span& span, bool grouping) {
            if (hidden(span.box))
                return;
            if (span.box.width() == 1) {
                if (grouping) {
                    join(level, index, span);
                    return;
                }
                if (span.box.height() == 1) {
                    visit(span.end - 1, span.box.topLeft());
                    return;
                }
                if (span.end - span.begin > static_cast<std::size_t>(span.box.height())) {
                    thin(span);
                    return;
                }
            }
            if (level == 0) {
                if (grouping)
                    runs(span);
                else
                    plainPoints(series, field, span.begin, span.end, lastFirst, visit);
                return;
            }
            const std::size_t first = index * 2;
            const std::size_t children = levels.childCount(level, index);
            for (std::size_t c = 0; c < children; ++c)
                bucket(level - 1, first + (lastFirst ? children - 1 - c : c), grouping);
        }

        // The points of a leaf over more than one column, as runs of points in
        // one column each, in the walk's order.
        void runs(const Span& leaf) {
            const std::size_t n = leaf.end - leaf.begin;
            for (std::size_t k = 0; k < n;) {
                const auto at = [&](std::size_t step) {
                    return lastFirst ? leaf.end - 1 - step : leaf.begin + step;
                };
                const QPoint p = series.at(at(k));
                int top = p.y(), bottom = p.y();
                const std::size_t from = k;
                for (++k; k < n; ++k) {
                    const QPoint q = series.at(at(k));
                    if (q.x() != p.x())
                        break;
                    top = std::min(top, q.y());
                    bottom = std::max(bottom, q.y());
                }
                const std::size_t begin = std::min(at(from), at(k - 1));
                const Span run{QRect(QPoint(p.x(), top), QPoint(p.x(), bottom)), begin,
                               begin + (k - from)};
                if (run.box.intersects(field))
                    join(-1, 0, run);
            }
        }

        void join(int level, std::size_t index, const Span& span) {
            const QRect& box = span.box;
            const QRect& held = column.span.box;
            const bool follows =
                lastFirst ? span.end == column.span.begin : span.begin == column.span.end;
            if (column.count > 0 && follows && box.left() == held.left() &&
                box.top() <= held.bottom() + 1 && box.bottom() >= held.top() - 1) {
                column.span.box = held.united(box);
                column.span.begin = std::min(column.span.begin, span.begin);
                column.span.end = std::max(column.span.end, span.end);
            } else {
                flush();
                column.span = span;
            }
            if (pieces.size() <= column.count)
                pieces.resize(column.count + 1);
            pieces[column.count++] = {level, index, span};
        }

        void flush() {
            if (column.count == 0)
                return;
            const std::size_t count = column.count;
            column.count = 0;
            const Span& span = column.span;
            if (count > 1 && span.end - span.begin > static_cast<std::size_t>(span.box.height())) {
                thin(span);
                return;
            }
            for (std::size_t k = 0; k < count; ++k) {
                const Piece& piece = pieces[k];
                if (piece.level < 0)
                    plainPoints(series, field, piece.span.begin, piece.span.end, lastFirst, visit);
                else
                    walk(piece.level, piece.index, piece.span, false);
            }
        }
    };

    template <class Hidden, class Visit, class Thin>
    void walkPoints(const MappedSeries& series, const QRect& field, bool lastFirst, Hidden& hidden,
                    Visit& visit, Thin& thin) const {
        if (levels_.empty())
            return;
        Walk<Hidden, Visit, Thin> walk{*this, series, field, lastFirst, hidden,
                                       visit, thin,   {},    {}};
        const int top = static_cast<int>(levels_.size()) - 1;
        const std::size_t buckets = levels_.back().size();
        for (std::size_t k = 0; k < buckets; ++k)
            walk.bucket(top, lastFirst ? buckets - 1 - k : k, true);
        walk.flush();
    }

    template <class Visit>
    static void plainPoints(const MappedSeries& series, const QRect& field, std::size_t begin,
                            std::size_t end, bool lastFirst, Visit& visit) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = lastFirst ? end - 1 - (k - begin) : k;
            const QPoint p = series.at(i);
            // By hand: QRect::contains is a library call, made for every point.
            if (p.x() >= field.left() && p.x() <= field.right() && p.y() >= field.top() &&
                p.y() <= field.bottom())
                visit(i, p);
        }
    }

    // levels_[k] holds the buckets of 2^(k + kLeafShift) points.
    std::vector<std::vector<Bucket>> levels_;
};

} // namespace sorvide::plot
