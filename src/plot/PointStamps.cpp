/*
 * Composes opaque pictures onto a transparent canvas so that the first one to reach a pixel keeps
 * it. A shape holds one bit per visible pixel, and the canvas one bit per taken pixel, both in
 * 64-bit words. Stamping clips each mask word to the canvas, removes the taken bits and copies
 * just the pixels that remain. Callers therefore supply the topmost picture first.
 */
#include "PointStamps.h"

#include <algorithm>
#include <bit>

// Rounds the width up to whole words, so 64 columns need one and 65 need two. A null image gives
// no words and a shape that stamps nothing.
StampShape::StampShape(QImage image)
    : image_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
      chunks_((image_.width() + 63) / 64) {
    masks_.assign(static_cast<std::size_t>(chunks_ * image_.height()), 0);
    for (int y = 0; y < image_.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        // A pixel with nonzero alpha counts as opaque. Column 70, for example, is bit 6 of the
        // row's second word.
        for (int x = 0; x < image_.width(); ++x)
            if (qAlpha(line[x]) != 0)
                masks_[static_cast<std::size_t>(y * chunks_ + x / 64)] |= std::uint64_t(1)
                                                                          << (x % 64);
    }
}

// A width of 100 gives two words plus the spare one, a stride of 3. Negative sizes count as zero.
StampCanvas::StampCanvas(QSize size)
    : image_(size, QImage::Format_ARGB32_Premultiplied), width_(size.width()),
      height_(size.height()), stride_((std::max(0, size.width()) + 63) / 64 + 1),
      taken_(static_cast<std::size_t>(stride_) * std::max(0, size.height()), 0) {
    image_.fill(Qt::transparent);
}

// Reads 64 flags starting at column x, which must lie on the canvas. For x = 70 they come from
// word 1 shifted right by 6 and word 2 shifted left by 58. A multiple of 64 is handled apart
// because a shift by 64 is undefined.
std::uint64_t StampCanvas::TakenFrom(int y, int x) const {
    const std::uint64_t* row = &taken_[static_cast<std::size_t>(y) * stride_ + x / 64];
    const int bit = x % 64;
    return bit == 0 ? row[0] : (row[0] >> bit) | (row[1] << (64 - bit));
}

// Returns which mask bits fall on free canvas pixels; bit k stands for column start + k.
std::uint64_t StampCanvas::Uncovered(int y, int x, std::uint64_t mask, int& start) const {
    start = x;
    if (y < 0 || y >= height_ || mask == 0)
        return 0;
    if (x < 0) {
        if (x <= -64)
            return 0;
        // At x = -5 the first five columns are dropped, so bit 0 now means the mask's column 5 and
        // start is 0.
        mask >>= -x;
        start = 0;
    }
    if (start >= width_)
        return 0;
    // Cuts off bits past the right edge: on a canvas 100 wide, start 90 leaves 10. This also keeps
    // the spare word clear.
    if (width_ - start < 64)
        mask &= (std::uint64_t(1) << (width_ - start)) - 1;
    return mask & ~TakenFrom(y, start);
}

// Expects bits from Uncovered, already clipped and free. Those that do not fit the first word
// continue in the next.
void StampCanvas::Take(int y, int start, std::uint64_t bits, const QRgb* source, int sourceStart) {
    std::uint64_t* row = &taken_[static_cast<std::size_t>(y) * stride_ + start / 64];
    auto* target = reinterpret_cast<QRgb*>(image_.scanLine(y));
    const int bit = start % 64;
    row[0] |= bits << bit;
    if (bit != 0)
        row[1] |= bits >> (64 - bit);
    while (bits != 0) {
        const int k = std::countr_zero(bits);
        // Clears the lowest set bit, so the loop runs once per copied pixel.
        bits &= bits - 1;
        target[start + k] = source[sourceStart + k];
    }
}

// Stops at the first free pixel. Parts outside the canvas yield no bits and so count as covered.
bool StampCanvas::Covered(const StampShape& shape, int x, int y) const {
    for (int row = 0; row < shape.Height(); ++row) {
        for (int chunk = 0; chunk < shape.Chunks(); ++chunk) {
            int start = 0;
            if (Uncovered(y + row, x + 64 * chunk, shape.Mask(row, chunk), start) != 0)
                return false;
        }
    }
    return true;
}

void StampCanvas::Stamp(const StampShape& shape, int x, int y) {
    for (int row = 0; row < shape.Height(); ++row) {
        const auto* source = reinterpret_cast<const QRgb*>(shape.Image().constScanLine(row));
        for (int chunk = 0; chunk < shape.Chunks(); ++chunk) {
            int start = 0;
            const std::uint64_t bits =
                Uncovered(y + row, x + 64 * chunk, shape.Mask(row, chunk), start);
            // start - x is the picture column for bit 0: 5 when x is -5, and 64 for the second
            // word of an unclipped picture.
            if (bits != 0)
                Take(y + row, start, bits, source, start - x);
        }
    }
}

bool StampCanvas::Covered(const QRect& rect) const {
    // 64 columns at a time over the rows: labels of a dense plot are tested by
    // the hundred thousand, and nearly all of them are covered.
    const QRect inside = rect.intersected(QRect(0, 0, width_, height_));
    if (inside.isEmpty())
        return true;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); x += 64) {
            const int width = inside.right() - x + 1;
            // A span of 70 columns is tested as 64 and then 6, the latter with mask 0x3F.
            const std::uint64_t mask =
                width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
            if ((TakenFrom(y, x) & mask) != mask)
                return false;
        }
    }
    return true;
}

void StampCanvas::Fill(const QRect& rect, QRgb colour) {
    const QRect inside = rect.intersected(QRect(0, 0, width_, height_));
    if (inside.isEmpty())
        return;
    // The canvas stores premultiplied pixels, so the colour is converted once up front.
    const QRgb premultiplied = qPremultiply(colour);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        std::uint64_t* row = &taken_[static_cast<std::size_t>(y) * stride_];
        QRgb* target = nullptr;
        for (int word = inside.left() / 64; word <= inside.right() / 64; ++word) {
            // The first and last words are trimmed to the rectangle: columns 10 to 70 use bits 10
            // to 63 of word 0 and bits 0 to 6 of word 1. If both ends share a word, both trims
            // apply.
            std::uint64_t mask = ~std::uint64_t(0);
            if (word == inside.left() / 64)
                mask &= ~std::uint64_t(0) << (inside.left() % 64);
            if (word == inside.right() / 64)
                mask &= ~std::uint64_t(0) >> (63 - inside.right() % 64);
            std::uint64_t bits = mask & ~row[word];
            if (bits == 0)
                continue;
            row[word] |= bits;
            // The pixel row is fetched only when a free pixel turns up, so a row already taken
            // costs just the mask tests.
            if (target == nullptr)
                target = reinterpret_cast<QRgb*>(image_.scanLine(y));
            for (; bits != 0; bits &= bits - 1)
                target[64 * word + std::countr_zero(bits)] = premultiplied;
        }
    }
}
