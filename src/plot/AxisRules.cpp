/*
 * Does the arithmetic of a plot axis without drawing anything: its range, its tick values and the
 * text of its numbers. A DataExtent gathers the extremes of the data, and AxisRange::fit moves the
 * automatic ends to them, swapping the ends if they come out reversed. The tick and text functions
 * keep no state. Both formatters start from the same fixed-notation helper and put in the caller's
 * decimal separator afterwards.
 */
#include "AxisRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sorvide::plot {

namespace {

constexpr double kFitMargin = 0.025;

// Halves go away from zero: 0.125 to two places becomes 12.5, then 13, then 0.13.
double roundedTo(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}
constexpr int kMaxTicks = 21;

// The automatic range of the data; a single value gets a unit either side so
// that the range never collapses.
void fittedEnds(const DataExtent& data, double& low, double& high) {
    const double span = data.max - data.min;
    if (span > 0.0) {
        // Data from 0 to 100 gives -2.5 to 102.5.
        low = data.min - kFitMargin * span;
        high = data.max + kFitMargin * span;
    } else {
        low = data.min - 1.0;
        high = data.max + 1.0;
    }
}

// Fixed notation; the buffer holds any double with the decimals we allow.
std::string fixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign, the point and 30 decimals
    // that makes 341 characters, so the clamp below is what keeps the text within the buffer.
    char buffer[400];
    decimals = std::clamp(decimals, 0, 30);
    // to_chars ignores the locale and writes '.', which formatLabel and formatFixed search for.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

} // namespace

// The first value sets both ends; otherwise the zero defaults would count as data.
void DataExtent::include(double value) {
    if (!valid) {
        min = max = value;
        valid = true;
    } else {
        min = std::min(min, value);
        max = std::max(max, value);
    }
}

void AxisRange::order() {
    if (min > max)
        std::swap(min, max);
}

// A value above max changes places with it: on 0 to 10, setMin(15) leaves 10 to 15.
void AxisRange::setMin(double value) {
    autoMin = false;
    min = value;
    order();
}

void AxisRange::setMax(double value) {
    autoMax = false;
    max = value;
    order();
}

// Switching the flag off keeps the present end and returns false. Switching it on calls fit, which
// also refits the other end if that is automatic.
bool AxisRange::setAutoMin(bool value, const DataExtent& data) {
    if (value == autoMin)
        return false;
    autoMin = value;
    return value && fit(data);
}

bool AxisRange::setAutoMax(bool value, const DataExtent& data) {
    if (value == autoMax)
        return false;
    autoMax = value;
    return value && fit(data);
}

bool AxisRange::fit(const DataExtent& data) {
    if (!data.valid || !(autoMin || autoMax))
        return false;
    double low = 0.0;
    double high = 0.0;
    fittedEnds(data, low, high);
    const double oldMin = min;
    const double oldMax = max;
    if (autoMin)
        min = low;
    if (autoMax)
        max = high;
    // A fixed end can lie beyond the fitted one: with min fixed at 50 and data from 0 to 10, max
    // becomes 10.25 and the range ends up as 10.25 to 50.
    order();
    return min != oldMin || max != oldMax;
}

std::vector<double> tickValues(double min, double max, int count, bool adjusted) {
    std::vector<double> ticks;
    count = std::min(count, kMaxTicks);
    if (count <= 0 || !std::isfinite(min) || !std::isfinite(max))
        return ticks;
    // A single tick, or a range with no width, gives just min, which also avoids dividing by zero
    // below.
    if (count == 1 || !(max > min)) {
        ticks.push_back(min);
        return ticks;
    }
    const double span = max - min;
    if (!adjusted) {
        // The last tick is max itself, free of rounding: five ticks over 0 to 10 are 0, 2.5, 5,
        // 7.5 and 10.
        for (int i = 0; i < count; ++i)
            ticks.push_back(i == count - 1 ? max : min + span * i / (count - 1));
        return ticks;
    }
    // Picks the first round step no smaller than the even one. For five ticks over 0 to 7 the even
    // step is 1.75, so the step is 2 and the ticks are 0, 2, 4 and 6, one fewer than asked.
    const double raw = span / (count - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Stays in use when the even step is above five times the magnitude: 7 gives 10.
    double step = 10.0 * magnitude;
    for (double nice : {1.0, 2.0, 2.5, 5.0}) {
        if (nice * magnitude >= raw * (1 - 1e-9)) {
            step = nice * magnitude;
            break;
        }
    }
    const double epsilon = step * 1e-9;
    // Multiplying k by the step, rather than adding the step repeatedly, keeps rounding errors
    // from building up; epsilon lets in a tick that misses an end by rounding alone.
    for (double k = std::ceil((min - epsilon) / step);
         k * step <= max + epsilon && static_cast<int>(ticks.size()) < kMaxTicks; k += 1.0) {
        const double tick = k * step;
        ticks.push_back(std::fabs(tick) < epsilon ? 0.0 : tick);
    }
    return ticks;
}

QString formatLabel(const QString& pattern, double value, QChar decimalSeparator) {
    const qsizetype point = pattern.indexOf(u'.');
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int requiredInteger = static_cast<int>(integerPart.count(u'0'));
    const int maxDecimals = static_cast<int>(fractionPart.count(u'0') + fractionPart.count(u'#'));
    // Decimals up to the last '0' of the pattern stay even when zero: with "0.0##", 2 gives "2.0"
    // and 2.5 gives "2.5".
    const int lastRequired = static_cast<int>(fractionPart.lastIndexOf(u'0')) + 1;

    std::string text = fixed(std::fabs(value), maxDecimals);
    const std::size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    while (static_cast<int>(fraction.size()) > lastRequired && fraction.back() == '0')
        fraction.pop_back();
    // Strips even a lone zero, which the padding puts back only if the pattern requires a digit:
    // "#.##" shows 0.5 as ".5".
    whole.erase(0, whole.find_first_not_of('0'));
    if (static_cast<int>(whole.size()) < requiredInteger)
        whole.insert(0, static_cast<std::size_t>(requiredInteger) - whole.size(), '0');

    // Judged on the rounded digits, so -0.001 with "0.##" reads "0" and not "-0".
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    QString result = value < 0 && !zero ? QStringLiteral("-") : QString();
    result += QString::fromLatin1(whole);
    if (!fraction.empty())
        result += decimalSeparator + QString::fromLatin1(fraction);
    return result;
}

// Text longer than the width is kept whole.
QString formatFixed(double value, int width, int decimals, QChar decimalSeparator) {
    QString text = QString::fromLatin1(fixed(value, decimals));
    text.replace(u'.', decimalSeparator);
    return text.rightJustified(width, u' ');
}

int limitDecimals(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max))
        return 0;
    const double span = std::abs(max - min);
    // When both ends are equal, the larger magnitude stands in for the span.
    const double size = span > 0.0 ? span : std::max(std::abs(min), std::abs(max));
    if (size == 0.0)
        return 0;
    const int most = std::clamp(3 - int(std::floor(std::log10(size))), 0, 15);
    const double tolerance = size * 1e-9;
    int places = 0;
    // The count carries over from one end to the next, so it suits the more demanding one: 0.5
    // needs one place, 2.25 then raises it to two.
    for (double end : {min, max}) {
        while (places < most && std::abs(roundedTo(end, places) - end) > tolerance)
            ++places;
    }
    return places;
}

} // namespace sorvide::plot
