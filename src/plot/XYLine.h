#pragma once

#include "Axis.h"
#include "AxisRules.h"
#include "DetailLevels.h"
#include "StampShape.h"
#include "StripCache.h"
#include "TwoToneCanvas.h"

#include <QColor>
#include <functional>
#include <qcustomplot.h>
#include <vector>

namespace sorvide::plot {

class XYPlot;

enum class PointKind { Ellipse, Custom };

struct PointStyle {
    PointKind kind = PointKind::Ellipse;
    bool visible = true;
    int hSize = 7;
    int vSize = 7;
    QColor color = Qt::yellow;      // fill
    QColor borderColor = Qt::black; // outline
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
    // in data order, with the pen set to the outline and the brush to the
    // fill. Of points that share a pixel only the last comes, and a pixel
    // column holding more points than rows gives one point a row.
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
    MappedSeries mapped() const;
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
    DetailLevels levels_;
    StampShape stamp_; // the point as drawn, centred at (hSize / 2, vSize / 2)
    mutable StripCache strips_;
    mutable TwoToneCanvas canvas_{QSize()}; // kept from paint to paint
};

} // namespace sorvide::plot
