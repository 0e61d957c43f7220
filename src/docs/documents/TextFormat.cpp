#include "TextFormat.h"

#include <QString>
#include <algorithm>

namespace sorvide::docs {

namespace {

// Rewrites every CR LF, LF and CR of text as lineBreak.
QByteArray normalizeLineBreaks(QByteArrayView text, LineBreak lineBreak) {
    QByteArrayView eol = lineBreakBytes(lineBreak);
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    const char* p = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char c = p[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(p + start, i - start);
        out.append(eol);
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    out.append(p + start, n - start);
    return out;
}

// True when text already uses lineBreak for every line end.
bool usesOnly(QByteArrayView text, LineBreak lineBreak) {
    const char* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char c = p[i];
        if (c == '\n') {
            if (lineBreak == LineBreak::Cr)
                return false;
            if (lineBreak == LineBreak::CrLf && (i == 0 || p[i - 1] != '\r'))
                return false;
        } else if (c == '\r') {
            bool pair = i + 1 < n && p[i + 1] == '\n';
            if ((lineBreak == LineBreak::Cr && pair) || (lineBreak == LineBreak::Lf) ||
                (lineBreak == LineBreak::CrLf && !pair))
                return false;
        }
    }
    return true;
}

bool endsWithLineBreak(QByteArrayView text) {
    return !text.isEmpty() && (text.back() == '\n' || text.back() == '\r');
}

} // namespace

QByteArrayView lineBreakBytes(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::Cr:
        return "\r";
    case LineBreak::Lf:
        return "\n";
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

LineBreak detectLineBreak(QByteArrayView bytes) {
    bool cr = bytes.contains('\r');
    bool lf = bytes.contains('\n');
    if (cr && !lf)
        return LineBreak::Cr;
    if (lf && !cr)
        return LineBreak::Lf;
    return LineBreak::CrLf;
}

DecodedText decodeText(QByteArrayView fileBytes) {
    DecodedText result;
    result.format.lineBreak = detectLineBreak(fileBytes);
    if (fileBytes.isValidUtf8()) {
        result.format.encoding = TextEncoding::Utf8;
        if (usesOnly(fileBytes, result.format.lineBreak)) {
            result.utf8 = fileBytes.toByteArray();
            return result;
        }
        result.utf8 = normalizeLineBreaks(fileBytes, result.format.lineBreak);
        return result;
    }
    result.format.encoding = TextEncoding::Latin1;
    QByteArray utf8 = QString::fromLatin1(fileBytes).toUtf8();
    result.utf8 = usesOnly(utf8, result.format.lineBreak)
                      ? std::move(utf8)
                      : normalizeLineBreaks(utf8, result.format.lineBreak);
    return result;
}

QByteArray encodeText(QByteArrayView utf8, TextFormat& format) {
    QByteArray bytes = usesOnly(utf8, format.lineBreak)
                           ? utf8.toByteArray()
                           : normalizeLineBreaks(utf8, format.lineBreak);
    if (!bytes.isEmpty() && !endsWithLineBreak(bytes))
        bytes.append(lineBreakBytes(format.lineBreak));
    if (format.encoding == TextEncoding::Latin1) {
        QString text = QString::fromUtf8(bytes);
        bool fits =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (fits)
            return text.toLatin1();
        format.encoding = TextEncoding::Utf8;
    }
    return bytes;
}

} // namespace sorvide::docs
