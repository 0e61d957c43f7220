#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sorvide::plot {

// A picture whose pixels are either opaque or left alone, with a bit mask per
// row, so that a whole row is tested against a coverage mask in a few words,
// and a second mask per row for the pixels not of its first colour, so that
// a picture of two colours is drawn as two masks.
class StampShape {
public:
    explicit StampShape(const QImage& image = QImage());

    const QImage& image() const { return image_; }
    int width() const { return width_; }
    int height() const { return image_.height(); }
    int chunks() const { return chunks_; }
    // Bits of row `row`, columns 64 * chunk onwards; bit k is column 64 * chunk + k.
    std::uint64_t mask(int row, int chunk) const {
        return masks_[static_cast<std::size_t>(row) * chunks_ + chunk];
    }
    // The bits of `mask` whose pixels are not of the first colour.
    std::uint64_t secondMask(int row, int chunk) const {
        return secondMasks_[static_cast<std::size_t>(row) * chunks_ + chunk];
    }
    // The colour of the first opaque pixel, row by row, and of the first
    // pixel of another colour (the first again when there is none).
    QRgb firstColour() const { return firstColour_; }
    QRgb secondColour() const { return secondColour_; }
    // The rows from the first to the last with opaque pixels, end exclusive.
    int firstRow() const { return firstRow_; }
    int endRow() const { return endRow_; }
    // The first and last opaque column of a row; first > last when it has none.
    std::pair<int, int> rowSpan(int row) const;
    const QRgb* pixelRow(int row) const {
        return pixels_ + static_cast<std::ptrdiff_t>(row) * pixelStride_;
    }

private:
    QImage image_;
    const QRgb* pixels_ = nullptr; // the image's, which nothing writes to
    std::ptrdiff_t pixelStride_ = 0;
    int width_ = 0; // the image's, asked for by every stamp
    int chunks_ = 0;
    std::vector<std::uint64_t> masks_;
    std::vector<std::uint64_t> secondMasks_;
    int firstRow_ = 0;
    int endRow_ = 0;
    QRgb firstColour_ = 0;
    QRgb secondColour_ = 0;
};

} // namespace sorvide::plot
