#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace sorvide::docs {

// Searching the bytes of an editor buffer. Positions are byte offsets into
// the buffer, whose bytes are UTF-8 or, for a document that is not valid
// UTF-8, Latin-1 (one byte per character).
namespace SearchCore {

enum class Encoding { Utf8, Latin1 };

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
};

struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// A search text prepared for one buffer encoding. A text holding a line break
// never matches, because every line is searched by itself; neither does an
// empty one.
class Pattern {
public:
    Pattern(const QString& text, SearchOptions options, Encoding encoding);

    // Searching forward: the first occurrence that begins at or after `from`.
    std::optional<Range> findForward(QByteArrayView text, qsizetype from) const;
    // Searching backwards: the occurrence nearest before `to` that ends at or
    // before it.
    std::optional<Range> findBackward(QByteArrayView text, qsizetype to) const;

    Encoding encoding() const { return encoding_; }

private:
    // End of an occurrence beginning at `pos` that ends at or before `limit`.
    std::optional<qsizetype> matchAt(QByteArrayView text, qsizetype pos, qsizetype limit) const;
    bool isWholeWord(QByteArrayView text, Range range) const;

    SearchOptions options_;
    Encoding encoding_;
    bool searchable_ = false;
    QByteArray bytes_;             // the text in the buffer's encoding (match case)
    std::vector<char32_t> folded_; // lower-cased characters (case folded)
    bool startsMatch_[256] = {};   // bytes that may begin a case-folded occurrence
};

// What Replace All does to the buffer: `replacement` is the new text of
// bytes [range.start, range.end) of the old buffer, and the inserted text of
// the last occurrence ends at `lastEnd` in the new buffer.
struct ReplaceAllResult {
    qsizetype count = 0;
    Range range;
    QByteArray replacement;
    qsizetype lastEnd = 0;
};

// Replaces every occurrence that begins at or after `from`, in one pass over
// the old text, so a replacement is never searched again.
ReplaceAllResult replaceAll(QByteArrayView text, qsizetype from, const Pattern& pattern,
                            QByteArrayView replacement);

// A text in the buffer's encoding; characters Latin-1 cannot hold become "?".
QByteArray encode(const QString& text, Encoding encoding);

// Text to integer: leading blanks, an optional sign, then decimal digits or
// "$" or "0x" and hexadecimal digits, and nothing after them. Empty when the
// text is not such a number or does not fit into an int.
std::optional<int> parseInteger(const QString& text);

} // namespace SearchCore

} // namespace sorvide::docs
