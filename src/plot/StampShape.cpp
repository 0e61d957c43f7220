/*
 * Turns a picture into bit masks, 64 columns to a word, in one scan that also finds its two
 * colours and the rows it occupies. Canvases test these masks instead of each pixel's alpha, and
 * rowSpan() derives a row's outermost columns from them.
 */
#include "StampShape.h"

#include <algorithm>
#include <bit>

namespace sorvide::plot {

StampShape::StampShape(const QImage& image)
    : image_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)), width_(image_.width()),
      chunks_((width_ + 63) / 64) {
    if (!image_.isNull()) {
        pixels_ = reinterpret_cast<const QRgb*>(image_.constBits());
        pixelStride_ = image_.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    }
    masks_.assign(static_cast<std::size_t>(chunks_) * image_.height(), 0);
    secondMasks_.assign(masks_.size(), 0);
    bool first = true, second = true;
    for (int y = 0; y < image_.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) {
            // Any alpha above zero counts as set, so a half-transparent pixel takes its place like
            // an opaque one.
            if (qAlpha(line[x]) == 0)
                continue;
            if (std::exchange(first, false)) {
                firstColour_ = secondColour_ = line[x];
                firstRow_ = y;
            }
            // With two chunks a row, x = 70 in row 3 lands in word 7, bit 6.
            const std::size_t at = static_cast<std::size_t>(y) * chunks_ + x / 64;
            const std::uint64_t bit = std::uint64_t(1) << (x % 64);
            masks_[at] |= bit;
            endRow_ = y + 1;
            if (line[x] != firstColour_) {
                if (std::exchange(second, false))
                    secondColour_ = line[x];
                secondMasks_[at] |= bit;
            }
        }
    }
}

// An empty row keeps the starting values, {width, -1}. Bits 0b0110 in chunk 0 give {1, 2}.
std::pair<int, int> StampShape::rowSpan(int row) const {
    int first = width();
    int last = -1;
    for (int chunk = 0; chunk < chunks_; ++chunk) {
        const std::uint64_t bits = mask(row, chunk);
        if (bits == 0)
            continue;
        first = std::min(first, 64 * chunk + std::countr_zero(bits));
        last = 64 * chunk + 63 - std::countl_zero(bits);
    }
    return {first, last};
}

} // namespace sorvide::plot
