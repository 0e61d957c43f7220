#pragma once

#include "LineReducer.h"

#include <QPoint>
#include <QRect>
#include <cstddef>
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
    // thin(span) whole instead, which draws it as it sees fit.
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

    template <class Hidden, class Visit, class Thin>
    void walkPoints(const MappedSeries& series, const QRect& field, bool lastFirst, Hidden& hidden,
                    Visit& visit, Thin& thin) const {
        if (levels_.empty())
            return;
        const int top = static_cast<int>(levels_.size()) - 1;
        const std::size_t buckets = levels_.back().size();
        for (std::size_t k = 0; k < buckets; ++k)
            walkBucket(series, field, lastFirst, hidden, visit, thin, top,
                       lastFirst ? buckets - 1 - k : k);
    }

    template <class Hidden, class Visit, class Thin>
    void walkBucket(const MappedSeries& series, const QRect& field, bool lastFirst, Hidden& hidden,
                    Visit& visit, Thin& thin, int level, std::size_t bucket) const {
        const Span span = spanOf(series, level, bucket);
        if (!span.box.intersects(field) || hidden(span.box))
            return;
        if (span.box.width() == 1 && span.box.height() == 1) {
            visit(span.end - 1, span.box.topLeft());
        } else if (span.box.width() == 1 &&
                   span.end - span.begin > static_cast<std::size_t>(span.box.height())) {
            thin(span);
        } else if (level == 0) {
            plainPoints(series, field, span.begin, span.end, lastFirst, visit);
        } else {
            const std::size_t first = bucket * 2;
            const std::size_t children = childCount(level, bucket);
            for (std::size_t c = 0; c < children; ++c)
                walkBucket(series, field, lastFirst, hidden, visit, thin, level - 1,
                           first + (lastFirst ? children - 1 - c : c));
        }
    }

    template <class Visit>
    static void plainPoints(const MappedSeries& series, const QRect& field, std::size_t begin,
                            std::size_t end, bool lastFirst, Visit& visit) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = lastFirst ? end - 1 - (k - begin) : k;
            const QPoint p = series.at(i);
            if (field.contains(p))
                visit(i, p);
        }
    }

    // levels_[k] holds the buckets of 2^(k + kLeafShift) points.
    std::vector<std::vector<Bucket>> levels_;
};

} // namespace sorvide::plot
