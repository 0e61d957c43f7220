/*
 * Pairs a premultiplied image with a coverage mask of the same size: the mask decides which bits
 * of a stamp or rectangle are newly taken, and only those pixels are written. Callers draw front
 * to back, and clear() resets image and mask together.
 */
#include "StampCanvas.h"

#include <bit>

namespace sorvide::plot {

StampCanvas::StampCanvas(QSize size)
    : image_(size, QImage::Format_ARGB32_Premultiplied), coverage_(size) {
    // QImage leaves its memory uninitialised, so untaken pixels would otherwise show garbage.
    image_.fill(Qt::transparent);
    if (!image_.isNull()) {
        pixels_ = reinterpret_cast<QRgb*>(image_.bits());
        pixelStride_ = image_.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    }
}

void StampCanvas::clear() {
    image_.fill(Qt::transparent);
    coverage_.clear();
}

void StampCanvas::stamp(const StampShape& shape, int x, int y) {
    coverage_.stampRows(shape, x, y,
                        [&](int canvasRow, unsigned start, std::size_t,
                            const CoverageMask::Fresh& fresh, int row, int chunk, int shift) {
                            QRgb* target = pixelRow(canvasRow) + start;
                            const QRgb* source = shape.pixelRow(row) + 64 * chunk + shift;
                            // Bit k stands for shape column 64 * chunk + shift + k. Each pass
                            // drops the lowest set bit, so 0b1010 copies k = 1, then k = 3.
                            for (std::uint64_t bits = fresh.bits(); bits != 0; bits &= bits - 1) {
                                const int k = std::countr_zero(bits);
                                target[k] = source[k];
                            }
                        });
}

void StampCanvas::fill(const QRect& rect, QRgb colour) {
    const QRect inside = coverage_.clipped(rect);
    const QRgb premultiplied = qPremultiply(colour);
    for (int left = inside.left(); left <= inside.right(); left += 64) {
        // A width of 100 takes two passes, asking lowBits for 100 and then 36 columns.
        const std::uint64_t mask = CoverageMask::lowBits(inside.right() - left + 1);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            std::uint64_t bits = coverage_.take(y, static_cast<unsigned>(left), mask);
            QRgb* target = pixelRow(y) + left;
            for (; bits != 0; bits &= bits - 1)
                target[std::countr_zero(bits)] = premultiplied;
        }
    }
}

} // namespace sorvide::plot
