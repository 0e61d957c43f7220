#pragma once

#include "StampShape.h"

#include <QRect>
#include <QSize>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvide::plot {

// Which pixels of a canvas are taken, a bit each, in rows of 64-bit words, so
// that a row of a stamp is tested and taken in a few word operations.
class CoverageMask {
public:
    explicit CoverageMask(QSize size);

    int width() const { return width_; }
    int height() const { return height_; }
    // Words in a row of the mask, its spare word included.
    int stride() const { return stride_; }
    const std::uint64_t* row(int y) const {
        return &taken_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_)];
    }
    // Leaves every pixel untaken, keeping the memory.
    void clear();
    // Marks `bits` (bit k for column x + k) of row y taken and returns those
    // of them that were not taken before.
    std::uint64_t take(int y, unsigned x, std::uint64_t bits) {
        return takeAt(static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) + x / 64,
                      x % 64, bits)
            .bits();
    }
    // Whether every pixel of the rectangle is taken; pixels outside the canvas
    // count as taken.
    bool covered(const QRect& rect) const;
    // The part of `rect` on the canvas, empty when none is.
    QRect clipped(const QRect& rect) const;

    // The pixels a row of a stamp took that were not taken before, as bits
    // of the two words of the mask it reached, from bit `bit` of the first.
    struct Fresh {
        std::uint64_t low, high;
        unsigned bit;
        // Bit k for column x + k, x being where the row began.
        std::uint64_t bits() const { return (low >> bit) | ((high << 1) << (63 - bit)); }
        // `bits` (bit k for column x + k) split as these are.
        std::uint64_t lowOf(std::uint64_t bits) const { return bits << bit; }
        std::uint64_t highOf(std::uint64_t bits) const { return (bits >> 1) >> (63 - bit); }
    };

    // Takes the opaque pixels of `shape` with its top left at (x, y), and
    // hands taken(y, x, at, fresh, row, chunk, shift) every row of it on the
    // canvas that has opaque pixels, or lies between such rows: `fresh`
    // (none at times) are the pixels it took that no earlier stamp had, and
    // bit k of fresh.bits() is column x + k of canvas row y, column
    // 64 * chunk + shift + k of the stamp's row `row`; `at` is the index of
    // the first of fresh's two words in an array laid out as the mask's rows.
    // No branch a row: whether a row takes pixels is a coin toss where
    // stamps overlap.
    template <class Taken> void stampRows(const StampShape& shape, int x, int y, Taken&& taken) {
        const auto stride = static_cast<std::size_t>(stride_);
        if (shape.chunks() == 1 && x >= 0 && y >= 0 && x + shape.width() <= width_ &&
            y + shape.endRow() <= height_) {
            // Wholly on the canvas, as nearly every point is: nothing to clip.
            const auto start = static_cast<unsigned>(x);
            std::size_t at = static_cast<std::size_t>(y + shape.firstRow()) * stride + start / 64;
            for (int row = shape.firstRow(); row < shape.endRow(); ++row, at += stride)
                taken(y + row, start, at, takeAt(at, start % 64, shape.mask(row, 0)), row, 0, 0);
            return;
        }
        const int firstRow = std::max(shape.firstRow(), -y);
        const int endRow = std::min(shape.endRow(), height_ - y);
        for (int chunk = 0; chunk < shape.chunks(); ++chunk) {
            // The chunk's columns, clipped to the canvas once for all its rows.
            const int left = x + 64 * chunk;
            if (left >= width_ || left <= -64)
                continue;
            const int shift = std::max(0, -left);
            const auto start = static_cast<unsigned>(left + shift);
            const std::uint64_t clip = lowBits(width_ - static_cast<int>(start));
            for (int row = firstRow; row < endRow; ++row) {
                const std::size_t at = static_cast<std::size_t>(y + row) * stride + start / 64;
                taken(y + row, start, at,
                      takeAt(at, start % 64, (shape.mask(row, chunk) >> shift) & clip), row, chunk,
                      shift);
            }
        }
    }

    // Columns 0 to `count` - 1 of a word, for count in 0 to 64.
    static std::uint64_t lowBits(int count) {
        return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    }

private:
    // Takes `bits` shifted up by `bit` in the words at `at` and at + 1.
    Fresh takeAt(std::size_t at, unsigned bit, std::uint64_t bits) {
        // Without a branch on the shift: this runs for every row of every stamp.
        std::uint64_t* words = &taken_[at];
        const std::uint64_t low = bits << bit;
        const std::uint64_t high = (bits >> 1) >> (63 - bit);
        const Fresh fresh{low & ~words[0], high & ~words[1], bit};
        words[0] |= low;
        words[1] |= high;
        return fresh;
    }

    int width_;
    int height_;
    // Each row ends in a spare word that stays clear, so that 64 bits from
    // any column are read and taken in two words without a test.
    int stride_;
    std::vector<std::uint64_t> taken_;
};

} // namespace sorvide::plot
