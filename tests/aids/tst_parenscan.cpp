/*
 * Tests the three caret computations on plain lines in memory, with no editor or window. The
 * backward search for a "(" asks a symbol test at each paren and skips those in strings and
 * comments, while the forward paragraph scan counts parens wherever they stand. Each table writes
 * the caret as "@", and MemoryLines turns the text into lines, a caret and the symbol test.
 * Positions are 1-based, column first.
 */
#include "ScanFixture.h"

#include <QTest>

using namespace sorvide::docs;

Q_DECLARE_METATYPE(TextPos)

namespace QTest {
// Prints a position as "column,line" when a comparison fails; QTest releases the copy with
// delete[].
template <> char* toString(const TextPos& pos) {
    return qstrdup(QByteArray::number(pos.column) + "," + QByteArray::number(pos.line));
}
} // namespace QTest

class TestParenScan : public QObject {
    Q_OBJECT
private slots:
    void matchingOpenParen_data();
    void matchingOpenParen();
    void failedLookupsNeverCount();
    void paragraph_data();
    void paragraph();
    void clamp_data();
    void clamp();
};

// Line 0 in `found` stands for no match.
void TestParenScan::matchingOpenParen_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TextPos>("found");
    QTest::newRow("nested") << QByteArray("(a (b c) d)@") << TextPos{1, 1};
    QTest::newRow("inner") << QByteArray("(a (b c)@ d)") << TextPos{4, 1};
    QTest::newRow("adjacent") << QByteArray("()@") << TextPos{1, 1};
    QTest::newRow("string paren skipped") << QByteArray("(list \")\" x)@") << TextPos{1, 1};
    // In "#\(" the "(" is a character, so the search goes on to column 1.
    QTest::newRow("char literal skipped") << QByteArray("(f #\\( x)@") << TextPos{1, 1};
    QTest::newRow("comment paren skipped") << QByteArray("(a ; (\n b)@") << TextPos{1, 1};
    QTest::newRow("three lines up")
        << QByteArray("(defun f (x)\n  (let ((y x))\n\n    y))@") << TextPos{1, 1};
    QTest::newRow("empty lines between") << QByteArray("x (\n\n\n)@") << TextPos{3, 1};
    QTest::newRow("first column of a line") << QByteArray("a\n(b\n c)@") << TextPos{1, 2};
    QTest::newRow("unbalanced") << QByteArray("a b)@") << TextPos{0, 0};
    QTest::newRow("unbalanced after a form") << QByteArray("(a) b)@") << TextPos{0, 0};
    // The caret does follow a ")", but one inside a string, so no search starts.
    QTest::newRow("typed in a string") << QByteArray("(f \")@\")") << TextPos{0, 0};
    QTest::newRow("typed in a comment") << QByteArray("(f ; )@") << TextPos{0, 0};
    QTest::newRow("not after a paren") << QByteArray("(f x@)") << TextPos{0, 0};
    QTest::newRow("caret at line start") << QByteArray("(f)\n@x") << TextPos{0, 0};
}

void TestParenScan::matchingOpenParen() {
    QFETCH(QByteArray, text);
    QFETCH(TextPos, found);
    MemoryLines lines(text);
    std::optional<TextPos> open = findMatchingOpenParen(lines, lines.caret, lines.symbolAt());
    if (found.line == 0)
        QVERIFY(!open.has_value());
    else
        QCOMPARE(open.value_or(TextPos{0, 0}), found);
}

// A lookup that fails (beyond the line, no highlighter) counts as "not Symbol".
void TestParenScan::failedLookupsNeverCount() {
    MemoryLines lines("(a (b) c)@");
    SymbolTest symbols = lines.symbolAt();
    // Wraps the real symbol test so that one column has no answer and the others keep theirs.
    auto failAt = [&](int column) -> SymbolTest {
        return [=](int x, int y) -> std::optional<bool> {
            if (x == column)
                return std::nullopt;
            return symbols(x, y);
        };
    };
    // Column 9 holds the ")" before the caret. With its kind unknown there is nothing to match.
    QVERIFY(!findMatchingOpenParen(lines, lines.caret, failAt(9)));
    // The inner ")" is not counted, so its "(" closes the search.
    QCOMPARE(findMatchingOpenParen(lines, lines.caret, failAt(6)).value_or(TextPos{}),
             (TextPos{4, 1}));
    // A caret beyond the line's end finds nothing to its left.
    QVERIFY(!findMatchingOpenParen(lines, TextPos{15, 1}, symbols));
}

// `end` line 0: an empty selection at the "("; line -1: not at a "(".
void TestParenScan::paragraph_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TextPos>("end");
    QTest::newRow("nested") << QByteArray("@(a (b c) d) e") << TextPos{12, 1};
    QTest::newRow("inner") << QByteArray("(a @(b c) d)") << TextPos{9, 1};
    QTest::newRow("across lines") << QByteArray("x\ny\nz @(\na\nb\n1234) tail") << TextPos{6, 6};
    // The ")" in the string at column 8 closes the form, which ends at 9 and not at the last
    // paren.
    QTest::newRow("string paren counted") << QByteArray("@(list \")\" x)") << TextPos{9, 1};
    QTest::newRow("comment paren counted") << QByteArray("@(a ; (\n b))") << TextPos{5, 2};
    QTest::newRow("empty lines inside") << QByteArray("@(\n\n\n)") << TextPos{2, 4};
    QTest::newRow("unmatched") << QByteArray("@(a (b)\n c") << TextPos{0, 0};
    QTest::newRow("after the paren") << QByteArray("(@a b)") << TextPos{-1, -1};
    QTest::newRow("at line end") << QByteArray("(a b)@") << TextPos{-1, -1};
    QTest::newRow("empty text") << QByteArray("@") << TextPos{-1, -1};
}

// The line number in `end` carries three outcomes: -1 not at a "(", 0 at one without a partner,
// above 0 a full match.
void TestParenScan::paragraph() {
    QFETCH(QByteArray, text);
    QFETCH(TextPos, end);
    MemoryLines lines(text);
    ParagraphScan scan = scanParagraph(lines, lines.caret);
    QCOMPARE(scan.atOpenParen, end.line >= 0);
    QCOMPARE(scan.end.has_value(), end.line > 0);
    if (scan.end)
        QCOMPARE(*scan.end, end);
}

// The largest column allowed is the length plus 1, just after the last character: 16 on a line of
// five gives 6, and an empty line gives 1.
void TestParenScan::clamp_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("clamped");
    QTest::newRow("ten beyond five") << 16 << 5 << 6;
    QTest::newRow("one beyond") << 7 << 5 << 6;
    QTest::newRow("just after the end") << 6 << 5 << 6;
    QTest::newRow("inside") << 3 << 5 << 3;
    QTest::newRow("empty line") << 4 << 0 << 1;
}

void TestParenScan::clamp() {
    QFETCH(int, column);
    QFETCH(int, length);
    QFETCH(int, clamped);
    QCOMPARE(clampedCaretColumn(column, length), clamped);
}

QTEST_APPLESS_MAIN(TestParenScan)
#include "tst_parenscan.moc"
