/*
 * Gathers stamps into a taken mask and a second-colour mask of the same layout, and turns both
 * into pixels only in image(). Stamping and clearing touch no pixels; two row ranges, one for the
 * current stamps and one for the last picture, tell image() which rows to rewrite.
 */
#include "TwoToneCanvas.h"

#include <algorithm>
#include <array>

namespace sorvide::plot {

TwoToneCanvas::TwoToneCanvas(QSize size)
    : coverage_(size), second_(static_cast<std::size_t>(coverage_.stride()) *
                                   static_cast<std::size_t>(coverage_.height()),
                               0),
      image_(size, QImage::Format_ARGB32_Premultiplied), top_(coverage_.height()) {
    image_.fill(Qt::transparent);
}

void TwoToneCanvas::clear() {
    coverage_.clear();
    std::fill(second_.begin(), second_.end(), 0);
    // This is an empty range, whose ends the first stamp's min and max replace. The shown range
    // stays as it is, so that image() still wipes the old picture's rows.
    top_ = coverage_.height();
    bottom_ = 0;
}

void TwoToneCanvas::stamp(const StampShape& shape, int x, int y) {
    top_ = std::min(top_, std::max(0, y + shape.firstRow()));
    bottom_ = std::max(bottom_, std::min(coverage_.height(), y + shape.endRow()));
    coverage_.stampRows(shape, x, y,
                        [&](int, unsigned, std::size_t at, const CoverageMask::Fresh& fresh,
                            int row, int chunk, int shift) {
                            const std::uint64_t second = shape.secondMask(row, chunk) >> shift;
                            // Only freshly taken bits are or-ed in, so a stamp underneath cannot
                            // recolour a pixel. A shape's word can straddle two canvas words,
                            // hence at and at + 1.
                            second_[at] |= fresh.low & fresh.lowOf(second);
                            second_[at + 1] |= fresh.high & fresh.highOf(second);
                        });
}

const QImage& TwoToneCanvas::image(const StampShape& tones) {
    // Four pixels at a time, looked up by their four taken bits and their
    // four second-colour bits.
    std::array<std::array<QRgb, 4>, 256> quads{};
    for (unsigned index = 0; index < quads.size(); ++index)
        for (unsigned k = 0; k < 4; ++k)
            if ((index >> k) & 1)
                quads[index][k] =
                    (index >> (4 + k)) & 1 ? tones.secondColour() : tones.firstColour();
    // Only the rows stamps reached, and those an earlier picture left.
    const int width = coverage_.width();
    // If the last picture filled rows [10, 50) and the stamps now reach [30, 60), rows 10 to 59
    // are rewritten.
    const int end = std::max(bottom_, shownBottom_);
    for (int y = std::min(top_, shownTop_); y < end; ++y) {
        const std::uint64_t* taken = coverage_.row(y);
        const std::uint64_t* second =
            &second_[static_cast<std::size_t>(y) * static_cast<std::size_t>(coverage_.stride())];
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int left = 0; left < width; left += 64) {
            const int count = std::min(64, width - left);
            const std::uint64_t t = taken[left / 64];
            QRgb* target = line + left;
            if (t == 0) {
                std::fill(target, target + count, QRgb(0));
                continue;
            }
            const std::uint64_t s = second[left / 64];
            int k = 0;
            for (; k + 4 <= count; k += 4) {
                // Taken bits 0101 with second bits 0100 give index 69: pixel 0 in the first
                // colour, pixel 2 in the second, the others transparent.
                const auto& quad = quads[((t >> k) & 15) | (((s >> k) & 15) << 4)];
                std::copy(quad.begin(), quad.end(), target + k);
            }
            // Fewer than four columns are left at the right edge, and a whole quad would write
            // past them.
            for (; k < count; ++k)
                target[k] = quads[((t >> k) & 1) | (((s >> k) & 1) << 4)][0];
        }
    }
    shownTop_ = top_;
    shownBottom_ = bottom_;
    return image_;
}

} // namespace sorvide::plot
