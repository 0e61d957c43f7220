/*
 * Tests the keyword table and the line scanner directly, with no editor involved. The first half
 * checks how keywords are spread over hash slots, the byte tables behind hashing and comparison,
 * and that the fast look-up agrees with a plain search of the list. The second half feeds lines to
 * SorvaneScanner and compares its tokens, written out as text, along with the range state left at
 * the line's end. That state is what lets a block comment or string continue into the next line,
 * so it is set before a line and read after it.
 */
#include "KeywordTable.h"
#include "SorvaneScanner.h"

#include <QTest>
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

using namespace sorvide::highlight;

namespace {

// Indexed by the enum's numeric value, so the names must stand in the order of TokenKind; a kind
// inserted in the middle would shift the names after it.
const char* kindName(TokenKind kind) {
    static const char* const names[] = {"Comment", "Identifier", "InvalidSymbol", "Key",
                                        "Macro",   "LineEnd",    "Number",        "Parameter",
                                        "Space",   "String",     "Symbol",        "NonAscii"};
    return names[static_cast<int>(kind)];
}

// The tokens of one line as "Kind«text»" separated by blanks; a Space token
// that is a single blank is left out to keep the tables readable.
std::string tokensOf(SorvaneScanner& scanner, std::string_view line) {
    std::string out;
    // atLineEnd() is asked before the first next(), so setLine() itself must already have read the
    // first token. It keeps the range state from before, which is why callers set that first.
    for (scanner.setLine(line); !scanner.atLineEnd(); scanner.next()) {
        // Longer runs, tabs and line breaks still appear, so the tables can check where such a
        // token begins and ends.
        if (scanner.tokenKind() == TokenKind::Space && scanner.token() == " ") {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += kindName(scanner.tokenKind());
        out += "«" + scanner.token() + "»";
    }
    return out;
}

// The numeric range states as setRange() takes them: outside any range, inside a block comment,
// inside a string.
constexpr int kNormal = 0;
constexpr int kBlock = 1;
constexpr int kStr = 2;

} // namespace

class TestSorvaneScanner : public QObject {
    Q_OBJECT

private slots:
    void keywordTableFigures();
    void byteTables();
    void classifyWord_data();
    void classifyWord();
    void classifyWordAgainstWholeList();
    void scanLine_data();
    void scanLine();
    void carriesRangeAcrossLines();
};

void TestSorvaneScanner::keywordTableFigures() {
    const auto list = keywordList();
    QCOMPARE(list.size(), std::size_t(502));
    // The set drops duplicates, so an equal size proves that no keyword is listed twice.
    QCOMPARE(std::set<std::string_view>(list.begin(), list.end()).size(), std::size_t(502));
    for (std::string_view name : {"osc-pulsepulse-width", "pulse-width"}) {
        QVERIFY(std::find(list.begin(), list.end(), name) == list.end());
    }
    QVERIFY(std::find(list.begin(), list.end(), "osc-pulse") != list.end());

    const KeywordTable table;
    std::size_t used = 0;
    std::size_t largest = 0;
    std::size_t total = 0;
    for (unsigned h = 0; h < KeywordTable::kSlotCount; ++h) {
        const auto slot = table.slot(h);
        used += slot.empty() ? 0 : 1;
        largest = std::max(largest, slot.size());
        total += slot.size();
        for (std::string_view word : slot) {
            // Each word has to sit in the slot of its own hash, because a look-up searches that
            // slot alone.
            QCOMPARE(wordHash(word), h);
        }
    }
    // Together with the check on each slot, the total shows that no keyword was dropped while the
    // table was filled. On average a used slot holds about three words, 502 over 158.
    QCOMPARE(total, std::size_t(502));
    QCOMPARE(used, std::size_t(158));
    QCOMPARE(largest, std::size_t(13));
    // An index just past the last slot yields an empty slot, so a word with a larger hash is
    // simply not found.
    QVERIFY(table.slot(KeywordTable::kSlotCount).empty());

    // The hashes equal the sum of the letters' fold values, with other characters adding nothing.
    // gc is 7 + 3 = 10 and car is 3 + 1 + 18 = 22; prog, prog* and prog1 all give 56, and words
    // without letters share slot 0.
    const std::vector<std::pair<unsigned, std::set<std::string_view>>> examples = {
        {0, {"*", "/", "/=", "<", "<=", "=", ">", ">="}},
        {10, {"gc"}},
        {22, {"abs", "car", "eq", "go"}},
        {50, {"defun", "open", "rms", "setf", "when"}},
        {56, {"append", "equal", "fmosc", "member", "prog", "prog*", "prog1", "prog2"}},
        {308, {"get-output-stream-string"}},
    };
    for (const auto& [hash, words] : examples) {
        const auto slot = table.slot(hash);
        // Compared as sets, so the order of words within a slot is left open.
        QCOMPARE(std::set<std::string_view>(slot.begin(), slot.end()), words);
    }
}

void TestSorvaneScanner::byteTables() {
    // Every printable ASCII byte but blank, double quote, apostrophe, parens,
    // comma, semicolon and backquote.
    for (int b = 0; b < 256; ++b) {
        const bool expected = b >= 33 && b <= 126 &&
                              std::string_view("\"'(),;`").find(char(b)) == std::string_view::npos;
        QVERIFY2(kIdentifierChars[b] == expected, qPrintable(QString::number(b)));
        int fold = 0;
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            // Clearing bit 32 maps lower case to upper case, and subtracting 64 numbers the
            // letters from 1: 'd' is 100, then 68, then 4, the same as 'D'.
            fold = (b & ~32) - 64;
        } else if (b == '_') {
            // The underscore is the one other byte with a value, 95 - 64 = 31. A dash has 0, so
            // the two are told apart in words.
            fold = 31;
        }
        QCOMPARE(int(kFoldValue[b]), fold);
    }
    // 4 + 5 + 6 + 21 + 14 = 50; in the next line the digit adds nothing to the 56 of prog.
    QCOMPARE(wordHash("defun"), 50u);
    QCOMPARE(wordHash("prog1"), 56u);
}

void TestSorvaneScanner::classifyWord_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("isKey");
    QTest::addColumn<int>("length");

    const auto row = [](const char* tag, const char* line, int offset, bool isKey, int length) {
        QTest::newRow(tag) << QByteArray(line) << offset << isKey << length;
    };
    row("lower", "defun", 0, true, 5);
    row("upper", "DEFUN", 0, true, 5);
    row("mixed", "DeFuN", 0, true, 5);
    row("longer run", "defuns", 0, false, 6);
    row("prefixed", "my-defun", 0, false, 8);
    row("word ends at delimiter", "defun(x)", 0, true, 5);
    row("let*", "let*", 0, true, 4);
    row("let", "let", 0, true, 3);
    // Comparison goes by fold value, and '?' and '*' both have 0, so they count as equal. The
    // lengths must still agree, which is why this is let* and not let.
    row("let? matches let*", "let?", 0, true, 4);
    row("prog9 matches prog1", "prog9", 0, true, 5);
    row("progn own entry", "progn", 0, true, 5);
    // Here the last byte is a letter, and x folds to 24 where n folds to 14, so there is no such
    // leniency.
    row("progx", "progx", 0, false, 5);
    row("char? matches char<", "char?", 0, true, 5);
    row("? matches <", "?", 0, true, 1);
    row("!! matches <=", "!!", 0, true, 2);
    // Three characters of value 0 would match a keyword made of three non-letters, but the list
    // has none.
    row("*** is none", "***", 0, false, 3);
    row("underscore is not a dash", "snd_t0", 0, false, 6);
    row("dash", "snd-t0", 0, true, 6);
    row("hash 308", "GET-OUTPUT-STREAM-STRING", 0, true, 24);
    // The final h counts 8 where g counts 7, which lifts the hash from 308 to 309.
    row("hash 309", "get-output-stream-strinh", 0, false, 24);
    // Twenty times 26 gives 520, a hash far beyond the largest example.
    row("hash far above", "zzzzzzzzzzzzzzzzzzzz", 0, false, 20);
    row("after a number", "12if", 2, true, 2);
    // A delimiter at the offset gives a word of length 0, reported as an identifier; an offset
    // equal to the line's size does the same.
    row("empty word", ")x", 0, false, 0);
    row("empty at end", "ab", 2, false, 0);
    row("stops before non-ASCII", "car\xC3\xA9", 0, true, 3);
}

void TestSorvaneScanner::classifyWord() {
    QFETCH(QByteArray, line);
    QFETCH(int, offset);
    QFETCH(bool, isKey);
    QFETCH(int, length);
    const KeywordTable table;
    const WordClass word =
        table.classifyWord(std::string_view(line.constData(), line.size()), std::size_t(offset));
    QCOMPARE(word.kind, isKey ? TokenKind::Key : TokenKind::Identifier);
    QCOMPARE(word.length, std::size_t(length));
}

// The slot and length look-up must agree with comparing a word with every
// keyword: each keyword in both cases, and near misses of each (one byte
// shorter, one longer, one changed) that fall into other slots and lengths.
void TestSorvaneScanner::classifyWordAgainstWholeList() {
    const KeywordTable table;
    const auto list = keywordList();
    // The slow reference: it tries the whole list but compares with the same folding, so a near
    // miss that happens to match a keyword is expected to be one.
    const auto isKeyword = [&](std::string_view word) {
        return std::any_of(list.begin(), list.end(),
                           [&](std::string_view keyword) { return wordEquals(keyword, word); });
    };
    for (std::string_view keyword : list) {
        std::string upper(keyword);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string changed(keyword);
        // The first byte is sure to differ, even for a keyword that begins with q.
        changed[0] = changed[0] == 'q' ? 'z' : 'q';
        // A one-character keyword such as "*" becomes empty when shortened. Forty dashes leave the
        // hash unchanged and make the word longer than 32 bytes, so length alone must rule it out.
        const std::string variants[] = {
            std::string(keyword),       upper,   std::string(keyword.substr(0, keyword.size() - 1)),
            std::string(keyword) + "s", changed, std::string(keyword) + std::string(40, '-')};
        for (const std::string& word : variants) {
            const WordClass result = table.classifyWord(word, 0);
            QVERIFY2(result.kind == (isKeyword(word) ? TokenKind::Key : TokenKind::Identifier),
                     word.c_str());
            QCOMPARE(result.length, word.size());
            // The one-comparison test reads 32 bytes whatever the length: the
            // letters after the word must not count.
            const std::string padded = word + std::string(32, 'a');
            QVERIFY2(table.isKeyword(reinterpret_cast<const unsigned char*>(padded.data()),
                                     word.size()) == isKeyword(word),
                     word.c_str());
        }
    }
}

void TestSorvaneScanner::scanLine_data() {
    QTest::addColumn<int>("startRange");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tokens");
    QTest::addColumn<int>("endRange");

    // The line is taken as a QByteArray rather than a C string so that rows can hold a NUL.
    const auto row = [](const char* tag, int start, const QByteArray& line, const char* tokens,
                        int end) {
        QTest::newRow(tag) << start << line << QByteArray(tokens) << end;
    };
    row("defun", kNormal, "(defun f (x) x)",
        "Symbol«(» Key«defun» Identifier«f» Symbol«(» Identifier«x» Symbol«)» Identifier«x» "
        "Symbol«)»",
        kNormal);
    row("upper-case keyword", kNormal, "DEFUN", "Key«DEFUN»", kNormal);
    row("empty line", kNormal, "", "", kNormal);
    row("empty line in comment", kBlock, "", "", kBlock);
    row("empty line in string", kStr, "", "", kStr);
    // A state number outside the three known ones must not get stuck; the line ends in the normal
    // range.
    row("unknown range acts as normal", 7, "a", "Identifier«a»", kNormal);

    // The single bar serves both the opening #| and the closing |#, so three bytes make a complete
    // comment.
    row("comment #|#", kNormal, "#|#", "Comment«#|#»", kNormal);
    row("comment opens", kNormal, "#| a", "Comment«#| a»", kBlock);
    row("comment closes", kBlock, "b |# c", "Comment«b |#» Identifier«c»", kNormal);
    row("comments do not nest", kBlock, "#| |# x", "Comment«#| |#» Identifier«x»", kNormal);
    // '#' and '|' are legal inside a word, so once an identifier has begun they belong to it.
    row("comment only at token start", kNormal, "x#|y|#z", "Identifier«x#|y|#z»", kNormal);
    row("comment after code", kNormal, "(a #|b|#)",
        "Symbol«(» Identifier«a» Comment«#|b|#» Symbol«)»", kNormal);

    row("lone quote", kNormal, "\"", "String«\"»", kStr);
    row("string closes", kStr, "abc\" d", "String«abc\"» Identifier«d»", kNormal);
    // A backslash takes the next byte into the string, as the interpreter reads it.
    row("escaped quote", kNormal, "\"a\\\"b\" c", "String«\"a\\\"b\"» Identifier«c»", kNormal);
    row("escaped backslash", kNormal, "\"a\\\\\" c", "String«\"a\\\\\"» Identifier«c»", kNormal);
    // The backslash does not swallow the line break: the break stays a Space token and the string
    // remains open.
    row("backslash at the line end", kNormal, "\"a\\\r\n", "String«\"a\\» Space«\r\n»", kStr);
    row("escaped quote on a later line", kStr, "\\\"\" x", "String«\\\"\"» Identifier«x»", kNormal);
    row("empty string", kNormal, "\"\"", "String«\"\"»", kNormal);
    row("string with parens", kNormal, "(list \")\" x)",
        "Symbol«(» Key«list» String«\")\"» Identifier«x» Symbol«)»", kNormal);
    // A break inside the text splits the string into two tokens, with the range carried across it.
    row("line break inside string", kStr, "ab\r\ncd\"", "String«ab» Space«\r\n» String«cd\"»",
        kNormal);
    row("line break inside comment", kBlock, "a\rb|#", "Comment«a» Space«\r» Comment«b|#»",
        kNormal);

    row("char literal paren", kNormal, "#\\(", "String«#\\(»", kNormal);
    // A character literal takes exactly one byte after the backslash, so the rest of the name
    // becomes an identifier.
    row("char literal name", kNormal, "#\\space", "String«#\\s» Identifier«pace»", kNormal);
    row("char literal at end", kNormal, "#\\", "String«#\\»", kNormal);
    row("function quote", kNormal, "#'car", "Macro«#» Macro«'» Key«car»", kNormal);
    row("vector", kNormal, "#(1 2)", "Macro«#» Symbol«(» Number«1» Number«2» Symbol«)»", kNormal);
    row("hex upper", kNormal, "#xFF", "Number«#xFF»", kNormal);
    // Hex digits count in upper case only. The number ends after "#x", and "ff" starts a new
    // token.
    row("hex lower", kNormal, "#xff", "Number«#x» Identifier«ff»", kNormal);
    row("binary", kNormal, "#b102", "Number«#b10» Number«2»", kNormal);
    row("octal", kNormal, "#o789", "Number«#o7» Number«89»", kNormal);
    row("bad hash", kNormal, "#z", "InvalidSymbol«#» Identifier«z»", kNormal);
    row("lone hash", kNormal, "#", "Macro«#»", kNormal);

    row("plus alone", kNormal, "+ 1 2", "Key«+» Number«1» Number«2»", kNormal);
    // The byte after a lone sign decides: before a blank it is a keyword, before a parenthesis an
    // invalid symbol.
    row("plus before paren", kNormal, "(+)", "Symbol«(» InvalidSymbol«+» Symbol«)»", kNormal);
    row("negative", kNormal, "-5", "Number«-5»", kNormal);
    row("signed fraction", kNormal, "+.5e3", "Number«+.5e3»", kNormal);
    row("signed word", kNormal, "-x", "Identifier«-x»", kNormal);
    row("signed keyword", kNormal, "-if", "Key«-if»", kNormal);
    row("one plus", kNormal, "1+ 2", "Key«1+» Number«2»", kNormal);
    row("one minus", kNormal, "1- x", "Key«1-» Identifier«x»", kNormal);
    row("one plus word", kNormal, "1+x", "Identifier«1+x»", kNormal);
    row("one plus quote", kNormal, "1+'", "InvalidSymbol«1+» Macro«'»", kNormal);

    // A leading 1 is treated apart from other digits because of 1+ and 1-: "1;" begins with an
    // invalid symbol while "2;" begins with a number, and "1e5" is an identifier while "2e5" is a
    // number.
    row("one semicolon", kNormal, "1;", "InvalidSymbol«1» Comment«;»", kNormal);
    row("two semicolon", kNormal, "2;", "Number«2» Comment«;»", kNormal);
    row("one paren", kNormal, "1(", "Number«1» Symbol«(»", kNormal);
    row("one exponent", kNormal, "1e5", "Identifier«1e5»", kNormal);
    row("digits letters", kNormal, "12abc", "Identifier«12abc»", kNormal);
    row("fraction letter", kNormal, "3.5x", "Identifier«3.5x»", kNormal);
    row("exponent", kNormal, "2e5", "Number«2e5»", kNormal);
    row("signed exponent", kNormal, "1.5e-3", "Number«1.5e-3»", kNormal);
    // The letters after the digits are looked up as a word of their own, "if", yet the digits stay
    // in the token.
    row("number then keyword", kNormal, "12if", "Key«12if»", kNormal);
    row("lone dot", kNormal, "'(a . b)",
        "Macro«'» Symbol«(» Identifier«a» Identifier«.» Identifier«b» Symbol«)»", kNormal);
    row("dot fraction", kNormal, ".5e-3", "Number«.5e-3»", kNormal);

    row("parameter", kNormal, ":key)", "Parameter«:key» Symbol«)»", kNormal);
    row("lone colon", kNormal, ":", "Parameter«:»", kNormal);
    // A parameter runs on through non-ASCII bytes, whereas a number or an ordinary word stops
    // before them.
    row("parameter takes non-ASCII", kNormal, ":a\xC3\xA9 b", "Parameter«:a\xC3\xA9» Identifier«b»",
        kNormal);
    row("comma at", kNormal, ",@x", "Macro«,@» Identifier«x»", kNormal);
    row("backquote", kNormal, "`(,a)", "Macro«`» Symbol«(» Macro«,» Identifier«a» Symbol«)»",
        kNormal);
    row("line comment", kNormal, "abc;def", "Identifier«abc» Comment«;def»", kNormal);
    row("tabs and blanks", kNormal, "\t a", "Space«\t » Identifier«a»", kNormal);

    row("number before non-ASCII", kNormal, "5\xC3\xA9", "Identifier«5» NonAscii«\xC3\xA9»",
        kNormal);
    row("three-byte sequence", kNormal, "\xE2\x82\xAC", "NonAscii«\xE2\x82\xAC»", kNormal);
    // An incomplete sequence is not joined; each of its bytes becomes a token, so scanning still
    // moves forward.
    row("cut sequence", kNormal, "\xE2\x82", "NonAscii«\xE2» NonAscii«\x82»", kNormal);
    row("overlong lead", kNormal, "\xC0\xAF", "NonAscii«\xC0» NonAscii«\xAF»", kNormal);
    // The literal is split because "\x7Fa" would be read as one longer hex escape.
    row("delete byte", kNormal,
        "\x7F"
        "a",
        "NonAscii«\x7F» Identifier«a»", kNormal);
    row("NUL ends the tokens", kNormal, QByteArray("a\0b", 3), "Identifier«a»", kNormal);
    // The NUL ends the line before the closing quote is seen, so the string is still open
    // afterwards.
    row("NUL inside a string", kNormal, QByteArray("\"a\0b\"", 5), "String«\"a»", kStr);
}

void TestSorvaneScanner::scanLine() {
    QFETCH(int, startRange);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tokens);
    QFETCH(int, endRange);
    SorvaneScanner scanner;
    // Must come before the line is set, since the first token is read at that moment and depends
    // on the range.
    scanner.setRange(startRange);
    QCOMPARE(QByteArray::fromStdString(
                 tokensOf(scanner, std::string_view(line.constData(), std::size_t(line.size())))),
             tokens);
    QCOMPARE(int(scanner.range()), endRange);
}

void TestSorvaneScanner::carriesRangeAcrossLines() {
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"(a #| open", "Symbol«(» Identifier«a» Comment«#| open»"},
        {"", ""},
        {"still (inside", "Comment«still (inside»"},
        {"b |# c \"str", "Comment«b |#» Identifier«c» String«\"str»"},
        {"", ""},
        {"ing\" (x)", "String«ing\"» Symbol«(» Identifier«x» Symbol«)»"},
    };
    // One scanner serves all the lines and is reset just once. The comment opened in the first
    // line survives an empty one and closes in the fourth, where a string opens that ends in the
    // sixth.
    SorvaneScanner scanner;
    scanner.resetRange();
    for (const auto& [line, tokens] : lines) {
        QCOMPARE(tokensOf(scanner, line), tokens);
    }
    QCOMPARE(scanner.range(), RangeState::NormalRange);
}

// Nothing here needs a widget or an event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestSorvaneScanner)
#include "tst_SorvaneScanner.moc"
