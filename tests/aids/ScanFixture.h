#pragma once

// Texts for the paren-scan tests: lines in memory, a caret written into the
// text as "@", and a "Symbol" test that knows strings, comments and "#\("
// the way the highlighter does.

#include "ParenScan.h"

#include <QByteArray>
#include <QList>
#include <QSet>

class MemoryLines : public sorvide::docs::LineSource {
public:
    // `text` holds lines separated by "\n" and at most one "@" for the caret.
    explicit MemoryLines(const QByteArray& text);

    int lineCount() const override { return int(lines_.size()); }
    QByteArrayView line(int line) const override;

    sorvide::docs::TextPos caret;
    // The parens a highlighter would mark "Symbol".
    sorvide::docs::SymbolTest symbolAt() const;

private:
    QList<QByteArray> lines_;
    QSet<QPair<int, int>> symbols_;
};
