#pragma once

#include "StampShape.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace sorvide::plot {

// Paints opaque stamps given last first: each pixel keeps the first stamp that
// reaches it, which is the one that would have been drawn over it last. A
// stamp wholly under later ones costs a few word tests and draws nothing, so a
// million overlapping stamps paint as fast as the pixels they leave visible.
class StampCanvas {
public:
    explicit StampCanvas(QSize size);

    void stamp(const StampShape& shape, int x, int y);
    // Whether every pixel of the rectangle is taken; pixels outside the canvas
    // count as taken.
    bool covered(const QRect& rect) const;
    // A solid rectangle, for lines one pixel wide.
    void fill(const QRect& rect, QRgb colour);

    const QImage& image() const { return image_; }

private:
    const std::uint64_t* takenRow(int y) const {
        return &taken_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_)];
    }
    // The part of `rect` on the canvas, empty when none is.
    QRect clipped(const QRect& rect) const;
    void markTaken(int y, unsigned x, std::uint64_t bits);
    // Whether every cell that `inside` (already clipped, not empty) touches is
    // full: then the rectangle is taken without looking at its rows.
    bool cellsFull(const QRect& inside) const;
    void updateCells(int y, unsigned x, std::uint64_t bits);
    // Marks `bits` (bit k for column x + k) of row y taken, with their pixels
    // from `source` (its element k for column x + k).
    void take(int y, unsigned x, std::uint64_t bits, const QRgb* source);

    QImage image_;
    int width_;
    int height_;
    // Each row of the coverage mask ends in a spare word that stays clear, so
    // that 64 bits from any column are read from two words without a test.
    int stride_;
    std::vector<std::uint64_t> taken_;
    // A summary of taken_ in cells of 8 by 8 pixels, one bit per cell, set
    // once all of the cell's pixels on the canvas are taken. Where the canvas
    // is full, a stamp is found covered in a word test per row of cells.
    int cellStride_;
    std::vector<std::uint64_t> fullCells_;
};

} // namespace sorvide::plot
