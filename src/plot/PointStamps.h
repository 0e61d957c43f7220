#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

// A picture whose pixels are either opaque or left alone, with a bit mask per
// row, so that a whole row is tested against a coverage mask in a few words.
class StampShape {
public:
    explicit StampShape(QImage image = QImage());

    const QImage& Image() const { return image_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    int Chunks() const { return chunks_; }
    // Bits of row `row`, columns 64 * chunk onwards; bit k is column 64 * chunk + k.
    std::uint64_t Mask(int row, int chunk) const {
        return masks_[static_cast<std::size_t>(row * chunks_ + chunk)];
    }

private:
    QImage image_;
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

    // Whether every opaque pixel of the shape at (x, y) is already taken;
    // pixels outside the canvas count as taken.
    bool Covered(const StampShape& shape, int x, int y) const;
    void Stamp(const StampShape& shape, int x, int y);
    // A solid rectangle, for lines one pixel wide.
    bool Covered(const QRect& rect) const;
    void Fill(const QRect& rect, QRgb colour);

    const QImage& Image() const { return image_; }

private:
    // The 64 taken bits of row y from column x on (0 <= x < width).
    std::uint64_t TakenFrom(int y, int x) const;
    // The bits of `mask` (bit k for column x + k) not yet taken in row y.
    std::uint64_t Uncovered(int y, int x, std::uint64_t mask, int& start) const;
    void Take(int y, int start, std::uint64_t bits, const QRgb* source, int sourceStart);

    QImage image_;
    int width_;
    int height_;
    // Each row of the coverage mask ends in a spare word that stays clear, so
    // that 64 bits from any column are read from two words without a test.
    int stride_;
    std::vector<std::uint64_t> taken_;
};
