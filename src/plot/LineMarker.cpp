/*
 * Draws one straight line over the whole height or width of the plot field, at the pixel its axis
 * gives for the stored value. The pixel is worked out afresh in each draw, so the marker follows
 * changes of the axis; the setters only store and invalidate the plot.
 */
#include "LineMarker.h"

#include "Axis.h"
#include "XYPlot.h"

#include <cmath>

namespace sorvide::plot {

// QCustomPlot looks the layer up by name here, so the chosen layer must already exist in the plot.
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
    // QCPPainter's own drawLine overloads hide the integer one; the base reference makes it
    // reachable.
    QPainter& canvas = *painter;
    canvas.setPen(pen_);
    if (orientation_ == MarkerOrientation::Vertical) {
        const int x = static_cast<int>(std::lround(pixel));
        // Both edges count as inside. With right() at 109, pixel 109.4 rounds to 109 and is drawn,
        // while 109.5 rounds to 110 and is dropped.
        if (x >= field.left() && x <= field.right())
            canvas.drawLine(x, field.top(), x, field.bottom());
    } else {
        const int y = static_cast<int>(std::lround(pixel));
        if (y >= field.top() && y <= field.bottom())
            canvas.drawLine(field.left(), y, field.right(), y);
    }
}

} // namespace sorvide::plot
