#include "XYPlot.h"

#include "LineReducer.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace sorvide::plot {

namespace {

constexpr int kDragThreshold = 3;
constexpr int kTickLength = 5;
// Pixel positions far outside the field are held within this bound, well
// inside what the raster engine draws exactly.
constexpr double kPixelLimit = 1e7;

QChar decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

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

// The axis ticker: our tick rules and our label format in place of
// QCustomPlot's own.
class AxisTicker : public QCPAxisTicker {
public:
    explicit AxisTicker(const Axis& axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override {
        const std::vector<double> values = axis_.ticks(range.lower, range.upper);
        ticks = QVector<double>(values.begin(), values.end());
        if (subTicks)
            subTicks->clear();
        if (tickLabels) {
            tickLabels->clear();
            const QChar separator = decimalSeparator();
            for (double tick : values)
                tickLabels->append(formatLabel(axis_.labelFormat(), tick, separator));
        }
    }

private:
    const Axis& axis_;
};

// The field: its colour, then whatever the field-draw handler paints.
class XYPlot::FieldLayer : public QCPLayerable {
public:
    explicit FieldLayer(XYPlot& plot) : QCPLayerable(&plot, QStringLiteral("field")), plot_(plot) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(false);
    }
    QRect clipRect() const override { return plot_.fieldRect(); }
    void draw(QCPPainter* painter) override {
        const QRect field = plot_.fieldRect();
        painter->fillRect(field, plot_.fieldColor());
        if (plot_.onFieldDraw_)
            plot_.onFieldDraw_(*painter, field);
    }

private:
    XYPlot& plot_;
};

// The etched frame around the whole plot.
class XYPlot::FrameLayer : public QCPLayerable {
public:
    explicit FrameLayer(XYPlot& plot)
        : QCPLayerable(&plot, QStringLiteral("background")), plot_(plot) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter* painter) override {
        const QRect all = plot_.viewport();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(plot_.palette().color(QPalette::Dark));
        painter->drawRect(all.adjusted(0, 0, -2, -2));
        painter->setPen(plot_.palette().color(QPalette::Light));
        painter->drawRect(all.adjusted(1, 1, -1, -1));
    }

private:
    XYPlot& plot_;
};

// ---------------------------------------------------------------- Axis

Axis::Axis(XYPlot& plot, QCPAxis* axis) : plot_(plot), axis_(axis) {
    axis_->setTicker(QSharedPointer<QCPAxisTicker>(new AxisTicker(*this)));
    axis_->setSubTicks(false);
    axis_->grid()->setZeroLinePen(Qt::NoPen);
    axis_->setVisible(true);
    setLineStyle(lineStyle_);
    setGridStyle(gridStyle_);
    applyTickLines();
    apply();
}

QString Axis::caption() const {
    return axis_->label();
}

void Axis::setCaption(const QString& caption) {
    axis_->setLabel(caption);
    plot_.invalidate();
}

void Axis::setMargin(int margin) {
    margin_ = margin;
    axis_->setPadding(std::max(0, margin));
    plot_.invalidate();
}

int Axis::ticksCount() const {
    const QCPRange range = axis_->range();
    return static_cast<int>(ticks(range.lower, range.upper).size());
}

void Axis::setTicksCount(int count) {
    ticksCount_ = count;
    plot_.invalidate();
}

void Axis::setLabelFormat(const QString& format) {
    labelFormat_ = format;
    plot_.invalidate();
}

void Axis::setLineStyle(const LineStyle& attr) {
    lineStyle_ = attr;
    axis_->setBasePen(attr.visible ? QPen(attr.color) : QPen(Qt::NoPen));
    axis_->setTickPen(QPen(attr.color));
    plot_.invalidate();
}

void Axis::setGridStyle(const LineStyle& attr) {
    gridStyle_ = attr;
    axis_->grid()->setPen(QPen(attr.color, 0, Qt::SolidLine));
    axis_->grid()->setVisible(attr.visible);
    plot_.invalidate();
}

void Axis::setTicksLines(bool value) {
    ticksLines_ = value;
    applyTickLines();
    plot_.invalidate();
}

void Axis::applyTickLines() {
    axis_->setTickLength(0, ticksLines_ ? kTickLength : 0);
}

void Axis::setNoTicksLabel(bool value) {
    noTicksLabel_ = value;
    axis_->setTickLabels(!value);
    plot_.invalidate();
}

void Axis::setTicksAdjusted(bool value) {
    ticksAdjusted_ = value;
    plot_.invalidate();
}

bool Axis::inversed() const {
    return axis_->rangeReversed();
}

void Axis::setInversed(bool value) {
    axis_->setRangeReversed(value);
    plot_.invalidate();
}

void Axis::setAutoMin(bool value) {
    if (range_.setAutoMin(value, extent()))
        apply();
}

void Axis::setAutoMax(bool value) {
    if (range_.setAutoMax(value, extent()))
        apply();
}

void Axis::setMin(double value) {
    range_.setMin(value);
    apply();
}

void Axis::setMax(double value) {
    range_.setMax(value);
    apply();
}

void Axis::setRange(double min, double max) {
    range_.min = std::min(min, max);
    range_.max = std::max(min, max);
    apply();
}

void Axis::fitToData() {
    if (range_.fit(extent()))
        apply();
}

double Axis::valueAt(double pixel) const {
    return axis_->pixelToCoord(pixel);
}

double Axis::pixelOf(double value) const {
    return axis_->coordToPixel(value);
}

bool Axis::isHorizontal() const {
    return axis_->orientation() == Qt::Horizontal;
}

std::vector<double> Axis::ticks(double min, double max) const {
    int count = ticksCount_;
    const QCPAxisRect* rect = axis_->axisRect();
    const int length = isHorizontal() ? rect->width() : rect->height();
    if (!noTicksLabel_ && length > 0) {
        // Labels need room: no more ticks than fit side by side.
        const QFontMetrics metrics(plot_.textFont());
        const QChar separator = decimalSeparator();
        const int extent =
            isHorizontal()
                ? std::max(metrics.horizontalAdvance(formatLabel(labelFormat_, min, separator)),
                           metrics.horizontalAdvance(formatLabel(labelFormat_, max, separator))) +
                      8
                : metrics.height() + 4;
        count = std::min(count, std::max(2, length / std::max(1, extent) + 1));
    }
    return tickValues(min, max, count, ticksAdjusted_);
}

void Axis::apply() {
    double low = range_.min;
    double high = range_.max;
    if (!(high > low)) {
        low -= 0.5;
        high += 0.5;
    }
    axis_->setRange(low, high);
    plot_.invalidate();
}

DataExtent Axis::extent() const {
    DataExtent extent;
    for (int i = 0; i < plot_.seriesCount(); ++i) {
        const XYLine& series = plot_.series(i);
        for (const DataExtent* part : {&series.xAxis() == this ? &series.xExtent() : nullptr,
                                       &series.yAxis() == this ? &series.yExtent() : nullptr}) {
            if (part && part->valid) {
                extent.include(part->min);
                extent.include(part->max);
            }
        }
    }
    return extent;
}

// ---------------------------------------------------------------- XYLine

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

// ---------------------------------------------------------------- LineMarker

LineMarker::LineMarker(XYPlot& plot, Axis& axis, MarkerOrientation orientation,
                       MarkerWhenDraw whenDraw)
    : QCPLayerable(&plot, whenDraw == MarkerWhenDraw::BeforeSeries
                              ? QStringLiteral("markersBefore")
                              : QStringLiteral("markersAfter")),
      plot_(plot), axis_(axis), orientation_(orientation) {}

void LineMarker::setPosition(double position) {
    position_ = position;
    plot_.invalidate();
}

void LineMarker::setPen(const QPen& pen) {
    pen_ = pen;
    plot_.invalidate();
}

void LineMarker::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false);
}

QRect LineMarker::clipRect() const {
    return plot_.fieldRect();
}

void LineMarker::draw(QCPPainter* painter) {
    const QRect field = plot_.fieldRect();
    const double pixel = axis_.pixelOf(position_);
    QPainter& canvas = *painter;
    canvas.setPen(pen_);
    if (orientation_ == MarkerOrientation::Vertical) {
        const int x = static_cast<int>(std::lround(pixel));
        if (x >= field.left() && x <= field.right())
            canvas.drawLine(x, field.top(), x, field.bottom());
    } else {
        const int y = static_cast<int>(std::lround(pixel));
        if (y >= field.top() && y <= field.bottom())
            canvas.drawLine(field.left(), y, field.right(), y);
    }
}

// ---------------------------------------------------------------- XYPlot

XYPlot::XYPlot(QWidget* parent) : QCustomPlot(parent) {
    addLayer(QStringLiteral("field"), layer(QStringLiteral("grid")), limBelow);
    addLayer(QStringLiteral("markersBefore"), layer(QStringLiteral("grid")), limAbove);
    addLayer(QStringLiteral("markersAfter"), layer(QStringLiteral("main")), limAbove);
    new FrameLayer(*this);
    new FieldLayer(*this);
    left_ = std::make_unique<Axis>(*this, yAxis);
    bottom_ = std::make_unique<Axis>(*this, xAxis);
    right_ = std::make_unique<Axis>(*this, yAxis2);
    top_ = std::make_unique<Axis>(*this, xAxis2);
    axes_ = {left_.get(), bottom_.get(), right_.get(), top_.get()};
    setBackgroundColor(palette().color(QPalette::Button));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setTextFont(font);
}

XYPlot::~XYPlot() {
    // The series refer to the axes; QCustomPlot deletes them with the plot.
    clearPlottables();
}

XYLine& XYPlot::addSeries(Axis& xAxis, Axis& yAxis) {
    series_.push_back(new XYLine(*this, xAxis, yAxis));
    return *series_.back();
}

void XYPlot::setBackgroundColor(const QColor& color) {
    color_ = color;
    setBackground(QBrush(color));
    invalidate();
}

void XYPlot::setFieldColor(const QColor& color) {
    fieldColor_ = color;
    invalidate();
}

void XYPlot::setTextFont(const QFont& font) {
    font_ = font;
    for (Axis* axis : axes_) {
        axis->native()->setTickLabelFont(font);
        axis->native()->setLabelFont(font);
    }
    invalidate();
}

void XYPlot::setTextColor(const QColor& color) {
    fontColor_ = color;
    for (Axis* axis : axes_) {
        axis->native()->setTickLabelColor(color);
        axis->native()->setLabelColor(color);
    }
    invalidate();
}

QRect XYPlot::fieldRect() const {
    return axisRect()->rect();
}

void XYPlot::refresh() {
    replot(rpImmediateRefresh);
}

void XYPlot::invalidate() {
    replot(rpQueuedReplot);
}

bool XYPlot::rasterTarget(const QPainter& painter) const {
    const QPaintDevice* device = painter.device();
    const int type = device ? device->devType() : 0;
    return stampedPoints_ && (type == QInternal::Image || type == QInternal::Pixmap) &&
           device->devicePixelRatio() == 1.0 &&
           painter.deviceTransform().type() <= QTransform::TxTranslate;
}

QImage XYPlot::renderImage() {
    return toPixmap(width(), height()).toImage();
}

QByteArray XYPlot::renderSvg() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size());
    generator.setViewBox(rect());
    QCPPainter painter;
    painter.begin(&generator);
    toPainter(&painter, width(), height());
    painter.end();
    return buffer.data();
}

QByteArray XYPlot::renderPdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(width(), height()), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QCPPainter painter;
        painter.begin(&writer);
        toPainter(&painter, width(), height());
        painter.end();
    }
    return buffer.data();
}

void XYPlot::copyToClipboardBitmap() {
    QGuiApplication::clipboard()->setImage(renderImage());
}

void XYPlot::copyToClipboardMetafile() {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), renderSvg());
    data->setData(QStringLiteral("application/pdf"), renderPdf());
    QGuiApplication::clipboard()->setMimeData(data);
}

bool XYPlot::coversHorizontal(ZoomPanDirection direction) const {
    return direction == ZoomPanDirection::Horizontal || direction == ZoomPanDirection::Both;
}

bool XYPlot::coversVertical(ZoomPanDirection direction) const {
    return direction == ZoomPanDirection::Vertical || direction == ZoomPanDirection::Both;
}

void XYPlot::saveRanges() {
    if (saved_)
        return;
    savedRanges_.clear();
    for (const Axis* axis : axes_)
        savedRanges_.emplace_back(axis->min(), axis->max());
    saved_ = true;
}

void XYPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers keys = event->modifiers() & ~Qt::KeypadModifier;
    pressPos_ = event->pos();
    dragging_ = false;
    drag_ = Drag::None;
    if (keys == zoomKeys_) {
        drag_ = Drag::Zoom;
    } else if (keys == panKeys_ && pan_ != ZoomPanDirection::None) {
        drag_ = Drag::Pan;
        panStart_.clear();
        for (const Axis* axis : axes_)
            panStart_.emplace_back(axis->min(), axis->max());
        setCursor(panCursor_);
    }
}

void XYPlot::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None)
        return;
    if (!dragging_ && (event->pos() - pressPos_).manhattanLength() < kDragThreshold)
        return;
    if (drag_ == Drag::Zoom && zoom_ != ZoomPanDirection::None) {
        dragging_ = true;
        rubberBand_ = QRect(pressPos_, event->pos()).normalized();
        update();
    } else if (drag_ == Drag::Pan) {
        if (!dragging_)
            saveRanges();
        dragging_ = true;
        panBy(event->pos());
    }
}

void XYPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && drag_ != Drag::None) {
        if (drag_ == Drag::Zoom && zoom_ != ZoomPanDirection::None) {
            rubberBand_ = QRect();
            if (dragging_) {
                zoomTo(QRect(pressPos_, event->pos()).normalized());
            } else if (saved_) {
                for (std::size_t i = 0; i < axes_.size(); ++i)
                    axes_[i]->setRange(savedRanges_[i].first, savedRanges_[i].second);
                saved_ = false;
            }
            update();
        } else if (drag_ == Drag::Pan) {
            unsetCursor();
        }
        drag_ = Drag::None;
        dragging_ = false;
    }
    if (onMouseUp_)
        onMouseUp_(event->button(), event->modifiers(), event->pos());
}

void XYPlot::zoomTo(const QRect& rect) {
    const bool horizontal = coversHorizontal(zoom_) && rect.width() >= 2;
    const bool vertical = coversVertical(zoom_) && rect.height() >= 2;
    if (!horizontal && !vertical)
        return;
    saveRanges();
    for (Axis* axis : axes_) {
        if (axis->isHorizontal() ? !horizontal : !vertical)
            continue;
        const double a = axis->valueAt(axis->isHorizontal() ? rect.left() : rect.top());
        const double b = axis->valueAt(axis->isHorizontal() ? rect.right() : rect.bottom());
        double min = std::min(a, b);
        double max = std::max(a, b);
        bool canZoom = true;
        if (onAxisZoom_)
            onAxisZoom_(*axis, min, max, canZoom);
        if (canZoom)
            axis->setRange(min, max);
    }
}

void XYPlot::panBy(const QPoint& to) {
    const QRect field = fieldRect();
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        Axis& axis = *axes_[i];
        const bool horizontal = axis.isHorizontal();
        if (horizontal ? !coversHorizontal(pan_) : !coversVertical(pan_))
            continue;
        const auto [min, max] = panStart_[i];
        const int length = horizontal ? field.width() : field.height();
        if (length <= 0)
            continue;
        const int moved = horizontal ? pressPos_.x() - to.x() : to.y() - pressPos_.y();
        const double shift = moved * (max - min) / length * (axis.inversed() ? -1.0 : 1.0);
        axis.setRange(min + shift, max + shift);
    }
}

void XYPlot::paintEvent(QPaintEvent* event) {
    QCustomPlot::paintEvent(event);
    if (rubberBand_.isNull())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rubberBand_);
}

} // namespace sorvide::plot
