#include "PlotMessages.h"

#include <limits>

namespace sorvide::plot {

namespace {

const QString kAnnouncement = QStringLiteral("s-plot: writing ");
const QString kAnnouncementEnd = QStringLiteral(" ...");
const QString kCountMark = QStringLiteral(" points from");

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

void PlotScanner::scan(QStringView lastLine) {
    if (state_ == 0) {
        const qsizetype start = lastLine.indexOf(kAnnouncement);
        if (start < 0)
            return;
        const QStringView rest = lastLine.mid(start + kAnnouncement.size());
        const qsizetype end = rest.indexOf(kAnnouncementEnd);
        if (end < 0)
            return;
        fileName_ = rest.left(end).toString();
        state_ = 1;
    } else if (state_ == 1) {
        const qsizetype mark = lastLine.indexOf(kCountMark);
        if (mark < 0)
            return;
        // A count that is not a whole number keeps waiting for a proper one.
        const std::optional<int> count = parsePlotCount(lastLine.left(mark));
        if (!count)
            return;
        pointCount_ = *count;
        state_ = 2;
    }
}

bool PlotScanner::takeDue(QString& fileName, int& count) {
    if (state_ != 2)
        return false;
    fileName = fileName_;
    count = pointCount_;
    state_ = 0;
    return true;
}

} // namespace sorvide::plot
