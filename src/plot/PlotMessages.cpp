#include "PlotMessages.h"

#include <algorithm>
#include <limits>

namespace sorvide::plot {

namespace {

const QString kAnnouncement = QStringLiteral("s-plot: writing ");
const QString kAnnouncementEnd = QStringLiteral(" ...");
const QString kCountMark = QStringLiteral(" points from");

// The announcement's colon: a search for the announcement looks for colons,
// which output seldom has, and compares only where one is.
constexpr qsizetype kAnnouncementColon = 6;

// The first announcement in line at or after from.
qsizetype findAnnouncement(QStringView line, qsizetype from) {
    for (qsizetype colon = line.indexOf(u':', from + kAnnouncementColon); colon >= 0;
         colon = line.indexOf(u':', colon + 1)) {
        const qsizetype start = colon - kAnnouncementColon;
        if (line.sliced(start).startsWith(kAnnouncement))
            return start;
    }
    return -1;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

std::optional<int> parsePlotCount(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the most negative value fits.
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 - (c - u'0');
        if (value < std::numeric_limits<int>::min())
            return std::nullopt;
    }
    if (!negative) {
        if (-value > std::numeric_limits<int>::max())
            return std::nullopt;
        value = -value;
    }
    return static_cast<int>(value);
}

void PlotScanner::restart() {
    from_ = 0;
    announcement_ = -1;
    countRefused_ = false;
}

void PlotScanner::scan(QStringView line, qsizetype seen) {
    if (seen == 0)
        restart();
    // A search that fails resumes where a match could still begin.
    const auto resume = [&line](qsizetype floor, const QString& pattern) {
        return std::max(floor, line.size() - pattern.size() + 1);
    };
    if (state_ == 0) {
        if (announcement_ < 0) {
            announcement_ = findAnnouncement(line, from_);
            if (announcement_ < 0) {
                from_ = resume(0, kAnnouncement);
                return;
            }
            from_ = announcement_ + kAnnouncement.size();
        }
        const qsizetype nameStart = announcement_ + kAnnouncement.size();
        const qsizetype end = line.indexOf(kAnnouncementEnd, from_);
        if (end < 0) {
            from_ = resume(nameStart, kAnnouncementEnd);
            return;
        }
        fileName_ = line.mid(nameStart, end - nameStart).toString();
        state_ = 1;
        restart();
    } else if (state_ == 1) {
        if (countRefused_)
            return;
        const qsizetype mark = line.indexOf(kCountMark, from_);
        if (mark < 0) {
            from_ = resume(0, kCountMark);
            return;
        }
        // The text before the first mark no longer changes: a count that is
        // not a whole number waits for a proper one on a later line.
        const std::optional<int> count = parsePlotCount(line.left(mark));
        if (!count) {
            countRefused_ = true;
            return;
        }
        pointCount_ = *count;
        state_ = 2;
        restart();
    }
}

bool PlotScanner::takeDue(QString& fileName, int& count) {
    if (state_ != 2)
        return false;
    fileName = fileName_;
    count = pointCount_;
    state_ = 0;
    restart();
    return true;
}

} // namespace sorvide::plot
