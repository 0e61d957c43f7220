#include "PlotData.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t kMaxNumberLength = 64;
constexpr char kEndOfFile = 26;

[[noreturn]] void InvalidNumber() {
    throw EInOutError(QStringLiteral("Invalid numeric input"));
}

bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One number of the file: an optional sign, digits with an optional fraction
// after ".", an optional exponent. The full stop is the separator whatever the
// locale, which std::from_chars guarantees.
double ParseNumber(const char* first, const char* last) {
    if (static_cast<std::size_t>(last - first) > kMaxNumberLength)
        InvalidNumber();
    const bool negative = *first == '-';
    if (*first == '+' || *first == '-')
        ++first;
    if (first == last || !(IsDigit(*first) || *first == '.'))
        InvalidNumber();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ptr != last || ec == std::errc::invalid_argument)
        InvalidNumber();
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number we can plot.
        const char* exponent =
            std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
        if (exponent + 1 >= last || exponent[1] != '-')
            InvalidNumber();
        value = 0.0;
    }
    return negative ? -value : value;
}

double ReadNumber(const char*& p, const char* end) {
    while (p < end && IsSpace(*p))
        ++p;
    if (p == end)
        return 0.0;
    const char* start = p;
    while (p < end && !IsSpace(*p))
        ++p;
    return ParseNumber(start, p);
}

void SkipLine(const char*& p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    if (p < end && *p++ == '\r' && p < end && *p == '\n')
        ++p;
}

} // namespace

PlotPoints ReadPlotData(std::string_view text, int count) {
    PlotPoints points;
    if (count > 0) {
        points.x.assign(static_cast<std::size_t>(count), 0.0);
        points.y.assign(static_cast<std::size_t>(count), 0.0);
    }
    const char* p = text.data();
    const void* stop = text.empty() ? nullptr : std::memchr(p, kEndOfFile, text.size());
    const char* end = stop ? static_cast<const char*>(stop) : p + text.size();
    for (int i = 0; p < end && i < count; ++i) {
        points.x[static_cast<std::size_t>(i)] = ReadNumber(p, end);
        points.y[static_cast<std::size_t>(i)] = ReadNumber(p, end);
        SkipLine(p, end);
    }
    return points;
}

PlotPoints ReadPlotFile(const QString& fileName, int count) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(QFileInfo::exists(fileName) ? QStringLiteral("File access denied")
                                                      : QStringLiteral("File not found"));
    }
    const qint64 size = file.size();
    if (size == 0)
        return ReadPlotData({}, count);
    if (const uchar* mapped = file.map(0, size)) {
        return ReadPlotData({reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size)},
                            count);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(file.errorString());
    return ReadPlotData({bytes.constData(), static_cast<std::size_t>(bytes.size())}, count);
}
