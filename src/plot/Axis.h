#pragma once

#include "AxisRules.h"

#include <QColor>
#include <QString>
#include <qcustomplot.h>
#include <vector>

namespace sorvide::plot {

class XYPlot;

// A drawn line: its colour and whether it shows.
struct LineStyle {
    QColor color = Qt::black;
    bool visible = true;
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

} // namespace sorvide::plot
