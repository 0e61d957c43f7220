#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace sorvide::docs {

// How a source file is stored on disk. The editor always holds UTF-8 with the
// document's own line break; these conversions sit between the two.
enum class LineBreak { CrLf, Lf, Cr };
enum class TextEncoding { Utf8, Latin1 };

struct TextFormat {
    LineBreak lineBreak = LineBreak::CrLf;
    TextEncoding encoding = TextEncoding::Utf8;
    bool operator==(const TextFormat&) const = default;
};

struct DecodedText {
    QByteArray utf8; // the editor's text: UTF-8, every line end the remembered one
    TextFormat format;
};

QByteArrayView lineBreakBytes(LineBreak lineBreak);

// The line break style of a file: CR if it holds CR but no LF, LF if it holds
// LF but no CR, CR LF otherwise.
LineBreak detectLineBreak(QByteArrayView bytes);

// File bytes to editor text. Valid UTF-8 is taken as it is, anything else as
// Latin-1; CR LF, LF and CR all end a line and become the detected style.
// One pass over the bytes finds the line ends and where the first byte beyond
// ASCII stands; only the bytes from there are checked as UTF-8.
DecodedText decodeText(QByteArrayView fileBytes);
// The same; bytes that need no change are shared, not copied.
DecodedText decodeText(const QByteArray& fileBytes);

// Editor text to file bytes: every line followed by the format's line break,
// the last one included (an empty text stays empty). A Latin-1 document that
// gained characters Latin-1 cannot hold is written as UTF-8, so nothing typed
// is lost; format.encoding then says UTF-8.
QByteArray encodeText(QByteArrayView utf8, TextFormat& format);

} // namespace sorvide::docs
