/*
 * Declares a plot layerable that marks one axis value with a line; its layer is fixed by a
 * constructor argument, while position and pen can change later through setters that invalidate
 * the plot.
 */
#pragma once

#include <QPen>
#include <qcustomplot.h>

namespace sorvide::plot {

class Axis;
class XYPlot;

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
    // Held by reference and not owned: plot and axis must outlive the marker.
    XYPlot& plot_;
    Axis& axis_;
    MarkerOrientation orientation_;
    double position_ = 0.0;
    QPen pen_{Qt::black};
};

} // namespace sorvide::plot
