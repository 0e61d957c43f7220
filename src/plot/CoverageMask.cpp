#include "CoverageMask.h"

namespace sorvide::plot {

CoverageMask::CoverageMask(QSize size)
    : width_(std::max(0, size.width())), height_(std::max(0, size.height())),
      stride_((width_ + 63) / 64 + 1),
      taken_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), 0) {}

void CoverageMask::clear() {
    std::fill(taken_.begin(), taken_.end(), 0);
}

QRect CoverageMask::clipped(const QRect& rect) const {
    // By hand: QRect's own intersection is a library call, and this runs
    // twice for every label of a dense plot.
    const int left = std::max(rect.left(), 0);
    const int top = std::max(rect.top(), 0);
    const int right = std::min(rect.right(), width_ - 1);
    const int bottom = std::min(rect.bottom(), height_ - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool CoverageMask::covered(const QRect& rect) const {
    // 64 columns down all the rows at a time: labels of a dense plot are
    // tested by the hundred thousand, and nearly all of them are covered.
    const QRect inside = clipped(rect);
    for (int left = inside.left(); left <= inside.right(); left += 64) {
        const std::uint64_t mask = lowBits(inside.right() - left + 1);
        const unsigned bit = static_cast<unsigned>(left) % 64;
        const std::uint64_t* words = row(inside.top()) + left / 64;
        for (int y = inside.top(); y <= inside.bottom(); ++y, words += stride_)
            if ((((words[0] >> bit) | ((words[1] << 1) << (63 - bit))) & mask) != mask)
                return false;
    }
    return true;
}

} // namespace sorvide::plot
