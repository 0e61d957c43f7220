#include "XYPlot.h"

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

namespace {

constexpr int kDragThreshold = 3;
constexpr int kTickLength = 5;
// Pixel positions far outside the field are held within this bound, well
// inside what the raster engine draws exactly.
constexpr double kPixelLimit = 1e7;

QChar DecimalSeparator() {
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

// Takes every point of a polyline in order and passes on a shorter polyline
// that draws the same pixels: runs of points that all lie beyond one side of
// the field keep their ends, and runs within one pixel column keep the first,
// lowest, highest and last point.
class LineReducer {
public:
    LineReducer(const QRect& field, std::vector<QPoint>& out)
        : field_(field.adjusted(-2, -2, 2, 2)), out_(out) {}

    void Add(QPoint p) {
        const int code = OutCode(p);
        if (runCode_ != 0 && (runCode_ & code) != 0) {
            runCode_ &= code;
            runLast_ = p;
            holding_ = true;
            return;
        }
        if (holding_)
            Column(runLast_);
        holding_ = false;
        Column(p);
        runCode_ = code;
    }

    void Finish() {
        if (holding_)
            Column(runLast_);
        holding_ = false;
        Flush();
    }

private:
    int OutCode(QPoint p) const {
        return (p.x() < field_.left() ? 1 : 0) | (p.x() > field_.right() ? 2 : 0) |
               (p.y() < field_.top() ? 4 : 0) | (p.y() > field_.bottom() ? 8 : 0);
    }

    void Column(QPoint p) {
        if (has_ && p.x() == first_.x()) {
            if (p.y() < low_.y())
                low_ = p, lowIndex_ = index_;
            if (p.y() > high_.y())
                high_ = p, highIndex_ = index_;
            last_ = p;
            ++index_;
            return;
        }
        Flush();
        has_ = true;
        first_ = last_ = low_ = high_ = p;
        index_ = 1;
        lowIndex_ = highIndex_ = 0;
    }

    void Flush() {
        if (!has_)
            return;
        Emit(first_);
        if (lowIndex_ <= highIndex_) {
            Emit(low_);
            Emit(high_);
        } else {
            Emit(high_);
            Emit(low_);
        }
        Emit(last_);
        has_ = false;
    }

    void Emit(QPoint p) {
        if (out_.empty() || out_.back() != p)
            out_.push_back(p);
    }

    QRect field_;
    std::vector<QPoint>& out_;
    int runCode_ = 0;
    bool holding_ = false;
    QPoint runLast_;
    bool has_ = false;
    QPoint first_, last_, low_, high_;
    int index_ = 0, lowIndex_ = 0, highIndex_ = 0;
};

} // namespace

// The axis ticker: our tick rules and our label format in place of
// QCustomPlot's own.
class AxisTicker : public QCPAxisTicker {
public:
    explicit AxisTicker(const Axis& axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override {
        const std::vector<double> values = axis_.Ticks(range.lower, range.upper);
        ticks = QVector<double>(values.begin(), values.end());
        if (subTicks)
            subTicks->clear();
        if (tickLabels) {
            tickLabels->clear();
            const QChar separator = DecimalSeparator();
            for (double tick : values)
                tickLabels->append(FormatLabel(axis_.LabelFormat(), tick, separator));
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
    QRect clipRect() const override { return plot_.FieldRect(); }
    void draw(QCPPainter* painter) override {
        const QRect field = plot_.FieldRect();
        painter->fillRect(field, plot_.FieldColor());
        if (plot_.OnFieldDraw)
            plot_.OnFieldDraw(*painter, field);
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
    SetLineAttr(lineAttr_);
    SetGridAttr(gridAttr_);
    ApplyTickLines();
    Apply();
}

QString Axis::Caption() const {
    return axis_->label();
}

void Axis::SetCaption(const QString& caption) {
    axis_->setLabel(caption);
    plot_.Invalidate();
}

void Axis::SetMargin(int margin) {
    margin_ = margin;
    axis_->setPadding(std::max(0, margin));
    plot_.Invalidate();
}

int Axis::TicksCount() const {
    const QCPRange range = axis_->range();
    return static_cast<int>(Ticks(range.lower, range.upper).size());
}

void Axis::SetTicksCount(int count) {
    ticksCount_ = count;
    plot_.Invalidate();
}

void Axis::SetLabelFormat(const QString& format) {
    labelFormat_ = format;
    plot_.Invalidate();
}

void Axis::SetLineAttr(const PenAttr& attr) {
    lineAttr_ = attr;
    axis_->setBasePen(attr.visible ? QPen(attr.color) : QPen(Qt::NoPen));
    axis_->setTickPen(QPen(attr.color));
    plot_.Invalidate();
}

void Axis::SetGridAttr(const PenAttr& attr) {
    gridAttr_ = attr;
    axis_->grid()->setPen(QPen(attr.color, 0, Qt::SolidLine));
    axis_->grid()->setVisible(attr.visible);
    plot_.Invalidate();
}

void Axis::SetTicksLines(bool value) {
    ticksLines_ = value;
    ApplyTickLines();
    plot_.Invalidate();
}

void Axis::ApplyTickLines() {
    axis_->setTickLength(0, ticksLines_ ? kTickLength : 0);
}

void Axis::SetNoTicksLabel(bool value) {
    noTicksLabel_ = value;
    axis_->setTickLabels(!value);
    plot_.Invalidate();
}

void Axis::SetTicksAdjusted(bool value) {
    ticksAdjusted_ = value;
    plot_.Invalidate();
}

bool Axis::Inversed() const {
    return axis_->rangeReversed();
}

void Axis::SetInversed(bool value) {
    axis_->setRangeReversed(value);
    plot_.Invalidate();
}

void Axis::SetAutoMin(bool value) {
    if (range_.SetAutoMin(value, Extent()))
        Apply();
}

void Axis::SetAutoMax(bool value) {
    if (range_.SetAutoMax(value, Extent()))
        Apply();
}

void Axis::SetMin(double value) {
    range_.SetMin(value);
    Apply();
}

void Axis::SetMax(double value) {
    range_.SetMax(value);
    Apply();
}

void Axis::SetRange(double min, double max) {
    range_.min = std::min(min, max);
    range_.max = std::max(min, max);
    Apply();
}

void Axis::FitToData() {
    if (range_.Fit(Extent()))
        Apply();
}

double Axis::ValueAt(double pixel) const {
    return axis_->pixelToCoord(pixel);
}

double Axis::PixelOf(double value) const {
    return axis_->coordToPixel(value);
}

bool Axis::IsHorizontal() const {
    return axis_->orientation() == Qt::Horizontal;
}

std::vector<double> Axis::Ticks(double min, double max) const {
    int count = ticksCount_;
    const QCPAxisRect* rect = axis_->axisRect();
    const int length = IsHorizontal() ? rect->width() : rect->height();
    if (!noTicksLabel_ && length > 0) {
        // Labels need room: no more ticks than fit side by side.
        const QFontMetrics metrics(plot_.Font());
        const QChar separator = DecimalSeparator();
        const int extent =
            IsHorizontal()
                ? std::max(metrics.horizontalAdvance(FormatLabel(labelFormat_, min, separator)),
                           metrics.horizontalAdvance(FormatLabel(labelFormat_, max, separator))) +
                      8
                : metrics.height() + 4;
        count = std::min(count, std::max(2, length / std::max(1, extent) + 1));
    }
    return TickValues(min, max, count, ticksAdjusted_);
}

void Axis::Apply() {
    double low = range_.min;
    double high = range_.max;
    if (!(high > low)) {
        low -= 0.5;
        high += 0.5;
    }
    axis_->setRange(low, high);
    plot_.Invalidate();
}

DataExtent Axis::Extent() const {
    DataExtent extent;
    for (int i = 0; i < plot_.SeriesCount(); ++i) {
        const XYLine& series = plot_.Series(i);
        for (const DataExtent* part : {&series.XAxis() == this ? &series.XExtent() : nullptr,
                                       &series.YAxis() == this ? &series.YExtent() : nullptr}) {
            if (part && part->valid) {
                extent.Include(part->min);
                extent.Include(part->max);
            }
        }
    }
    return extent;
}

// ---------------------------------------------------------------- XYLine

XYLine::XYLine(XYPlot& plot, Axis& xAxis, Axis& yAxis)
    : QCPAbstractPlottable(xAxis.Native(), yAxis.Native()), plot_(plot), xAxis_(xAxis),
      yAxis_(yAxis) {
    MakeStamp();
}

void XYLine::SetLineAttr(const PenAttr& attr) {
    lineAttr_ = attr;
    plot_.Invalidate();
}

void XYLine::SetPointAttr(const struct PointAttr& attr) {
    pointAttr_ = attr;
    MakeStamp();
    plot_.Invalidate();
}

void XYLine::MakeStamp() {
    const int width = std::max(1, pointAttr_.hSize);
    const int height = std::max(1, pointAttr_.vSize);
    QImage image(width + 2, height + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(pointAttr_.borderColor, 1, Qt::SolidLine));
    painter.setBrush(pointAttr_.color);
    painter.drawEllipse(QRect(0, 0, width, height));
    painter.end();
    stamp_ = StampShape(image);
}

void XYLine::Append(const double* x, const double* y, int n) {
    if (n <= 0)
        return;
    const std::size_t from = x_.size();
    x_.insert(x_.end(), x, x + n);
    y_.insert(y_.end(), y, y + n);
    Appended(from);
}

void XYLine::Append(std::vector<double>&& x, std::vector<double>&& y) {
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
    Appended(from);
}

void XYLine::Appended(std::size_t from) {
    for (std::size_t i = from; i < x_.size(); ++i) {
        xExtent_.Include(x_[i]);
        yExtent_.Include(y_[i]);
    }
    xAxis_.FitToData();
    yAxis_.FitToData();
    plot_.Invalidate();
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
    const QRect field = plot_.FieldRect();
    painter->setAntialiasing(false);
    if (lineAttr_.visible)
        DrawLines(*painter, field);
    if (!pointAttr_.visible)
        return;
    if (pointAttr_.kind == PointKind::Custom)
        DrawCustomPoints(*painter, field);
    else
        DrawStamps(*painter, field);
}

void XYLine::DrawLines(QPainter& painter, const QRect& field) const {
    const PixelMap px(xAxis_.Native());
    const PixelMap py(yAxis_.Native());
    std::vector<QPoint> line;
    LineReducer reducer(field, line);
    for (std::size_t i = 0; i < x_.size(); ++i)
        reducer.Add(QPoint(px(x_[i]), py(y_[i])));
    reducer.Finish();
    painter.setPen(QPen(lineAttr_.color, 0, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    if (line.size() == 1)
        painter.drawPoint(line.front());
    else
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

void XYLine::DrawStamps(QPainter& painter, const QRect& field) const {
    const PixelMap px(xAxis_.Native());
    const PixelMap py(yAxis_.Native());
    const int cx = std::max(1, pointAttr_.hSize) / 2;
    const int cy = std::max(1, pointAttr_.vSize) / 2;
    if (!plot_.RasterTarget(painter)) {
        painter.setPen(QPen(pointAttr_.borderColor, 1, Qt::SolidLine));
        painter.setBrush(pointAttr_.color);
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const QPoint p(px(x_[i]), py(y_[i]));
            if (field.contains(p))
                painter.drawEllipse(QRect(p.x() - cx, p.y() - cy, std::max(1, pointAttr_.hSize),
                                          std::max(1, pointAttr_.vSize)));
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
        canvas.Stamp(stamp_, x - cx, y - cy);
    }
    painter.drawImage(field.topLeft(), canvas.Image());
}

void XYLine::DrawCustomPoints(QPainter& painter, const QRect& field) {
    if (!OnDrawCustomPoint)
        return;
    const PixelMap px(xAxis_.Native());
    const PixelMap py(yAxis_.Native());
    const QPen outline(pointAttr_.borderColor, 1, Qt::SolidLine);
    const QBrush fill(pointAttr_.color, Qt::SolidPattern);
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
        OnDrawCustomPoint(*this, painter, x_[i], y_[i], x, y);
    }
    if (OnCustomPointsDrawn)
        OnCustomPointsDrawn(*this, painter);
}

// ---------------------------------------------------------------- LineMarker

LineMarker::LineMarker(XYPlot& plot, Axis& axis, MarkerOrientation orientation,
                       MarkerWhenDraw whenDraw)
    : QCPLayerable(&plot, whenDraw == MarkerWhenDraw::BeforeSeries
                              ? QStringLiteral("markersBefore")
                              : QStringLiteral("markersAfter")),
      plot_(plot), axis_(axis), orientation_(orientation) {}

void LineMarker::SetPosition(double position) {
    position_ = position;
    plot_.Invalidate();
}

void LineMarker::SetPen(const QPen& pen) {
    pen_ = pen;
    plot_.Invalidate();
}

void LineMarker::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false);
}

QRect LineMarker::clipRect() const {
    return plot_.FieldRect();
}

void LineMarker::draw(QCPPainter* painter) {
    const QRect field = plot_.FieldRect();
    const double pixel = axis_.PixelOf(position_);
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
    SetColor(palette().color(QPalette::Button));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    SetFont(font);
}

XYPlot::~XYPlot() {
    // The series refer to the axes; QCustomPlot deletes them with the plot.
    clearPlottables();
}

XYLine& XYPlot::AddSeries(Axis& xAxis, Axis& yAxis) {
    series_.push_back(new XYLine(*this, xAxis, yAxis));
    return *series_.back();
}

void XYPlot::SetColor(const QColor& color) {
    color_ = color;
    setBackground(QBrush(color));
    Invalidate();
}

void XYPlot::SetFieldColor(const QColor& color) {
    fieldColor_ = color;
    Invalidate();
}

void XYPlot::SetFont(const QFont& font) {
    font_ = font;
    for (Axis* axis : axes_) {
        axis->Native()->setTickLabelFont(font);
        axis->Native()->setLabelFont(font);
    }
    Invalidate();
}

void XYPlot::SetFontColor(const QColor& color) {
    fontColor_ = color;
    for (Axis* axis : axes_) {
        axis->Native()->setTickLabelColor(color);
        axis->Native()->setLabelColor(color);
    }
    Invalidate();
}

QRect XYPlot::FieldRect() const {
    return axisRect()->rect();
}

void XYPlot::Refresh() {
    replot(rpImmediateRefresh);
}

void XYPlot::Invalidate() {
    replot(rpQueuedReplot);
}

bool XYPlot::RasterTarget(const QPainter& painter) const {
    const QPaintDevice* device = painter.device();
    const int type = device ? device->devType() : 0;
    return stampedPoints_ && (type == QInternal::Image || type == QInternal::Pixmap) &&
           device->devicePixelRatio() == 1.0 &&
           painter.deviceTransform().type() <= QTransform::TxTranslate;
}

QImage XYPlot::RenderImage() {
    return toPixmap(width(), height()).toImage();
}

QByteArray XYPlot::RenderSvg() {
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

QByteArray XYPlot::RenderPdf() {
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

void XYPlot::CopyToClipboardBitmap() {
    QGuiApplication::clipboard()->setImage(RenderImage());
}

void XYPlot::CopyToClipboardMetafile() {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), RenderSvg());
    data->setData(QStringLiteral("application/pdf"), RenderPdf());
    QGuiApplication::clipboard()->setMimeData(data);
}

bool XYPlot::Horizontal(ZoomPanDirection direction) const {
    return direction == ZoomPanDirection::Horizontal || direction == ZoomPanDirection::Both;
}

bool XYPlot::Vertical(ZoomPanDirection direction) const {
    return direction == ZoomPanDirection::Vertical || direction == ZoomPanDirection::Both;
}

void XYPlot::SaveRanges() {
    if (saved_)
        return;
    savedRanges_.clear();
    for (const Axis* axis : axes_)
        savedRanges_.emplace_back(axis->Min(), axis->Max());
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
            panStart_.emplace_back(axis->Min(), axis->Max());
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
            SaveRanges();
        dragging_ = true;
        PanBy(event->pos());
    }
}

void XYPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && drag_ != Drag::None) {
        if (drag_ == Drag::Zoom && zoom_ != ZoomPanDirection::None) {
            rubberBand_ = QRect();
            if (dragging_) {
                ZoomTo(QRect(pressPos_, event->pos()).normalized());
            } else if (saved_) {
                for (std::size_t i = 0; i < axes_.size(); ++i)
                    axes_[i]->SetRange(savedRanges_[i].first, savedRanges_[i].second);
                saved_ = false;
            }
            update();
        } else if (drag_ == Drag::Pan) {
            unsetCursor();
        }
        drag_ = Drag::None;
        dragging_ = false;
    }
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers(), event->pos());
}

void XYPlot::ZoomTo(const QRect& rect) {
    const bool horizontal = Horizontal(zoom_) && rect.width() >= 2;
    const bool vertical = Vertical(zoom_) && rect.height() >= 2;
    if (!horizontal && !vertical)
        return;
    SaveRanges();
    for (Axis* axis : axes_) {
        if (axis->IsHorizontal() ? !horizontal : !vertical)
            continue;
        const double a = axis->ValueAt(axis->IsHorizontal() ? rect.left() : rect.top());
        const double b = axis->ValueAt(axis->IsHorizontal() ? rect.right() : rect.bottom());
        double min = std::min(a, b);
        double max = std::max(a, b);
        bool canZoom = true;
        if (OnAxisZoom)
            OnAxisZoom(*axis, min, max, canZoom);
        if (canZoom)
            axis->SetRange(min, max);
    }
}

void XYPlot::PanBy(const QPoint& to) {
    const QRect field = FieldRect();
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        Axis& axis = *axes_[i];
        const bool horizontal = axis.IsHorizontal();
        if (horizontal ? !Horizontal(pan_) : !Vertical(pan_))
            continue;
        const auto [min, max] = panStart_[i];
        const int length = horizontal ? field.width() : field.height();
        if (length <= 0)
            continue;
        const int moved = horizontal ? pressPos_.x() - to.x() : to.y() - pressPos_.y();
        const double shift = moved * (max - min) / length * (axis.Inversed() ? -1.0 : 1.0);
        axis.SetRange(min + shift, max + shift);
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
