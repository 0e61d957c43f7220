/*
 * Drives one QCustomPlot axis from settings and a range kept in Axis. Setters store or forward a
 * value and invalidate the plot, while range changes go through apply, which gives equal ends some
 * width before QCustomPlot sees them. When QCustomPlot needs ticks it asks the installed ticker,
 * which calls back into Axis::ticks, so the ticks drawn and the count reported come from the same
 * rules. Automatic ends are worked out from the series that use this axis.
 */
#include "Axis.h"

#include "XYPlot.h"

#include <QFontMetrics>
#include <QLocale>
#include <algorithm>

namespace sorvide::plot {

namespace {

constexpr int kTickLength = 5;

QChar decimalSeparator() {
    // Uses the application's default locale, not the one QCustomPlot passes to the ticker. Only
    // the first character of the separator is kept.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

} // namespace

// The axis ticker: our tick rules and our label format in place of
// QCustomPlot's own.
class AxisTicker : public QCPAxisTicker {
public:
    // Holds a reference, so the Axis must stay at its address for as long as QCustomPlot can use
    // this ticker.
    explicit AxisTicker(const Axis& axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override {
        const std::vector<double> values = axis_.ticks(range.lower, range.upper);
        ticks = QVector<double>(values.begin(), values.end());
        if (subTicks)
            subTicks->clear();
        // QCustomPlot pairs labels with ticks by index, so one label is added per tick, in the
        // same order.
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

// The setters are called with the members' own defaults to push them to QCustomPlot. They also
// invalidate the plot, so it must be able to take that call while its axes are being built.
Axis::Axis(XYPlot& plot, QCPAxis* axis) : plot_(plot), axis_(axis) {
    axis_->setTicker(QSharedPointer<QCPAxisTicker>(new AxisTicker(*this)));
    axis_->setSubTicks(false);
    // With no zero line pen, QCustomPlot draws the grid line at 0 like the others.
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
    // A negative margin is stored and read back as given, but the padding stops at 0.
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
    // Hiding the line hides only the base line; tick marks keep this pen and are switched by
    // setTicksLines.
    axis_->setTickPen(QPen(attr.color));
    plot_.invalidate();
}

void Axis::setGridStyle(const LineStyle& attr) {
    gridStyle_ = attr;
    // Width 0 is a cosmetic pen, one pixel wide at any scale.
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
    // The first argument is the length inside the plot area, the second outside, so the marks
    // point outwards only.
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
    // Ends given in reverse are swapped: setRange(10, 2) stores 2 to 10.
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
        // The wider label of the two ends stands for all labels, plus a gap of 8 pixels; on a
        // vertical axis the text height counts.
        const int extent =
            isHorizontal()
                ? std::max(metrics.horizontalAdvance(formatLabel(labelFormat_, min, separator)),
                           metrics.horizontalAdvance(formatLabel(labelFormat_, max, separator))) +
                      8
                : metrics.height() + 4;
        // With 300 pixels and an extent of 60, 300 / 60 + 1 = 6, so a count of 10 becomes 6 and a
        // count of 5 stays. The inner maximum keeps very short axes from being cut below 2.
        count = std::min(count, std::max(2, length / std::max(1, extent) + 1));
    }
    return tickValues(min, max, count, ticksAdjusted_);
}

void Axis::apply() {
    double low = range_.min;
    double high = range_.max;
    // Equal ends are widened for drawing only: 3 to 3 is shown as 2.5 to 3.5, while min and max
    // still report 3. Written negated so that NaN also lands here.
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
        // Axes are matched by address. A series contributes its x extent, its y extent or neither,
        // and a null entry marks the part that does not belong here.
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

} // namespace sorvide::plot
