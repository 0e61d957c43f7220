#pragma once

#include "DetailLevels.h"

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sorvide::plot {

// A picture whose pixels are either opaque or left alone, with a bit mask per
// row, so that a whole row is tested against a coverage mask in a few words.
class StampShape {
public:
    explicit StampShape(QImage image = QImage());

    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    int chunks() const { return chunks_; }
    // Bits of row `row`, columns 64 * chunk onwards; bit k is column 64 * chunk + k.
    std::uint64_t mask(int row, int chunk) const {
        return masks_[static_cast<std::size_t>(row * chunks_ + chunk)];
    }
    // The first and last opaque column of a row; first > last when it has none.
    std::pair<int, int> rowSpan(int row) const;
    const QRgb* pixelRow(int row) const {
        return pixels_ + static_cast<std::ptrdiff_t>(row) * pixelStride_;
    }

private:
    QImage image_;
    const QRgb* pixels_ = nullptr; // the image's, which nothing writes to
    std::ptrdiff_t pixelStride_ = 0;
    int chunks_ = 0;
    std::vector<std::uint64_t> masks_;
};

// Paints opaque stamps given last first: each pixel keeps the first stamp that
// reaches it, which is the one that would have been drawn over it last. A
// stamp wholly under later ones costs a few word tests and draws nothing, so a
// million overlapping stamps paint as fast as the pixels they leave visible.
class StampCanvas {
public:
    explicit StampCanvas(QSize size);

    QSize size() const { return {width_, height_}; }
    // Leaves every pixel untaken and transparent again, keeping the memory.
    void clear();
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
    QRgb* pixelRow(int y) { return pixels_ + static_cast<std::ptrdiff_t>(y) * pixelStride_; }

    QImage image_;
    // The image's pixels, taken once: scanLine() checks for sharing each time.
    QRgb* pixels_ = nullptr;
    std::ptrdiff_t pixelStride_ = 0;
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

// Stamps as tall as a column of 1, 2, 3, ... stamps one row apart, stamped
// from the lowest row up, kept while the stamp stays the same.
class StripCache {
public:
    const StampShape& strip(const StampShape& stamp, int rows);
    void clear() { strips_.clear(); }

private:
    std::vector<StampShape> strips_; // strips_[rows - 1], empty until needed
};

// Stamps the points of a series whose centre lies inside `field` onto a
// canvas of the field's size (field coordinates), as drawing them in data
// order with the stamp's pixel `centre` on each point would: last first,
// passing over every bucket of points whose stamps would all fall on pixels
// already taken, so a series costs its visible pixels, not its points. Where
// a pixel column holds more points than rows, its points are thinned out to
// one on each row of their span, drawn as one strip.
void stampSeries(StampCanvas& canvas, const StampShape& stamp, StripCache& strips, QPoint centre,
                 const DetailLevels& levels, const MappedSeries& series, const QRect& field);

} // namespace sorvide::plot
