#pragma once

#include "CoverageMask.h"
#include "StampShape.h"

#include <QImage>
#include <QRect>
#include <cstddef>

namespace sorvide::plot {

// Paints opaque stamps given last first: each pixel keeps the first stamp that
// reaches it, which is the one that would have been drawn over it last. A
// stamp wholly under later ones costs a few word tests and draws nothing, so a
// million overlapping stamps paint as fast as the pixels they leave visible.
class StampCanvas {
public:
    explicit StampCanvas(QSize size);

    QSize size() const { return {coverage_.width(), coverage_.height()}; }
    // Leaves every pixel untaken and transparent again, keeping the memory.
    void clear();
    void stamp(const StampShape& shape, int x, int y);
    // Whether every pixel of the rectangle is taken; pixels outside the canvas
    // count as taken.
    bool covered(const QRect& rect) const { return coverage_.covered(rect); }
    // A solid rectangle, for lines one pixel wide.
    void fill(const QRect& rect, QRgb colour);

    const QImage& image() const { return image_; }

private:
    QRgb* pixelRow(int y) { return pixels_ + static_cast<std::ptrdiff_t>(y) * pixelStride_; }

    QImage image_;
    // The image's pixels, taken once: scanLine() checks for sharing each time.
    QRgb* pixels_ = nullptr;
    std::ptrdiff_t pixelStride_ = 0;
    CoverageMask coverage_;
};

} // namespace sorvide::plot
