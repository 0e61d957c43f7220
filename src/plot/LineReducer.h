#pragma once

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <vector>

namespace sorvide::plot {

// Pixel positions far outside the field are held within this bound, well
// inside what the raster engine draws exactly.
inline constexpr double kPixelLimit = 1e7;
// Points this far beyond an edge of the field draw nothing inside it.
inline constexpr int kFieldMargin = 2;

// The linear map of an axis from values to pixels, taken once per paint so
// that a million points cost a multiply and an add each. Monotonic: a larger
// value never maps to a pixel on the other side of a smaller one's.
struct PixelMap {
    double lower = 0.0;
    double origin = 0.0;
    double scale = 0.0;

    int operator()(double value) const {
        const double pixel =
            std::clamp(origin + scale * (value - lower), -kPixelLimit, kPixelLimit);
        // lround's result, without the library call a million points would pay.
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): differs only one ulp below a half
        return pixel >= 0.0 ? static_cast<int>(pixel + 0.5) : -static_cast<int>(0.5 - pixel);
    }
};

// Takes every point of a polyline in order and passes on a shorter polyline
// that draws the same pixels: runs of points that all lie beyond one side of
// the field keep their ends, and runs within one pixel column keep the first,
// lowest, highest and last point.
class LineReducer {
public:
    LineReducer(const QRect& field, std::vector<QPoint>& out)
        : field_(field.adjusted(-kFieldMargin, -kFieldMargin, kFieldMargin, kFieldMargin)),
          out_(out) {}

    void add(QPoint p) {
        const int code = outCode(p);
        if (runCode_ != 0 && (runCode_ & code) != 0) {
            runCode_ &= code;
            runLast_ = p;
            holding_ = true;
            return;
        }
        if (holding_)
            column(runLast_);
        holding_ = false;
        column(p);
        runCode_ = code;
    }

    void finish() {
        if (holding_)
            column(runLast_);
        holding_ = false;
        flush();
    }

private:
    int outCode(QPoint p) const {
        return (p.x() < field_.left() ? 1 : 0) | (p.x() > field_.right() ? 2 : 0) |
               (p.y() < field_.top() ? 4 : 0) | (p.y() > field_.bottom() ? 8 : 0);
    }

    void column(QPoint p) {
        if (has_ && p.x() == first_.x()) {
            if (p.y() < low_.y())
                low_ = p, lowIndex_ = index_;
            if (p.y() > high_.y())
                high_ = p, highIndex_ = index_;
            last_ = p;
            ++index_;
            return;
        }
        flush();
        has_ = true;
        first_ = last_ = low_ = high_ = p;
        index_ = 1;
        lowIndex_ = highIndex_ = 0;
    }

    void flush() {
        if (!has_)
            return;
        emitPoint(first_);
        if (lowIndex_ <= highIndex_) {
            emitPoint(low_);
            emitPoint(high_);
        } else {
            emitPoint(high_);
            emitPoint(low_);
        }
        emitPoint(last_);
        has_ = false;
    }

    void emitPoint(QPoint p) {
        if (out_.empty() || out_.back() != p)
            out_.push_back(p);
    }

    QRect field_;
    std::vector<QPoint>& out_;
    int runCode_ = 0;
    bool holding_ = false;
    QPoint runLast_;
    bool has_ = false;
    QPoint first_, last_, low_, high_;
    int index_ = 0, lowIndex_ = 0, highIndex_ = 0;
};

} // namespace sorvide::plot
