/*
 * Extends QCustomPlot with four axes, two background layers, mouse zoom and pan, and export as
 * image, SVG and PDF. A left press picks the kind of drag from the modifier keys, a move past a
 * small threshold starts it, and the release ends it. The ranges from before the first mouse
 * change are stored, and a click with the zoom keys brings them back. The stored lists run
 * parallel to axes_, so its order and length must not change after construction.
 */
#include "XYPlot.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

namespace sorvide::plot {

namespace {

// Manhattan distance in pixels: a move of (1, 1) sums to 2 and is still a click, while (2, 1) sums
// to 3 and starts a drag.
constexpr int kDragThreshold = 3;

} // namespace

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
        // drawRect covers one pixel more than the width and height. On a plot 100 pixels wide the
        // dark frame spans columns 0 to 98 and the light one 1 to 99, so the pair just fits.
        painter->drawRect(all.adjusted(0, 0, -2, -2));
        painter->setPen(plot_.palette().color(QPalette::Light));
        painter->drawRect(all.adjusted(1, 1, -1, -1));
    }

private:
    XYPlot& plot_;
};

XYPlot::XYPlot(QWidget* parent) : QCustomPlot(parent) {
    // Layers must exist before the layerables that name them. From the back, the order becomes
    // background, field, grid, markersBefore, main, markersAfter, axes.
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

// The Axis members are destroyed before the base destructor runs, so series left for the base to
// delete would outlive their axes.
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
    // Without a device the type is 0, which matches neither raster type, so the check below stops
    // before it uses the null pointer.
    const int type = device ? device->devType() : 0;
    // Stamping needs one logical unit per device pixel: a pixel ratio of 2, scaling or rotation
    // gives false, while a plain shift is allowed.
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
    // The generator writes the document when painting ends, so the buffer is complete only after
    // this call.
    painter.end();
    return buffer.data();
}

QByteArray XYPlot::renderPdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one plot pixel equals one point, so a 600 by 400 plot asks for a
        // page of 600 by 400 points.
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

// Does nothing while ranges are already saved: after zooming 0..100 to 20..40 and then to 25..30,
// one click still returns to 0..100.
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
    // The keypad flag is dropped because the comparisons below are exact. With the default keys,
    // Shift and Ctrl together start neither drag; if both settings hold the same keys, zoom wins.
    const Qt::KeyboardModifiers keys = event->modifiers() & ~Qt::KeypadModifier;
    pressPos_ = event->pos();
    dragging_ = false;
    drag_ = Drag::None;
    if (keys == zoomKeys_) {
        drag_ = Drag::Zoom;
    } else if (keys == panKeys_ && pan_ != ZoomPanDirection::None) {
        drag_ = Drag::Pan;
        // panBy() works from these ranges and not from the previous move, so rounding does not add
        // up over a long drag.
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
        // Must come before panBy() changes the ranges. A press with the pan keys that never
        // becomes a drag saves nothing.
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
                // A click undoes the zooms and pans together; clearing saved_ lets the next one
                // store fresh ranges.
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
    // Runs for any button, and after the drag has been applied, so the handler sees the new
    // ranges.
    if (onMouseUp_)
        onMouseUp_(event->button(), event->modifiers(), event->pos());
}

void XYPlot::zoomTo(const QRect& rect) {
    // QRect counts both end pixels: a drag from (100, 50) straight down to (100, 90) has width 1
    // and height 41, so only the vertical axes can zoom.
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
        // The content follows the pointer: dragging right by 40 in a field 400 wide with range
        // 0..100 gives moved -40 and shift -10, hence -10..90. An inversed axis flips the sign.
        const double shift = moved * (max - min) / length * (axis.inversed() ? -1.0 : 1.0);
        axis.setRange(min + shift, max + shift);
    }
}

void XYPlot::paintEvent(QPaintEvent* event) {
    // The base class paints first so that the band lies on top. The band goes to the widget alone,
    // so the exports do not contain it.
    QCustomPlot::paintEvent(event);
    if (rubberBand_.isNull())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rubberBand_);
}

} // namespace sorvide::plot
