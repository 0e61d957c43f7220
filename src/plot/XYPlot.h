#pragma once

#include "AxisRules.h"
#include "PointStamps.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <memory>
#include <qcustomplot.h>
#include <vector>

namespace sorvide::plot {

class XYPlot;
class XYLine;

// The directions in which the mouse may zoom or pan.
enum class ZoomPanDirection { None, Horizontal, Vertical, Both };

// A drawn line: its colour and whether it shows.
struct LineStyle {
    QColor color = Qt::black;
    bool visible = true;
};

enum class PointKind { Ellipse, Custom };

struct PointStyle {
    PointKind kind = PointKind::Ellipse;
    bool visible = true;
    int hSize = 7;
    int vSize = 7;
    QColor color = Qt::yellow;      // fill
    QColor borderColor = Qt::black; // outline
};

// One of the plot's four axes on a QCustomPlot axis. Min and Max are kept here,
// with the automatic flags, so that the rules of the range hold whatever
// QCustomPlot does with a degenerate range.
class Axis {
public:
    Axis(XYPlot& plot, QCPAxis* axis);

    QString caption() const;
    void setCaption(const QString& caption);
    int margin() const { return margin_; }
    void setMargin(int margin);
    // Reading gives the ticks actually drawn: at most 21, and no more than
    // their labels leave room for.
    int ticksCount() const;
    void setTicksCount(int count);
    QString labelFormat() const { return labelFormat_; }
    void setLabelFormat(const QString& format);
    LineStyle lineStyle() const { return lineStyle_; }
    void setLineStyle(const LineStyle& attr);
    LineStyle gridStyle() const { return gridStyle_; }
    void setGridStyle(const LineStyle& attr);
    bool ticksLines() const { return ticksLines_; }
    void setTicksLines(bool value);
    bool noTicksLabel() const { return noTicksLabel_; }
    void setNoTicksLabel(bool value);
    bool ticksAdjusted() const { return ticksAdjusted_; }
    void setTicksAdjusted(bool value);
    bool inversed() const;
    void setInversed(bool value);

    bool autoMin() const { return range_.autoMin; }
    bool autoMax() const { return range_.autoMax; }
    void setAutoMin(bool value);
    void setAutoMax(bool value);
    double min() const { return range_.min; }
    double max() const { return range_.max; }
    void setMin(double value);
    void setMax(double value);

    // The value at a pixel column (horizontal axis) or row (vertical axis).
    double valueAt(double pixel) const;
    double pixelOf(double value) const;
    bool isHorizontal() const;
    QCPAxis* native() const { return axis_; }

    // What zooming and panning use: the range changes, the flags do not.
    void setRange(double min, double max);
    // Refits the automatic ends to the data of the series on this axis.
    void fitToData();
    // The tick values for a range, as the ticker draws them.
    std::vector<double> ticks(double min, double max) const;

private:
    void apply();
    void applyTickLines();
    DataExtent extent() const;

    XYPlot& plot_;
    QCPAxis* axis_;
    AxisRange range_;
    int margin_ = 0;
    int ticksCount_ = 5;
    QString labelFormat_ = QStringLiteral("###0.####");
    LineStyle lineStyle_;
    LineStyle gridStyle_{QColor(Qt::lightGray), false};
    bool ticksLines_ = true;
    bool noTicksLabel_ = false;
    bool ticksAdjusted_ = true;
};

// The data series: points joined in data order, X on one axis and Y on another.
class XYLine : public QCPAbstractPlottable {
    Q_OBJECT
public:
    using CustomPointHandler =
        std::function<void(XYLine& series, QPainter& painter, double xv, double yv, int x, int y)>;

    XYLine(XYPlot& plot, Axis& xAxis, Axis& yAxis);

    Axis& xAxis() const { return xAxis_; }
    Axis& yAxis() const { return yAxis_; }
    LineStyle lineStyle() const { return lineStyle_; }
    void setLineStyle(const LineStyle& attr);
    PointStyle pointStyle() const { return pointStyle_; }
    void setPointStyle(const PointStyle& attr);

    // Appends the first n values of x and y as n points; nothing when n <= 0.
    // The automatic axes then refit and the plot repaints.
    void append(const double* x, const double* y, int n);
    void append(std::vector<double>&& x, std::vector<double>&& y);
    int count() const { return static_cast<int>(x_.size()); }
    const DataExtent& xExtent() const { return xExtent_; }
    const DataExtent& yExtent() const { return yExtent_; }

    // Called for each point inside the field while PointStyle's kind is Custom,
    // with the pen set to the outline and the brush to the fill.
    void setOnDrawCustomPoint(CustomPointHandler handler) {
        onDrawCustomPoint_ = std::move(handler);
    }
    // Called once the custom points of a paint are all handed out, on the same
    // surface, so that a handler may draw them together.
    void setOnCustomPointsDrawn(std::function<void(XYLine& series, QPainter& painter)> handler) {
        onCustomPointsDrawn_ = std::move(handler);
    }

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                           const QCPRange& inKeyRange) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    CustomPointHandler onDrawCustomPoint_;
    std::function<void(XYLine& series, QPainter& painter)> onCustomPointsDrawn_;
    void appended(std::size_t from);
    void drawLines(QPainter& painter, const QRect& field) const;
    void drawStamps(QPainter& painter, const QRect& field) const;
    void drawCustomPoints(QPainter& painter, const QRect& field);
    void makeStamp();

    XYPlot& plot_;
    Axis& xAxis_;
    Axis& yAxis_;
    std::vector<double> x_;
    std::vector<double> y_;
    DataExtent xExtent_;
    DataExtent yExtent_;
    LineStyle lineStyle_{QColor(Qt::black), true};
    PointStyle pointStyle_;
    StampShape stamp_; // the point as drawn, centred at (hSize / 2, vSize / 2)
};

enum class MarkerOrientation { Vertical, Horizontal };
enum class MarkerWhenDraw { BeforeSeries, AfterSeries };

// A line across the field at a value of one axis.
class LineMarker : public QCPLayerable {
    Q_OBJECT
public:
    LineMarker(XYPlot& plot, Axis& axis, MarkerOrientation orientation, MarkerWhenDraw whenDraw);

    double position() const { return position_; }
    void setPosition(double position);
    QPen pen() const { return pen_; }
    void setPen(const QPen& pen);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    XYPlot& plot_;
    Axis& axis_;
    MarkerOrientation orientation_;
    double position_ = 0.0;
    QPen pen_{Qt::black};
};

// The plot: four axes around a field, series and markers in the field, mouse
// zoom and pan, copies to the clipboard.
class XYPlot : public QCustomPlot {
    Q_OBJECT
public:
    using MouseUpHandler =
        std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&)>;
    using AxisZoomHandler = std::function<void(Axis&, double& min, double& max, bool& canZoom)>;
    using FieldDrawHandler = std::function<void(QPainter&, const QRect& field)>;

    explicit XYPlot(QWidget* parent = nullptr);
    ~XYPlot() override;

    Axis& leftAxis() const { return *left_; }
    Axis& bottomAxis() const { return *bottom_; }
    Axis& rightAxis() const { return *right_; }
    Axis& topAxis() const { return *top_; }
    const std::vector<Axis*>& axes() const { return axes_; }

    int seriesCount() const { return static_cast<int>(series_.size()); }
    XYLine& series(int index) const { return *series_.at(static_cast<std::size_t>(index)); }
    XYLine& addSeries(Axis& xAxis, Axis& yAxis);

    QColor backgroundColor() const { return color_; }
    void setBackgroundColor(const QColor& color);
    QColor fieldColor() const { return fieldColor_; }
    void setFieldColor(const QColor& color);
    QFont textFont() const { return font_; }
    void setTextFont(const QFont& font);
    // The colour of the font's texts: tick labels, captions, point labels.
    QColor textColor() const { return fontColor_; }
    void setTextColor(const QColor& color);

    ZoomPanDirection zoom() const { return zoom_; }
    void setZoom(ZoomPanDirection zoom) { zoom_ = zoom; }
    ZoomPanDirection pan() const { return pan_; }
    void setPan(ZoomPanDirection pan) { pan_ = pan; }
    Qt::KeyboardModifiers zoomShiftKeys() const { return zoomKeys_; }
    void setZoomShiftKeys(Qt::KeyboardModifiers keys) { zoomKeys_ = keys; }
    Qt::KeyboardModifiers panShiftKeys() const { return panKeys_; }
    void setPanShiftKeys(Qt::KeyboardModifiers keys) { panKeys_ = keys; }
    Qt::CursorShape panCursor() const { return panCursor_; }
    void setPanCursor(Qt::CursorShape cursor) { panCursor_ = cursor; }

    void setOnMouseUp(MouseUpHandler handler) { onMouseUp_ = std::move(handler); }
    void setOnAxisZoom(AxisZoomHandler handler) { onAxisZoom_ = std::move(handler); }
    void setOnFieldDraw(FieldDrawHandler handler) { onFieldDraw_ = std::move(handler); }

    // The area inside the axes.
    QRect fieldRect() const;
    // Lays out and draws now; a plot that is not shown is laid out too.
    void refresh();
    // Requests a repaint at the next pass of the event loop.
    void invalidate();

    // The whole plot at its size, through the same drawing as on screen.
    QImage renderImage();
    QByteArray renderSvg();
    QByteArray renderPdf();
    void copyToClipboardBitmap();
    void copyToClipboardMetafile();

    // Whether the points may be stamped straight into an image (a raster
    // surface, and stamping on); vector surfaces get every point drawn one by
    // one. Both give the same picture.
    bool rasterTarget(const QPainter& painter) const;
    bool stampedPoints() const { return stampedPoints_; }
    void setStampedPoints(bool value) { stampedPoints_ = value; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MouseUpHandler onMouseUp_;
    AxisZoomHandler onAxisZoom_;
    FieldDrawHandler onFieldDraw_;
    class FieldLayer;
    class FrameLayer;
    enum class Drag { None, Zoom, Pan };

    void saveRanges();
    void zoomTo(const QRect& rect);
    void panBy(const QPoint& to);
    bool coversHorizontal(ZoomPanDirection direction) const;
    bool coversVertical(ZoomPanDirection direction) const;

    std::unique_ptr<Axis> left_, bottom_, right_, top_;
    std::vector<Axis*> axes_;
    std::vector<XYLine*> series_; // owned by QCustomPlot
    QColor color_;
    QColor fieldColor_ = Qt::white;
    QFont font_;
    QColor fontColor_ = Qt::black;
    ZoomPanDirection zoom_ = ZoomPanDirection::Both;
    ZoomPanDirection pan_ = ZoomPanDirection::Both;
    Qt::KeyboardModifiers zoomKeys_ = Qt::ShiftModifier;
    Qt::KeyboardModifiers panKeys_ = Qt::ControlModifier;
    Qt::CursorShape panCursor_ = Qt::PointingHandCursor;

    Drag drag_ = Drag::None;
    bool dragging_ = false; // moved beyond the click threshold
    QPoint pressPos_;
    QRect rubberBand_;
    std::vector<std::pair<double, double>> panStart_;
    bool saved_ = false;
    std::vector<std::pair<double, double>> savedRanges_;
    bool stampedPoints_ = true;
};

} // namespace sorvide::plot
