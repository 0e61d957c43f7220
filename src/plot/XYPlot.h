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

class XYPlot;
class XYLine;

// The directions in which the mouse may zoom or pan.
enum class ZoomPanDirection { None, Horizontal, Vertical, Both };

// A drawn line: its colour and whether it shows.
struct PenAttr {
    QColor color = Qt::black;
    bool visible = true;
};

enum class PointKind { Ellipse, Custom };

struct PointAttr {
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

    QString Caption() const;
    void SetCaption(const QString& caption);
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    // Reading gives the ticks actually drawn: at most 21, and no more than
    // their labels leave room for.
    int TicksCount() const;
    void SetTicksCount(int count);
    QString LabelFormat() const { return labelFormat_; }
    void SetLabelFormat(const QString& format);
    PenAttr LineAttr() const { return lineAttr_; }
    void SetLineAttr(const PenAttr& attr);
    PenAttr GridAttr() const { return gridAttr_; }
    void SetGridAttr(const PenAttr& attr);
    bool TicksLines() const { return ticksLines_; }
    void SetTicksLines(bool value);
    bool NoTicksLabel() const { return noTicksLabel_; }
    void SetNoTicksLabel(bool value);
    bool TicksAdjusted() const { return ticksAdjusted_; }
    void SetTicksAdjusted(bool value);
    bool Inversed() const;
    void SetInversed(bool value);

    bool AutoMin() const { return range_.autoMin; }
    bool AutoMax() const { return range_.autoMax; }
    void SetAutoMin(bool value);
    void SetAutoMax(bool value);
    double Min() const { return range_.min; }
    double Max() const { return range_.max; }
    void SetMin(double value);
    void SetMax(double value);

    // The value at a pixel column (horizontal axis) or row (vertical axis).
    double ValueAt(double pixel) const;
    double PixelOf(double value) const;
    bool IsHorizontal() const;
    QCPAxis* Native() const { return axis_; }

    // What zooming and panning use: the range changes, the flags do not.
    void SetRange(double min, double max);
    // Refits the automatic ends to the data of the series on this axis.
    void FitToData();
    // The tick values for a range, as the ticker draws them.
    std::vector<double> Ticks(double min, double max) const;

private:
    void Apply();
    void ApplyTickLines();
    DataExtent Extent() const;

    XYPlot& plot_;
    QCPAxis* axis_;
    AxisRange range_;
    int margin_ = 0;
    int ticksCount_ = 5;
    QString labelFormat_ = QStringLiteral("###0.####");
    PenAttr lineAttr_;
    PenAttr gridAttr_{QColor(Qt::lightGray), false};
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

    Axis& XAxis() const { return xAxis_; }
    Axis& YAxis() const { return yAxis_; }
    PenAttr LineAttr() const { return lineAttr_; }
    void SetLineAttr(const PenAttr& attr);
    struct PointAttr PointAttr() const {
        return pointAttr_;
    }
    void SetPointAttr(const struct PointAttr& attr);

    // Appends the first n values of x and y as n points; nothing when n <= 0.
    // The automatic axes then refit and the plot repaints.
    void Append(const double* x, const double* y, int n);
    void Append(std::vector<double>&& x, std::vector<double>&& y);
    int Count() const { return static_cast<int>(x_.size()); }
    const DataExtent& XExtent() const { return xExtent_; }
    const DataExtent& YExtent() const { return yExtent_; }

    // Called for each point inside the field while PointAttr's kind is Custom,
    // with the pen set to the outline and the brush to the fill.
    CustomPointHandler OnDrawCustomPoint;
    // Called once the custom points of a paint are all handed out, on the same
    // surface, so that a handler may draw them together.
    std::function<void(XYLine& series, QPainter& painter)> OnCustomPointsDrawn;

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                           const QCPRange& inKeyRange) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void Appended(std::size_t from);
    void DrawLines(QPainter& painter, const QRect& field) const;
    void DrawStamps(QPainter& painter, const QRect& field) const;
    void DrawCustomPoints(QPainter& painter, const QRect& field);
    void MakeStamp();

    XYPlot& plot_;
    Axis& xAxis_;
    Axis& yAxis_;
    std::vector<double> x_;
    std::vector<double> y_;
    DataExtent xExtent_;
    DataExtent yExtent_;
    PenAttr lineAttr_{QColor(Qt::black), true};
    struct PointAttr pointAttr_;
    StampShape stamp_; // the point as drawn, centred at (hSize / 2, vSize / 2)
};

enum class MarkerOrientation { Vertical, Horizontal };
enum class MarkerWhenDraw { BeforeSeries, AfterSeries };

// A line across the field at a value of one axis.
class LineMarker : public QCPLayerable {
    Q_OBJECT
public:
    LineMarker(XYPlot& plot, Axis& axis, MarkerOrientation orientation, MarkerWhenDraw whenDraw);

    double Position() const { return position_; }
    void SetPosition(double position);
    QPen Pen() const { return pen_; }
    void SetPen(const QPen& pen);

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

    Axis& LeftAxis() const { return *left_; }
    Axis& BottomAxis() const { return *bottom_; }
    Axis& RightAxis() const { return *right_; }
    Axis& TopAxis() const { return *top_; }
    const std::vector<Axis*>& Axes() const { return axes_; }

    int SeriesCount() const { return static_cast<int>(series_.size()); }
    XYLine& Series(int index) const { return *series_.at(static_cast<std::size_t>(index)); }
    XYLine& AddSeries(Axis& xAxis, Axis& yAxis);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QColor FieldColor() const { return fieldColor_; }
    void SetFieldColor(const QColor& color);
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    // The colour of the font's texts: tick labels, captions, point labels.
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color);

    ZoomPanDirection Zoom() const { return zoom_; }
    void SetZoom(ZoomPanDirection zoom) { zoom_ = zoom; }
    ZoomPanDirection Pan() const { return pan_; }
    void SetPan(ZoomPanDirection pan) { pan_ = pan; }
    Qt::KeyboardModifiers ZoomShiftKeys() const { return zoomKeys_; }
    void SetZoomShiftKeys(Qt::KeyboardModifiers keys) { zoomKeys_ = keys; }
    Qt::KeyboardModifiers PanShiftKeys() const { return panKeys_; }
    void SetPanShiftKeys(Qt::KeyboardModifiers keys) { panKeys_ = keys; }
    Qt::CursorShape PanCursor() const { return panCursor_; }
    void SetPanCursor(Qt::CursorShape cursor) { panCursor_ = cursor; }

    MouseUpHandler OnMouseUp;
    AxisZoomHandler OnAxisZoom;
    FieldDrawHandler OnFieldDraw;

    // The area inside the axes.
    QRect FieldRect() const;
    // Lays out and draws now; a plot that is not shown is laid out too.
    void Refresh();
    // Requests a repaint at the next pass of the event loop.
    void Invalidate();

    // The whole plot at its size, through the same drawing as on screen.
    QImage RenderImage();
    QByteArray RenderSvg();
    QByteArray RenderPdf();
    void CopyToClipboardBitmap();
    void CopyToClipboardMetafile();

    // Whether the points may be stamped straight into an image (a raster
    // surface, and stamping on); vector surfaces get every point drawn one by
    // one. Both give the same picture.
    bool RasterTarget(const QPainter& painter) const;
    bool StampedPoints() const { return stampedPoints_; }
    void SetStampedPoints(bool value) { stampedPoints_ = value; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class FieldLayer;
    class FrameLayer;
    enum class Drag { None, Zoom, Pan };

    void SaveRanges();
    void ZoomTo(const QRect& rect);
    void PanBy(const QPoint& to);
    bool Horizontal(ZoomPanDirection direction) const;
    bool Vertical(ZoomPanDirection direction) const;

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
