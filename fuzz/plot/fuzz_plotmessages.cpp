// The plot-message scanner on arbitrary output: every line is fed as it grows
// store by store, the state only moves 0 -> 1 -> 2, searching only where the
// line grew finds what searching the whole line at every store finds, and the
// count parser agrees with Qt's own reading of a whole number.
#include "PlotMessages.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace sorvide::plot;

namespace {

void checkCount(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    const QString rest = text.mid(start);
    for (QChar c : rest)
        if (c.isSpace() || c.unicode() < 32) // Qt's reading stops at a NUL
            return;
    bool ok = false;
    const int expected = rest.toInt(&ok, 10);
    const std::optional<int> count = parsePlotCount(text);
    if (count.has_value() != ok || (ok && *count != expected))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PlotScanner scanner;
    PlotScanner whole; // searches every stored line from its start
    int state = 0;
    for (const QString& line : text.split(u'\n')) {
        checkCount(line);
        qsizetype seen = 0;
        for (qsizetype end = 1; end <= line.size(); end += 1 + end / 4) {
            const QStringView stored = QStringView(line).left(end);
            scanner.scan(stored, seen);
            whole.scan(stored);
            seen = end;
            if (scanner.state() < state || scanner.state() > state + 1 ||
                scanner.state() != whole.state() || scanner.fileName() != whole.fileName() ||
                scanner.pointCount() != whole.pointCount())
                std::abort();
            state = scanner.state();
        }
        if (state == 2) {
            QString name;
            int count = 0;
            if (!scanner.takeDue(name, count) || scanner.state() != 0 ||
                !whole.takeDue(name, count))
                std::abort();
            state = 0;
        }
    }
    return 0;
}
