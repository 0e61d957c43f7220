#include "PlotData.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace sorvide::plot {

namespace {

constexpr std::size_t kMaxNumberLength = 64;
constexpr char kEndOfFile = 26;

[[noreturn]] void invalidNumber() {
    throw shell::InOutError(QStringLiteral("Invalid numeric input"));
}

bool isSpace(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One number of the file, from a character that is not white space: an
// optional sign, digits with an optional fraction after ".", an optional
// exponent, then white space or the end. The full stop is the separator
// whatever the locale, which std::from_chars guarantees; it also reads the
// number in one pass without a scan for its end first.
double readNumberAt(const char*& p, const char* end) {
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    if (p == end || !(isDigit(*p) || *p == '.'))
        invalidNumber();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument || (ptr < end && !isSpace(*ptr)) ||
        static_cast<std::size_t>(ptr - start) > kMaxNumberLength)
        invalidNumber();
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number we can plot.
        const char* exponent = std::find_if(p, ptr, [](char c) { return c == 'e' || c == 'E'; });
        if (exponent + 1 >= ptr || exponent[1] != '-')
            invalidNumber();
        value = 0.0;
    }
    p = ptr;
    return negative ? -value : value;
}

double readNumber(const char*& p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    if (p == end)
        return 0.0;
    return readNumberAt(p, end);
}

void skipLine(const char*& p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    if (p < end && *p++ == '\r' && p < end && *p == '\n')
        ++p;
}

} // namespace

PlotPoints readPlotData(std::string_view text, int count) {
    PlotPoints points;
    if (count > 0) {
        points.x.assign(static_cast<std::size_t>(count), 0.0);
        points.y.assign(static_cast<std::size_t>(count), 0.0);
    }
    const char* p = text.data();
    const void* stop = text.empty() ? nullptr : std::memchr(p, kEndOfFile, text.size());
    const char* end = stop ? static_cast<const char*>(stop) : p + text.size();
    for (int i = 0; p < end && i < count; ++i) {
        points.x[static_cast<std::size_t>(i)] = readNumber(p, end);
        points.y[static_cast<std::size_t>(i)] = readNumber(p, end);
        skipLine(p, end);
    }
    return points;
}

PlotPoints readPlotFile(const QString& fileName, int count) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw shell::InOutError(QFileInfo::exists(fileName) ? QStringLiteral("File access denied")
                                                            : QStringLiteral("File not found"));
    }
    const qint64 size = file.size();
    if (size == 0)
        return readPlotData({}, count);
    if (const uchar* mapped = file.map(0, size)) {
        return readPlotData({reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size)},
                            count);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw shell::InOutError(file.errorString());
    return readPlotData({bytes.constData(), static_cast<std::size_t>(bytes.size())}, count);
}

} // namespace sorvide::plot
