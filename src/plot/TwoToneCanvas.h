#pragma once

#include "CoverageMask.h"
#include "StampShape.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace sorvide::plot {

// Paints stamps of two colours, the same two for every stamp, given last
// first as on a StampCanvas: each pixel keeps the first stamp that reaches
// it. A stamp is only or-ed into two bit masks, whose pixels are drawn once
// when the picture is asked for, so a stamp costs a few word operations a
// row, whatever it leaves visible.
class TwoToneCanvas {
public:
    explicit TwoToneCanvas(QSize size);

    QSize size() const { return {coverage_.width(), coverage_.height()}; }
    // Leaves every pixel untaken again, keeping the memory.
    void clear();
    void stamp(const StampShape& shape, int x, int y);
    // Whether every pixel of the rectangle is taken; pixels outside the canvas
    // count as taken.
    bool covered(const QRect& rect) const { return coverage_.covered(rect); }

    // The picture: each taken pixel in the first or the second colour of
    // `tones` (premultiplied), as its stamp's pixel is of the stamp's first
    // colour or not, the others transparent.
    const QImage& image(const StampShape& tones);
    // The rows of the picture that stamps reached since the canvas was
    // cleared: outside them it is transparent.
    QRect extent() const { return {0, top_, coverage_.width(), std::max(0, bottom_ - top_)}; }

private:
    CoverageMask coverage_;
    // The taken pixels not of their stamp's first colour, laid out as the
    // coverage mask's rows.
    std::vector<std::uint64_t> second_;
    QImage image_;
    // The rows stamps reached, [top_, bottom_), and the rows of image_ that
    // may hold pixels of an earlier picture, [shownTop_, shownBottom_).
    int top_;
    int bottom_ = 0;
    int shownTop_ = 0;
    int shownBottom_ = 0;
};

} // namespace sorvide::plot
