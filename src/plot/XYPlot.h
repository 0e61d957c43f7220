#pragma once

#include "Axis.h"
#include "LineMarker.h"
#include "XYLine.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <memory>
#include <qcustomplot.h>
#include <vector>

namespace sorvide::plot {

// The directions in which the mouse may zoom or pan.
enum class ZoomPanDirection { None, Horizontal, Vertical, Both };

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
    // surface, and stamping on); vector surfaces get each point that shows
    // drawn one by one. Both give the same picture.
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
