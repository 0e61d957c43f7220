#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace sorvide::plot {

// The smallest and largest values of the data on an axis.
struct DataExtent {
    bool valid = false;
    double min = 0.0;
    double max = 0.0;

    void include(double value);
};

// An axis' range with its two automatic flags. An automatic end follows the
// data, widened by 2.5 % of the data's span; setting an end by hand clears its
// flag; the pair is always ordered.
struct AxisRange {
    double min = 0.0;
    double max = 10.0;
    bool autoMin = false;
    bool autoMax = false;

    void setMin(double value);
    void setMax(double value);
    // A flag turning true refits that end at once; an unchanged flag does
    // nothing. Returns whether the range changed.
    bool setAutoMin(bool value, const DataExtent& data);
    bool setAutoMax(bool value, const DataExtent& data);
    // Fits the automatic ends to the data; returns whether the range changed.
    bool fit(const DataExtent& data);

private:
    void order();
};

// The values of the ticks drawn over [min, max] when `count` are asked for: at
// most 21. Adjusted ticks sit on round values; otherwise they divide the range
// evenly, ends included.
std::vector<double> tickValues(double min, double max, int count, bool adjusted);

// Formats a value with a pattern such as "###0.####": "0" is a required digit,
// "#" an optional one, "." the given decimal separator.
QString formatLabel(const QString& pattern, double value, QChar decimalSeparator);

// printf's "%<width>.<decimals>f" with the given decimal separator.
QString formatFixed(double value, int width, int decimals, QChar decimalSeparator);

// The decimal places the limits dialog shows for an axis from min to max:
// enough for both ends to read as they are, and no more than three below the
// first digit of the range's size: a range of 0.01 shows at most five, one
// of a thousand or more none.
int limitDecimals(double min, double max);

} // namespace sorvide::plot
