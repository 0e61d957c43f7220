#include "XYLine.h"

#include "LineReducer.h"
#include "XYPlot.h"

#include <algorithm>
#include <cmath>

namespace sorvide::plot {

namespace {

// Pixel positions far outside the field are held within this bound, well
// inside what the raster engine draws exactly.
constexpr double kPixelLimit = 1e7;

// The linear map of an axis from values to pixels, taken once per paint so
// that a million points cost a multiply and an add each.
struct PixelMap {
    double lower = 0.0;
    double origin = 0.0;
    double scale = 0.0;

    explicit PixelMap(const QCPAxis* axis) {
        const QCPRange range = axis->range();
        lower = range.lower;
        origin = axis->coordToPixel(range.lower);
        const double span = range.upper - range.lower;
        scale = span != 0.0 ? (axis->coordToPixel(range.upper) - origin) / span : 0.0;
    }
    int operator()(double value) const {
        const double pixel =
            std::clamp(origin + scale * (value - lower), -kPixelLimit, kPixelLimit);
        // lround's result, without the library call a million points would pay.
        return pixel >= 0.0 ? static_cast<int>(pixel + 0.5) : -static_cast<int>(0.5 - pixel);
    }
};

} // namespace

XYLine::XYLine(XYPlot& plot, Axis& xAxis, Axis& yAxis)
    : QCPAbstractPlottable(xAxis.native(), yAxis.native()), plot_(plot), xAxis_(xAxis),
      yAxis_(yAxis) {
    makeStamp();
}

void XYLine::setLineStyle(const LineStyle& attr) {
    lineStyle_ = attr;
    plot_.invalidate();
}

void XYLine::setPointStyle(const PointStyle& attr) {
    pointStyle_ = attr;
    makeStamp();
    plot_.invalidate();
}

void XYLine::makeStamp() {
    const int width = std::max(1, pointStyle_.hSize);
    const int height = std::max(1, pointStyle_.vSize);
    QImage image(width + 2, height + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(pointStyle_.borderColor, 1, Qt::SolidLine));
    painter.setBrush(pointStyle_.color);
    painter.drawEllipse(QRect(0, 0, width, height));
    painter.end();
    stamp_ = StampShape(image);
}

void XYLine::append(const double* x, const double* y, int n) {
    if (n <= 0)
        return;
    const std::size_t from = x_.size();
    x_.insert(x_.end(), x, x + n);
    y_.insert(y_.end(), y, y + n);
    appended(from);
}

void XYLine::append(std::vector<double>&& x, std::vector<double>&& y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0)
        return;
    const std::size_t from = x_.size();
    if (from == 0 && x.size() == y.size()) {
        x_ = std::move(x);
        y_ = std::move(y);
    } else {
        x_.insert(x_.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        y_.insert(y_.end(), y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    }
    appended(from);
}

void XYLine::appended(std::size_t from) {
    for (std::size_t i = from; i < x_.size(); ++i) {
        xExtent_.include(x_[i]);
        yExtent_.include(y_[i]);
    }
    xAxis_.fitToData();
    yAxis_.fitToData();
    plot_.invalidate();
}

double XYLine::selectTest(const QPointF&, bool, QVariant*) const {
    return -1.0;
}

QCPRange XYLine::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = xExtent_.valid;
    return QCPRange(xExtent_.min, xExtent_.max);
}

QCPRange XYLine::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = yExtent_.valid;
    return QCPRange(yExtent_.min, yExtent_.max);
}

void XYLine::drawLegendIcon(QCPPainter*, const QRectF&) const {}

void XYLine::draw(QCPPainter* painter) {
    if (x_.empty())
        return;
    const QRect field = plot_.fieldRect();
    painter->setAntialiasing(false);
    if (lineStyle_.visible)
        drawLines(*painter, field);
    if (!pointStyle_.visible)
        return;
    if (pointStyle_.kind == PointKind::Custom)
        drawCustomPoints(*painter, field);
    else
        drawStamps(*painter, field);
}

void XYLine::drawLines(QPainter& painter, const QRect& field) const {
    const PixelMap px(xAxis_.native());
    const PixelMap py(yAxis_.native());
    std::vector<QPoint> line;
    LineReducer reducer(field, line);
    for (std::size_t i = 0; i < x_.size(); ++i)
        reducer.add(QPoint(px(x_[i]), py(y_[i])));
    reducer.finish();
    painter.setPen(QPen(lineStyle_.color, 0, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    if (line.size() == 1)
        painter.drawPoint(line.front());
    else
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

void XYLine::drawStamps(QPainter& painter, const QRect& field) const {
    const PixelMap px(xAxis_.native());
    const PixelMap py(yAxis_.native());
    const int cx = std::max(1, pointStyle_.hSize) / 2;
    const int cy = std::max(1, pointStyle_.vSize) / 2;
    if (!plot_.rasterTarget(painter)) {
        painter.setPen(QPen(pointStyle_.borderColor, 1, Qt::SolidLine));
        painter.setBrush(pointStyle_.color);
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const QPoint p(px(x_[i]), py(y_[i]));
            if (field.contains(p))
                painter.drawEllipse(QRect(p.x() - cx, p.y() - cy, std::max(1, pointStyle_.hSize),
                                          std::max(1, pointStyle_.vSize)));
        }
        return;
    }
    // On a raster surface the points go into one image, last point first; a
    // point whose centre a later point shares is covered whole and skipped.
    const int width = field.width();
    const int height = field.height();
    if (width <= 0 || height <= 0)
        return;
    StampCanvas canvas(field.size());
    std::vector<unsigned char> centreTaken(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t i = x_.size(); i-- > 0;) {
        const int x = px(x_[i]) - field.left();
        const int y = py(y_[i]) - field.top();
        if (x < 0 || y < 0 || x >= width || y >= height)
            continue;
        unsigned char& taken = centreTaken[static_cast<std::size_t>(y) * width + x];
        if (taken)
            continue;
        taken = 1;
        canvas.stamp(stamp_, x - cx, y - cy);
    }
    painter.drawImage(field.topLeft(), canvas.image());
}

void XYLine::drawCustomPoints(QPainter& painter, const QRect& field) {
    if (!onDrawCustomPoint_)
        return;
    const PixelMap px(xAxis_.native());
    const PixelMap py(yAxis_.native());
    const QPen outline(pointStyle_.borderColor, 1, Qt::SolidLine);
    const QBrush fill(pointStyle_.color, Qt::SolidPattern);
    // The field's edges as plain numbers: QRect::contains is a library call.
    const int left = field.left(), right = field.right();
    const int top = field.top(), bottom = field.bottom();
    for (std::size_t i = 0; i < x_.size(); ++i) {
        const int x = px(x_[i]);
        const int y = py(y_[i]);
        if (x < left || x > right || y < top || y > bottom)
            continue;
        // Same pens compare by their shared data, so this costs little when
        // the handler left them as they were.
        if (painter.pen() != outline)
            painter.setPen(outline);
        if (painter.brush() != fill)
            painter.setBrush(fill);
        onDrawCustomPoint_(*this, painter, x_[i], y_[i], x, y);
    }
    if (onCustomPointsDrawn_)
        onCustomPointsDrawn_(*this, painter);
}

} // namespace sorvide::plot
