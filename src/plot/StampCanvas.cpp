#include "StampCanvas.h"

#include <algorithm>
#include <bit>

namespace sorvide::plot {

StampCanvas::StampCanvas(QSize size)
    : image_(size, QImage::Format_ARGB32_Premultiplied), width_(size.width()),
      height_(size.height()), stride_((std::max(0, size.width()) + 63) / 64 + 1),
      taken_(static_cast<std::size_t>(stride_) * std::max(0, size.height()), 0),
      cellStride_((std::max(0, size.width()) + 511) / 512),
      fullCells_(static_cast<std::size_t>(cellStride_) * ((std::max(0, size.height()) + 7) / 8),
                 0) {
    image_.fill(Qt::transparent);
}

namespace {

// The 64 bits of a coverage row from column x on; the spare word at the end of
// each row keeps the second read inside it.
std::uint64_t takenFrom(const std::uint64_t* row, unsigned x) {
    const unsigned bit = x % 64;
    row += x / 64;
    return bit == 0 ? row[0] : (row[0] >> bit) | (row[1] << (64 - bit));
}

// Columns 0 to `count` - 1 of a word, for count in 0 to 64.
std::uint64_t lowBits(int count) {
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

} // namespace

void StampCanvas::markTaken(int y, unsigned x, std::uint64_t bits) {
    std::uint64_t* row = &taken_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_)];
    const unsigned bit = x % 64;
    row[x / 64] |= bits << bit;
    if (bit != 0)
        row[x / 64 + 1] |= bits >> (64 - bit);
    updateCells(y, x, bits);
}

void StampCanvas::updateCells(int y, unsigned x, std::uint64_t bits) {
    const int cellTop = y / 8 * 8;
    const int cellRows = std::min(8, height_ - cellTop);
    std::uint64_t* cells = &fullCells_[static_cast<std::size_t>(y / 8) * cellStride_];
    const unsigned last = x + 63 - static_cast<unsigned>(std::countl_zero(bits));
    for (unsigned cell = (x + static_cast<unsigned>(std::countr_zero(bits))) / 8; cell <= last / 8;
         ++cell) {
        // A cell fills with its last pixel: look at its rows only when this
        // row's part of it has just filled.
        const unsigned word = cell / 8;
        const unsigned shift = cell % 8 * 8;
        const std::uint64_t* row = takenRow(y);
        if (((row[word] >> shift) & 0xFF) != 0xFF)
            continue;
        bool full = true;
        row = takenRow(cellTop);
        for (int r = 0; r < cellRows && full; ++r, row += stride_)
            full = ((row[word] >> shift) & 0xFF) == 0xFF;
        if (full)
            cells[cell / 64] |= std::uint64_t(1) << (cell % 64);
    }
}

bool StampCanvas::cellsFull(const QRect& inside) const {
    const int first = inside.left() / 8;
    const int last = inside.right() / 8;
    for (int cellRow = inside.top() / 8; cellRow <= inside.bottom() / 8; ++cellRow) {
        const std::uint64_t* cells = &fullCells_[static_cast<std::size_t>(cellRow) * cellStride_];
        for (int word = first / 64; word <= last / 64; ++word) {
            std::uint64_t mask = ~std::uint64_t(0);
            if (word == first / 64)
                mask &= ~std::uint64_t(0) << (first % 64);
            if (word == last / 64)
                mask &= ~std::uint64_t(0) >> (63 - last % 64);
            if ((cells[word] & mask) != mask)
                return false;
        }
    }
    return true;
}

void StampCanvas::take(int y, unsigned x, std::uint64_t bits, const QRgb* source) {
    markTaken(y, x, bits);
    auto* target = reinterpret_cast<QRgb*>(image_.scanLine(y)) + x;
    for (; bits != 0; bits &= bits - 1) {
        const int k = std::countr_zero(bits);
        target[k] = source[k];
    }
}

void StampCanvas::stamp(const StampShape& shape, int x, int y) {
    const QRect inside = clipped(QRect(x, y, shape.width(), shape.height()));
    if (inside.isEmpty() || cellsFull(inside))
        return;
    const int firstRow = std::max(0, -y);
    const int endRow = std::min(shape.height(), height_ - y);
    for (int chunk = 0; chunk < shape.chunks(); ++chunk) {
        // The chunk's columns, clipped to the canvas once for all its rows.
        const int left = x + 64 * chunk;
        if (left >= width_ || left <= -64)
            continue;
        const int shift = std::max(0, -left);
        const int start = left + shift;
        const std::uint64_t clip = lowBits(width_ - start);
        for (int row = firstRow; row < endRow; ++row) {
            const std::uint64_t mask = (shape.mask(row, chunk) >> shift) & clip;
            const std::uint64_t bits =
                mask & ~takenFrom(takenRow(y + row), static_cast<unsigned>(start));
            if (bits != 0) {
                const auto* source =
                    reinterpret_cast<const QRgb*>(shape.image().constScanLine(row));
                take(y + row, static_cast<unsigned>(start), bits, source + (start - x));
            }
        }
    }
}

QRect StampCanvas::clipped(const QRect& rect) const {
    // By hand: QRect's own intersection is a library call, and this runs
    // twice for every label of a dense plot.
    const int left = std::max(rect.left(), 0);
    const int top = std::max(rect.top(), 0);
    const int right = std::min(rect.right(), width_ - 1);
    const int bottom = std::min(rect.bottom(), height_ - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool StampCanvas::covered(const QRect& rect) const {
    // 64 columns down all the rows at a time: labels of a dense plot are
    // tested by the hundred thousand, and nearly all of them are covered.
    const QRect inside = clipped(rect);
    if (inside.isEmpty() || cellsFull(inside))
        return true;
    for (int left = inside.left(); left <= inside.right(); left += 64) {
        const std::uint64_t mask = lowBits(inside.right() - left + 1);
        const std::uint64_t* row = takenRow(inside.top());
        for (int y = inside.top(); y <= inside.bottom(); ++y, row += stride_)
            if ((takenFrom(row, static_cast<unsigned>(left)) & mask) != mask)
                return false;
    }
    return true;
}

void StampCanvas::fill(const QRect& rect, QRgb colour) {
    const QRect inside = clipped(rect);
    if (inside.isEmpty() || cellsFull(inside))
        return;
    const QRgb premultiplied = qPremultiply(colour);
    for (int left = inside.left(); left <= inside.right(); left += 64) {
        const std::uint64_t mask = lowBits(inside.right() - left + 1);
        const std::uint64_t* row = takenRow(inside.top());
        for (int y = inside.top(); y <= inside.bottom(); ++y, row += stride_) {
            std::uint64_t bits = mask & ~takenFrom(row, static_cast<unsigned>(left));
            if (bits == 0)
                continue;
            markTaken(y, static_cast<unsigned>(left), bits);
            auto* target = reinterpret_cast<QRgb*>(image_.scanLine(y)) + left;
            for (; bits != 0; bits &= bits - 1)
                target[std::countr_zero(bits)] = premultiplied;
        }
    }
}

} // namespace sorvide::plot
