#pragma once

#include <QImage>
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

private:
    QImage image_;
    int chunks_ = 0;
    std::vector<std::uint64_t> masks_;
};

} // namespace sorvide::plot
