/*
 * Stores a series as two parallel vectors and paints it, lines first and points over them. New
 * data passes through appended(), which updates the detail levels and extents before the axes
 * refit and the plot is invalidated. A paint maps values to pixels afresh and lets the detail
 * levels skip or thin points, which then go out as cached stamps, single ellipses or calls to a
 * custom handler, according to the point style and the paint target.
 */
#include "XYLine.h"

#include "LineReducer.h"
#include "StampCanvas.h"
#include "StampSeries.h"
#include "XYPlot.h"

#include <algorithm>
#include <cmath>

namespace sorvide::plot {

namespace {

// The axis's map from values to pixels as it stands for this paint.
PixelMap pixelMapOf(const QCPAxis* axis) {
    const QCPRange range = axis->range();
    const double origin = axis->coordToPixel(range.lower);
    const double span = range.upper - range.lower;
    // Offset and scale come from the range's two ends: 0 to 10 on pixels 100 to 600 gives 50
    // pixels a unit. An empty range gets scale 0 rather than a division by zero.
    return {range.lower, origin,
            span != 0.0 ? (axis->coordToPixel(range.upper) - origin) / span : 0.0};
}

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
    // Showing or hiding the points, or switching to custom drawing, keeps the
    // stamp and the strips made from it.
    const bool sameStamp = attr.hSize == pointStyle_.hSize && attr.vSize == pointStyle_.vSize &&
                           attr.color == pointStyle_.color &&
                           attr.borderColor == pointStyle_.borderColor;
    pointStyle_ = attr;
    if (!sameStamp)
        makeStamp();
    plot_.invalidate();
}

void XYLine::makeStamp() {
    const int width = std::max(1, pointStyle_.hSize);
    const int height = std::max(1, pointStyle_.vSize);
    // A one-pixel outline makes the ellipse reach one pixel past its width and height, so a 7 by 7
    // point would be cut off in an image of that size.
    QImage image(width + 2, height + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Antialiasing stays off, as blended edge pixels would add colours that the two-mask canvas
    // cannot show.
    QPainter painter(&image);
    painter.setPen(QPen(pointStyle_.borderColor, 1, Qt::SolidLine));
    painter.setBrush(pointStyle_.color);
    painter.drawEllipse(QRect(0, 0, width, height));
    painter.end();
    stamp_ = StampShape(image);
    // The strips were built from the previous stamp.
    strips_.clear();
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
    // Unequal vectors are cut to the shorter one, so 5 x and 3 y values add 3 points. Taking them
    // over whole would break the pairing of x_ and y_.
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
    levels_.update(x_.data(), y_.data(), x_.size(), from);
    // Only the new points need looking at, since the extents already hold the earlier ones.
    for (std::size_t i = from; i < x_.size(); ++i) {
        xExtent_.include(x_[i]);
        yExtent_.include(y_[i]);
    }
    xAxis_.fitToData();
    yAxis_.fitToData();
    plot_.invalidate();
}

// A negative distance tells QCustomPlot that the series was not hit, so clicks do not select it.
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

MappedSeries XYLine::mapped() const {
    // The pointers lead into x_ and y_, so the result must not be used after an append.
    return {x_.data(), y_.data(), x_.size(), pixelMapOf(xAxis_.native()),
            pixelMapOf(yAxis_.native())};
}

void XYLine::drawLines(QPainter& painter, const QRect& field) const {
    std::vector<QPoint> line;
    LineReducer reducer(field, line);
    levels_.traceLine(mapped(), field, reducer);
    reducer.finish();
    // Width 0 makes a cosmetic pen, one pixel wide under any transform.
    painter.setPen(QPen(lineStyle_.color, 0, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // A polyline of a single point would draw nothing.
    if (line.size() == 1)
        painter.drawPoint(line.front());
    else
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

void XYLine::drawStamps(QPainter& painter, const QRect& field) const {
    const int width = std::max(1, pointStyle_.hSize);
    const int height = std::max(1, pointStyle_.vSize);
    // A 7 pixel point has its centre at 3, for the ellipses and the stamp alike, so both routes
    // put points in the same place.
    const QPoint centre(width / 2, height / 2);
    if (!plot_.rasterTarget(painter)) {
        // Drawn one by one in data order; a column denser than its rows gets
        // a point on each row it spans.
        painter.setPen(QPen(pointStyle_.borderColor, 1, Qt::SolidLine));
        painter.setBrush(pointStyle_.color);
        const auto ellipse = [&](QPoint p) {
            painter.drawEllipse(QRect(p - centre, QSize(width, height)));
        };
        levels_.pointsInOrder(
            mapped(), field, [&](std::size_t, QPoint p) { ellipse(p); },
            [&](const DetailLevels::Span& span) {
                const int bottom = std::min(span.box.bottom(), field.bottom());
                for (int y = std::max(span.box.top(), field.top()); y <= bottom; ++y)
                    ellipse(QPoint(span.box.left(), y));
            });
        return;
    }
    if (field.width() <= 0 || field.height() <= 0)
        return;
    // Pixels still taken from the last paint would hide the new stamps. A canvas of the right size
    // is cleared rather than replaced, which keeps its memory.
    if (canvas_.size() == field.size())
        canvas_.clear();
    else
        canvas_ = TwoToneCanvas(field.size());
    stampSeries(canvas_, stamp_, strips_, centre, levels_, mapped(), field);
    const QImage& picture = canvas_.image(stamp_);
    // The extent is in canvas coordinates, hence the field's corner added to it. Rows that no
    // stamp reached are not drawn.
    if (const QRect part = canvas_.extent(); !part.isEmpty())
        painter.drawImage(field.topLeft() + part.topLeft(), picture, part);
}

void XYLine::drawCustomPoints(QPainter& painter, const QRect& field) {
    // Without a handler for the points, the closing handler is not called either.
    if (!onDrawCustomPoint_ || field.width() <= 0 || field.height() <= 0)
        return;
    // The points to hand out: last first, the last one at each pixel, found
    // through a mask of the centres already taken. A column holding more
    // points than rows gives as many points as rows, evenly spread.
    const MappedSeries series = mapped();
    StampCanvas centres(field.size());
    QImage dotImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    dotImage.fill(Qt::black);
    const StampShape dot(dotImage);
    std::vector<std::size_t> shown;
    const auto take = [&](std::size_t i, QPoint p) {
        const QPoint at = p - field.topLeft();
        if (centres.covered(QRect(at, QSize(1, 1))))
            return;
        centres.stamp(dot, at.x(), at.y());
        shown.push_back(i);
    };
    levels_.pointsLastFirst(
        series, field,
        [&](const QRect& box) { return centres.covered(box.translated(-field.topLeft())); }, take,
        [&](const DetailLevels::Span& span) {
            const std::size_t count = span.end - span.begin;
            const auto rows = static_cast<std::size_t>(span.box.height());
            for (std::size_t k = rows; k-- > 0;) {
                // With 1000 points on 200 rows, k = 199 picks offset 999, the last point, and k =
                // 0 picks offset 4. The span may reach past the field, so each pick is checked
                // against it.
                const std::size_t i = span.begin + (k + 1) * count / rows - 1;
                if (const QPoint p = series.at(i); field.contains(p))
                    take(i, p);
            }
        });
    const QPen outline(pointStyle_.borderColor, 1, Qt::SolidLine);
    const QBrush fill(pointStyle_.color, Qt::SolidPattern);
    // The indices were collected last first, so walking them backwards restores data order.
    for (auto i = shown.rbegin(); i != shown.rend(); ++i) {
        // Same pens compare by their shared data, so this costs little when
        // the handler left them as they were.
        if (painter.pen() != outline)
            painter.setPen(outline);
        if (painter.brush() != fill)
            painter.setBrush(fill);
        const QPoint p = series.at(*i);
        // The handler must not append to this series, because the mapped pointers lead into
        // vectors that growth may move.
        onDrawCustomPoint_(*this, painter, x_[*i], y_[*i], p.x(), p.y());
    }
    if (onCustomPointsDrawn_)
        onCustomPointsDrawn_(*this, painter);
}

} // namespace sorvide::plot
