#include "PlotData.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Collects the pairs of a data file as its bytes arrive.
class PairReader {
public:
    // Room is made as pairs arrive, for at most as many as `bytes` can hold
    // (four bytes a pair at the least), never for more than the file has.
    PairReader(int count, std::size_t bytes)
        : count_(count > 0 ? static_cast<std::size_t>(count) : 0) {
        points_.x.reserve(std::min(count_, bytes / 4 + 1));
        points_.y.reserve(points_.x.capacity());
    }

    bool full() const { return points_.x.size() == count_; }

    // Reads the pairs of [p, end) and returns where it stopped. While more
    // bytes may follow, only pairs that end in a line end inside the bytes are
    // taken: the rest is left for the next call, which gets it again in front
    // of the new bytes.
    const char* read(const char* p, const char* end, bool more) {
        const char* stop = more ? AfterLastLineEnd(p, end) : end;
        while (p < stop && !full()) {
            const char* start = p;
            double x = 0.0;
            double y = 0.0;
            if (!readNumber(p, stop, x, more) || !readNumber(p, stop, y, more))
                return start;
            points_.x.push_back(x);
            points_.y.push_back(y);
            // The rest of the line is skipped; a CR may be followed by an LF.
            while (p < stop && *p != '\r' && *p != '\n')
                ++p;
            if (p < stop && *p++ == '\r' && p < end && *p == '\n')
                ++p;
        }
        return p;
    }

    // Fewer pairs than announced end in one (0, 0): the line is drawn to the
    // origin as if the missing pairs were all there and zero.
    PlotPoints take() {
        if (!full()) {
            points_.x.push_back(0.0);
            points_.y.push_back(0.0);
        }
        return std::move(points_);
    }

private:
    // Where the last whole line of [p, end) ends. A CR that is the last byte
    // may still get its LF, so it does not count yet.
    static const char* AfterLastLineEnd(const char* p, const char* end) {
        const char* q = end;
        if (q > p && q[-1] == '\r')
            --q;
        while (q > p && q[-1] != '\n' && q[-1] != '\r')
            --q;
        return q;
    }

    // A number sought at the end of the file reads as 0; at the end of the
    // bytes read so far it is not there yet (false).
    static bool readNumber(const char*& p, const char* end, double& value, bool more) {
        while (p < end && isSpace(*p))
            ++p;
        if (p == end) {
            value = 0.0;
            return !more;
        }
        value = readNumberAt(p, end);
        return true;
    }

    std::size_t count_;
    PlotPoints points_;
};

const char* EndOfData(std::string_view text) {
    const void* stop = text.empty() ? nullptr : std::memchr(text.data(), kEndOfFile, text.size());
    return stop ? static_cast<const char*>(stop) : text.data() + text.size();
}

} // namespace

PlotPoints readPlotData(std::string_view text, int count) {
    PairReader reader(count, text.size());
    reader.read(text.data(), EndOfData(text), false);
    return reader.take();
}

PlotPoints readPlotFile(const QString& fileName, int count, std::size_t readSize) {
    // Read with read(), never mapped: another program may shorten the file
    // while we read it, and a mapping would then end the IDE with a signal.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw shell::InOutError(QFileInfo::exists(fileName) ? QStringLiteral("File access denied")
                                                            : QStringLiteral("File not found"));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    PairReader reader(count,
                      ::fstat(fd, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0);
    std::vector<char> buffer(std::max<std::size_t>(readSize, 1));
    std::size_t kept = 0; // bytes of a pair that may go on, at the buffer's start
    bool more = true;
    while (more && !reader.full()) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than the buffer
        const ssize_t got = ::read(fd, buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw shell::InOutError(qt_error_string(errno));
        }
        const std::string_view bytes(buffer.data(), kept + static_cast<std::size_t>(got));
        const char* end = EndOfData(bytes);
        more = got > 0 && end == bytes.data() + bytes.size();
        const char* stop = reader.read(bytes.data(), end, more);
        kept = static_cast<std::size_t>(end - stop);
        std::memmove(buffer.data(), stop, kept);
    }
    return reader.take();
}

} // namespace sorvide::plot
