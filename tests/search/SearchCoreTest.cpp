/*
 * Checks text search, replace-all and integer parsing with Qt Test tables. Each slot ending in
 * _data fills rows, and the slot named without that ending runs once for each row. The find and
 * replace rows write the caret as "|" in readable text; unmark() turns that into encoded bytes and
 * a byte offset, because ranges and carets count bytes, not characters. Expected positions are
 * therefore given as the text before them and encoded before the comparison.
 */
#include "SearchCore.h"

#include <QTest>

using namespace sorvide::docs;

using namespace SearchCore;

// The test table stores its columns by meta-type, so Encoding has to be declared to that system
// before addColumn and QFETCH use it. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(Encoding)

namespace {

// A text with "|" marking the caret, as the test tables write it.
struct Marked {
    // The encoded bytes with the bar taken out.
    QByteArray text;
    // A byte offset into text: "é|" gives 2 in UTF-8 but 1 in Latin-1.
    qsizetype caret;
};

// The marked text must hold a bar, since the result of indexOf() is used unchecked. Only the first
// bar is removed. "x |abc" becomes "x abc" with the caret at 2.
Marked unmark(const QString& marked, Encoding encoding) {
    const qsizetype bar = marked.indexOf(QLatin1Char('|'));
    return {encode(QString(marked).remove(bar, 1), encoding),
            encode(marked.left(bar), encoding).size()};
}

} // namespace

class SearchCoreTest : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void successiveFindsWalkThroughTheText();
    void replaceAll_data();
    void replaceAll();
    void parseInteger_data();
    void parseInteger();
};

void SearchCoreTest::find_data() {
    QTest::addColumn<QString>("text"); // "|" is the caret
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<Encoding>("encoding");
    // Null and empty differ here: QString() expects no occurrence, while "" expects one at offset
    // 0, as in the row "whole word backward".
    QTest::addColumn<QString>("found"); // the text before the occurrence, or null

    const auto utf8 = Encoding::Utf8;
    const auto latin1 = Encoding::Latin1;
    // clang-format off
    QTest::newRow("forward from caret") << "abc |x abc" << "abc" << false << false << false << utf8 << "abc x ";
    // An occurrence that starts exactly at the caret counts for a forward find.
    QTest::newRow("forward at caret") << "x |abc" << "abc" << false << false << false << utf8 << "x ";
    QTest::newRow("forward no wrap") << "abc abc|" << "abc" << false << false << false << utf8 << QString();
    // The occurrence starts at 0, before the caret at 1, so a forward find must not return it.
    QTest::newRow("forward starts before caret") << "a|bc" << "abc" << false << false << false << utf8 << QString();
    // The caret is at 9. The occurrence at 9 ends after it, and of those at 0 and 4 the nearer one
    // wins.
    QTest::newRow("backward nearest") << "abc abc x|abc" << "abc" << false << false << true << utf8 << "abc ";
    QTest::newRow("backward ends at caret") << "xabc|" << "abc" << false << false << true << utf8 << "x";
    // A backward find needs the whole occurrence before the caret: this one ends at 3, the caret
    // is at 2.
    QTest::newRow("backward ends after caret") << "ab|c" << "abc" << false << false << true << utf8 << QString();
    QTest::newRow("backward no wrap") << "|abc" << "abc" << false << false << true << utf8 << QString();
    QTest::newRow("folded finds upper") << "|x ABC" << "abc" << false << false << false << utf8 << "x ";
    QTest::newRow("match case skips upper") << "|ABC abc" << "abc" << true << false << false << utf8 << "ABC ";
    QTest::newRow("match case none") << "|ABC" << "abc" << true << false << false << utf8 << QString();
    QTest::newRow("whole word in form") << "|(car x)" << "car" << false << true << false << utf8 << "(";
    QTest::newRow("whole word not in cart") << "|cart" << "car" << false << true << false << utf8 << QString();
    // The underscore counts as part of a word, as letters and digits do.
    QTest::newRow("whole word not in car_x") << "|car_x" << "car" << false << true << false << utf8 << QString();
    QTest::newRow("whole word not after digit") << "|9car" << "car" << false << true << false << utf8 << QString();
    // A candidate refused by the word test does not end the search: "car" at 0 belongs to "cart",
    // so the find goes on to 5.
    QTest::newRow("whole word skips to next") << "|cart car" << "car" << true << true << false << utf8 << "cart ";
    QTest::newRow("whole word backward") << "car cars|" << "car" << false << true << true << utf8 << "";
    QTest::newRow("whole word at line ends") << "x\ncar\n|" << "car" << false << true << true << utf8 << "x\n";
    // In UTF-8 the letter before "car" takes two bytes, so the word test has to see the whole
    // character and not just the neighbouring byte. The Latin-1 row below covers the same letter
    // as a single byte.
    QTest::newRow("whole word not after letter") << "|écar" << "car" << false << true << false << utf8 << QString();
    QTest::newRow("whole word not after an Arabic-Indic digit") << "|٣car" << "car" << false << true << false << utf8 << QString();
    QTest::newRow("whole word not before a Devanagari digit") << "|car१" << "car" << false << true << false << utf8 << QString();
    // The fullwidth digit takes three bytes, so the second "car" starts at 3 + 3 + 1 = 7.
    QTest::newRow("whole word not before a fullwidth digit") << "|car５ car" << "car" << false << true << false << utf8 << "car５ ";
    QTest::newRow("whole word latin-1 letter") << "|écar" << "car" << false << true << false << latin1 << QString();
    // The text does contain these bytes, yet a pattern with a line break finds nothing.
    QTest::newRow("across lines never") << "|ab\ncd" << "b\nc" << false << false << false << utf8 << QString();
    QTest::newRow("across CR LF never") << "|ab\r\ncd" << "b\r\nc" << false << false << false << utf8 << QString();
    QTest::newRow("empty text never") << "|abc" << "" << false << false << false << utf8 << QString();
    // The expected start is 8 and not 7, because "ß" takes two bytes in UTF-8.
    QTest::newRow("unicode folded") << "|straße ÄRGER" << "ärger" << false << false << false << utf8 << "straße ";
    QTest::newRow("unicode match case") << "|ÄRGER ärger" << "ärger" << true << false << false << utf8 << "ÄRGER ";
    QTest::newRow("cyrillic folded") << "|да ПРИВЕТ" << "привет" << false << false << false << utf8 << "да ";
    QTest::newRow("latin-1 folded") << "|x ÄRGER" << "ärger" << false << false << false << latin1 << "x ";
    // Latin-1 has no euro sign, so such a pattern can match nothing.
    QTest::newRow("latin-1 beyond range") << "|x ärger" << "€" << true << false << false << latin1 << QString();
    // The nearest occurrence starts at 6: "ÉTÉ" takes five bytes and the space one.
    QTest::newRow("folded backward unicode") << "ÉTÉ été|" << "été" << false << false << true << utf8 << "ÉTÉ ";
    // clang-format on
}

void SearchCoreTest::find() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, backwards);
    QFETCH(Encoding, encoding);
    QFETCH(QString, found);

    const Marked m = unmark(text, encoding);
    const Pattern p(pattern, {matchCase, wholeWord}, encoding);
    const auto range = backwards ? p.findBackward(m.text, m.caret) : p.findForward(m.text, m.caret);
    if (found.isNull()) {
        // The message can be evaluated even when the check passes, so it must not read the start
        // of an empty range.
        QVERIFY2(!range, qPrintable(QString::number(range ? range->start : -1)));
        return;
    }
    QVERIFY(range);
    QCOMPARE(range->start, encode(found, encoding).size());
    // The occurrence covers whole characters equal to the pattern but for case.
    const QString hit =
        encoding == Encoding::Utf8
            ? QString::fromUtf8(m.text.mid(range->start, range->end - range->start))
            : QString::fromLatin1(m.text.mid(range->start, range->end - range->start));
    // A range that cut a multi-byte character would decode to replacement characters and fail
    // here. The comparison ignores case in all rows; where case matters, the start offset above
    // decides.
    QCOMPARE(hit.toLower(), pattern.toLower());
}

void SearchCoreTest::successiveFindsWalkThroughTheText() {
    // Each find continues from the caret it left: forward from the end of the
    // last occurrence, backwards from its start.
    const QByteArray text = "aaaa";
    // "aa" also occurs at 1 to 3. Stepping from caret to caret passes over it, so the walk yields
    // only occurrences that do not overlap.
    const Pattern p(QStringLiteral("aa"), {}, Encoding::Utf8);
    QCOMPARE(p.findForward(text, 0), (Range{0, 2}));
    QCOMPARE(p.findForward(text, 2), (Range{2, 4}));
    QVERIFY(!p.findForward(text, 4));
    QCOMPARE(p.findBackward(text, 4), (Range{2, 4}));
    // The range 1 to 3 lies nearer but ends after the caret at 2, so 0 to 2 is the answer.
    QCOMPARE(p.findBackward(text, 2), (Range{0, 2}));
    QVERIFY(!p.findBackward(text, 0));
}

void SearchCoreTest::replaceAll_data() {
    QTest::addColumn<QString>("text"); // "|" is the caret
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");

    // clang-format off
    QTest::newRow("from the middle") << "car car| car\n(car)" << "car" << "bus" << false << "car car bus\n(bus)" << 2;
    QTest::newRow("none after caret") << "car car|" << "car" << "bus" << false << "car car" << 0;
    // Inserted text is not searched again: each "a" becomes "aa" once, which gives a count of 2
    // and an end to the search.
    QTest::newRow("replacement holds pattern") << "|aXa" << "a" << "aa" << false << "aaXaa" << 2;
    // An empty replacement deletes the words, and "cart" stays because the word test refuses it.
    QTest::newRow("whole words of old text") << "|car cart car" << "car" << "" << true << " cart " << 2;
    // Folding does not equate "ß" with "ss", so only the second word is replaced.
    QTest::newRow("folded, longer and shorter") << "|Straße STRASSE" << "strasse" << "s" << false << "Straße s" << 1;
    // Adjacent occurrences are each replaced. One character becomes two here, though both forms
    // take two bytes.
    QTest::newRow("unicode lengths") << "|ÄÄ ää" << "ä" << "ae" << false << "aeae aeae" << 4;
    // clang-format on
}

void SearchCoreTest::replaceAll() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(bool, wholeWord);
    QFETCH(QString, expected);
    QFETCH(int, count);

    const Marked m = unmark(text, Encoding::Utf8);
    const Pattern p(pattern, {false, wholeWord}, Encoding::Utf8);
    // The qualified name is needed because the slot of the same name hides the function.
    const ReplaceAllResult r = SearchCore::replaceAll(m.text, m.caret, p, replacement.toUtf8());
    QCOMPARE(r.count, count);
    QByteArray after = m.text;
    // The result describes a single edit: range counts in the old text, and replacement is all
    // that goes there. With a count of 0 this edit must leave the text as it was.
    after.replace(r.range.start, r.range.end - r.range.start, r.replacement);
    QCOMPARE(QString::fromUtf8(after), expected);
    if (count > 0) {
        // The caret goes just after the last inserted text.
        QCOMPARE(QString::fromUtf8(after.mid(r.lastEnd - replacement.toUtf8().size(),
                                             replacement.toUtf8().size())),
                 replacement);
        // lastEnd counts in the new text and range.end in the old one, yet the same tail must
        // follow both. In "from the middle" both are 16, with ")" left over.
        QCOMPARE(QString::fromUtf8(after.mid(r.lastEnd)),
                 QString::fromUtf8(m.text.mid(r.range.end)));
    }
}

void SearchCoreTest::parseInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // When this is false, value is a filler and is not compared.
    QTest::addColumn<bool>("valid");

    // clang-format off
    QTest::newRow("decimal") << "12" << 12 << true;
    QTest::newRow("zero") << "0" << 0 << true;
    QTest::newRow("leading blanks") << "   7" << 7 << true;
    QTest::newRow("plus") << "+5" << 5 << true;
    QTest::newRow("minus") << "-3" << -3 << true;
    QTest::newRow("dollar hex") << "$10" << 16 << true;
    QTest::newRow("0x hex") << "0x10" << 16 << true;
    QTest::newRow("hex letters") << "$fF" << 255 << true;
    // The sign comes before the hex prefix and applies to the whole number.
    QTest::newRow("signed hex") << "-$a" << -10 << true;
    // 2147483648 does not fit an int literal, so the smallest value is reached by subtraction.
    QTest::newRow("smallest int") << "-2147483648" << int(-2147483647 - 1) << true;
    QTest::newRow("largest int") << "2147483647" << 2147483647 << true;
    QTest::newRow("overflow") << "2147483648" << 0 << false;
    QTest::newRow("trailing letter") << "12a" << 0 << false;
    // Blanks are accepted before the number but not after it.
    QTest::newRow("trailing blank") << "12 " << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("blanks only") << "  " << 0 << false;
    QTest::newRow("sign only") << "-" << 0 << false;
    QTest::newRow("prefix only") << "$" << 0 << false;
    QTest::newRow("hex digits without prefix") << "1f" << 0 << false;
    QTest::newRow("blank after sign") << "- 1" << 0 << false;
    // Only ASCII digits form a number, although the whole-word test counts other scripts' digits
    // as word characters.
    QTest::newRow("non-ASCII digits") << "١٢" << 0 << false;
    // clang-format on
}

void SearchCoreTest::parseInteger() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, valid);
    const auto result = SearchCore::parseInteger(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

// No application object is created; these tests need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(SearchCoreTest)
#include "SearchCoreTest.moc"
