#include "SorvaneKeywords.h"
#include "SorvaneScanner.h"

#include <QTest>
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

const char* KindName(TokenKind kind) {
    static const char* const names[] = {"Comment", "Identifier", "InvalidSymbol", "Key",
                                        "Macro",   "LineEnd",    "Number",        "Parameter",
                                        "Space",   "String",     "Symbol",        "NonAscii"};
    return names[static_cast<int>(kind)];
}

// The tokens of one line as "Kind«text»" separated by blanks; a Space token
// that is a single blank is left out to keep the tables readable.
std::string Tokens(TSorvaneScanner& scanner, std::string_view line) {
    std::string out;
    for (scanner.SetLine(line); !scanner.GetEol(); scanner.Next()) {
        if (scanner.GetTokenKind() == TokenKind::Space && scanner.GetToken() == " ") {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += KindName(scanner.GetTokenKind());
        out += "«" + scanner.GetToken() + "»";
    }
    return out;
}

constexpr int Normal = 0;
constexpr int Block = 1;
constexpr int Str = 2;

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
    const auto list = KeywordList();
    QCOMPARE(list.size(), std::size_t(502));
    QCOMPARE(std::set<std::string_view>(list.begin(), list.end()).size(), std::size_t(502));
    for (std::string_view name : {"osc-pulsepulse-width", "pulse-width"}) {
        QVERIFY(std::find(list.begin(), list.end(), name) == list.end());
    }
    QVERIFY(std::find(list.begin(), list.end(), "osc-pulse") != list.end());

    const TKeywordSlots table;
    std::size_t used = 0;
    std::size_t largest = 0;
    std::size_t total = 0;
    for (unsigned h = 0; h < TKeywordSlots::SlotCount; ++h) {
        const auto slot = table.Slot(h);
        used += slot.empty() ? 0 : 1;
        largest = std::max(largest, slot.size());
        total += slot.size();
        for (std::string_view word : slot) {
            QCOMPARE(WordHash(word), h);
        }
    }
    QCOMPARE(total, std::size_t(502));
    QCOMPARE(used, std::size_t(158));
    QCOMPARE(largest, std::size_t(13));
    QVERIFY(table.Slot(TKeywordSlots::SlotCount).empty());

    const std::vector<std::pair<unsigned, std::set<std::string_view>>> examples = {
        {0, {"*", "/", "/=", "<", "<=", "=", ">", ">="}},
        {10, {"gc"}},
        {22, {"abs", "car", "eq", "go"}},
        {50, {"defun", "open", "rms", "setf", "when"}},
        {56, {"append", "equal", "fmosc", "member", "prog", "prog*", "prog1", "prog2"}},
        {308, {"get-output-stream-string"}},
    };
    for (const auto& [hash, words] : examples) {
        const auto slot = table.Slot(hash);
        QCOMPARE(std::set<std::string_view>(slot.begin(), slot.end()), words);
    }
}

void TestSorvaneScanner::byteTables() {
    // Every printable ASCII byte but blank, double quote, apostrophe, parens,
    // comma, semicolon and backquote.
    for (int b = 0; b < 256; ++b) {
        const bool expected = b >= 33 && b <= 126 &&
                              std::string_view("\"'(),;`").find(char(b)) == std::string_view::npos;
        QVERIFY2(IdentifierChars[b] == expected, qPrintable(QString::number(b)));
        int fold = 0;
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            fold = (b & ~32) - 64;
        } else if (b == '_') {
            fold = 31;
        }
        QCOMPARE(int(FoldValue[b]), fold);
    }
    QCOMPARE(WordHash("defun"), 50u);
    QCOMPARE(WordHash("prog1"), 56u);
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
    row("let? matches let*", "let?", 0, true, 4);
    row("prog9 matches prog1", "prog9", 0, true, 5);
    row("progn own entry", "progn", 0, true, 5);
    row("progx", "progx", 0, false, 5);
    row("char? matches char<", "char?", 0, true, 5);
    row("? matches <", "?", 0, true, 1);
    row("!! matches <=", "!!", 0, true, 2);
    row("*** is none", "***", 0, false, 3);
    row("underscore is not a dash", "snd_t0", 0, false, 6);
    row("dash", "snd-t0", 0, true, 6);
    row("hash 308", "GET-OUTPUT-STREAM-STRING", 0, true, 24);
    row("hash 309", "get-output-stream-strinh", 0, false, 24);
    row("hash far above", "zzzzzzzzzzzzzzzzzzzz", 0, false, 20);
    row("after a number", "12if", 2, true, 2);
    row("empty word", ")x", 0, false, 0);
    row("empty at end", "ab", 2, false, 0);
    row("stops before non-ASCII", "car\xC3\xA9", 0, true, 3);
}

void TestSorvaneScanner::classifyWord() {
    QFETCH(QByteArray, line);
    QFETCH(int, offset);
    QFETCH(bool, isKey);
    QFETCH(int, length);
    const TKeywordSlots table;
    const TWordClass word =
        table.ClassifyWord(std::string_view(line.constData(), line.size()), std::size_t(offset));
    QCOMPARE(word.kind, isKey ? TokenKind::Key : TokenKind::Identifier);
    QCOMPARE(word.length, std::size_t(length));
}

// The slot and length look-up must agree with comparing a word with every
// keyword: each keyword in both cases, and near misses of each (one byte
// shorter, one longer, one changed) that fall into other slots and lengths.
void TestSorvaneScanner::classifyWordAgainstWholeList() {
    const TKeywordSlots table;
    const auto list = KeywordList();
    const auto isKeyword = [&](std::string_view word) {
        return std::any_of(list.begin(), list.end(),
                           [&](std::string_view keyword) { return WordEquals(keyword, word); });
    };
    for (std::string_view keyword : list) {
        std::string upper(keyword);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string changed(keyword);
        changed[0] = changed[0] == 'q' ? 'z' : 'q';
        const std::string variants[] = {std::string(keyword), upper,
                                        std::string(keyword.substr(0, keyword.size() - 1)),
                                        std::string(keyword) + "s", changed};
        for (const std::string& word : variants) {
            const TWordClass result = table.ClassifyWord(word, 0);
            QVERIFY2(result.kind == (isKeyword(word) ? TokenKind::Key : TokenKind::Identifier),
                     word.c_str());
            QCOMPARE(result.length, word.size());
        }
    }
}

void TestSorvaneScanner::scanLine_data() {
    QTest::addColumn<int>("startRange");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tokens");
    QTest::addColumn<int>("endRange");

    const auto row = [](const char* tag, int start, QByteArray line, const char* tokens, int end) {
        QTest::newRow(tag) << start << line << QByteArray(tokens) << end;
    };
    row("defun", Normal, "(defun f (x) x)",
        "Symbol«(» Key«defun» Identifier«f» Symbol«(» Identifier«x» Symbol«)» Identifier«x» "
        "Symbol«)»",
        Normal);
    row("upper-case keyword", Normal, "DEFUN", "Key«DEFUN»", Normal);
    row("empty line", Normal, "", "", Normal);
    row("empty line in comment", Block, "", "", Block);
    row("empty line in string", Str, "", "", Str);
    row("unknown range acts as normal", 7, "a", "Identifier«a»", Normal);

    row("comment #|#", Normal, "#|#", "Comment«#|#»", Normal);
    row("comment opens", Normal, "#| a", "Comment«#| a»", Block);
    row("comment closes", Block, "b |# c", "Comment«b |#» Identifier«c»", Normal);
    row("comments do not nest", Block, "#| |# x", "Comment«#| |#» Identifier«x»", Normal);
    row("comment only at token start", Normal, "x#|y|#z", "Identifier«x#|y|#z»", Normal);
    row("comment after code", Normal, "(a #|b|#)",
        "Symbol«(» Identifier«a» Comment«#|b|#» Symbol«)»", Normal);

    row("lone quote", Normal, "\"", "String«\"»", Str);
    row("string closes", Str, "abc\" d", "String«abc\"» Identifier«d»", Normal);
    row("no escape", Normal, "\"a\\\"b\" c", "String«\"a\\\"» Identifier«b» String«\" c»", Str);
    row("empty string", Normal, "\"\"", "String«\"\"»", Normal);
    row("string with parens", Normal, "(list \")\" x)",
        "Symbol«(» Key«list» String«\")\"» Identifier«x» Symbol«)»", Normal);
    row("line break inside string", Str, "ab\r\ncd\"", "String«ab» Space«\r\n» String«cd\"»",
        Normal);
    row("line break inside comment", Block, "a\rb|#", "Comment«a» Space«\r» Comment«b|#»", Normal);

    row("char literal paren", Normal, "#\\(", "String«#\\(»", Normal);
    row("char literal name", Normal, "#\\space", "String«#\\s» Identifier«pace»", Normal);
    row("char literal at end", Normal, "#\\", "String«#\\»", Normal);
    row("function quote", Normal, "#'car", "Macro«#» Macro«'» Key«car»", Normal);
    row("vector", Normal, "#(1 2)", "Macro«#» Symbol«(» Number«1» Number«2» Symbol«)»", Normal);
    row("hex upper", Normal, "#xFF", "Number«#xFF»", Normal);
    row("hex lower", Normal, "#xff", "Number«#x» Identifier«ff»", Normal);
    row("binary", Normal, "#b102", "Number«#b10» Number«2»", Normal);
    row("octal", Normal, "#o789", "Number«#o7» Number«89»", Normal);
    row("bad hash", Normal, "#z", "InvalidSymbol«#» Identifier«z»", Normal);
    row("lone hash", Normal, "#", "Macro«#»", Normal);

    row("plus alone", Normal, "+ 1 2", "Key«+» Number«1» Number«2»", Normal);
    row("plus before paren", Normal, "(+)", "Symbol«(» InvalidSymbol«+» Symbol«)»", Normal);
    row("negative", Normal, "-5", "Number«-5»", Normal);
    row("signed fraction", Normal, "+.5e3", "Number«+.5e3»", Normal);
    row("signed word", Normal, "-x", "Identifier«-x»", Normal);
    row("signed keyword", Normal, "-if", "Key«-if»", Normal);
    row("one plus", Normal, "1+ 2", "Key«1+» Number«2»", Normal);
    row("one minus", Normal, "1- x", "Key«1-» Identifier«x»", Normal);
    row("one plus word", Normal, "1+x", "Identifier«1+x»", Normal);
    row("one plus quote", Normal, "1+'", "InvalidSymbol«1+» Macro«'»", Normal);

    row("one semicolon", Normal, "1;", "InvalidSymbol«1» Comment«;»", Normal);
    row("two semicolon", Normal, "2;", "Number«2» Comment«;»", Normal);
    row("one paren", Normal, "1(", "Number«1» Symbol«(»", Normal);
    row("one exponent", Normal, "1e5", "Identifier«1e5»", Normal);
    row("digits letters", Normal, "12abc", "Identifier«12abc»", Normal);
    row("fraction letter", Normal, "3.5x", "Identifier«3.5x»", Normal);
    row("exponent", Normal, "2e5", "Number«2e5»", Normal);
    row("signed exponent", Normal, "1.5e-3", "Number«1.5e-3»", Normal);
    row("number then keyword", Normal, "12if", "Key«12if»", Normal);
    row("lone dot", Normal, "'(a . b)",
        "Macro«'» Symbol«(» Identifier«a» Identifier«.» Identifier«b» Symbol«)»", Normal);
    row("dot fraction", Normal, ".5e-3", "Number«.5e-3»", Normal);

    row("parameter", Normal, ":key)", "Parameter«:key» Symbol«)»", Normal);
    row("lone colon", Normal, ":", "Parameter«:»", Normal);
    row("parameter takes non-ASCII", Normal, ":a\xC3\xA9 b", "Parameter«:a\xC3\xA9» Identifier«b»",
        Normal);
    row("comma at", Normal, ",@x", "Macro«,@» Identifier«x»", Normal);
    row("backquote", Normal, "`(,a)", "Macro«`» Symbol«(» Macro«,» Identifier«a» Symbol«)»",
        Normal);
    row("line comment", Normal, "abc;def", "Identifier«abc» Comment«;def»", Normal);
    row("tabs and blanks", Normal, "\t a", "Space«\t » Identifier«a»", Normal);

    row("number before non-ASCII", Normal, "5\xC3\xA9", "Identifier«5» NonAscii«\xC3\xA9»", Normal);
    row("three-byte sequence", Normal, "\xE2\x82\xAC", "NonAscii«\xE2\x82\xAC»", Normal);
    row("cut sequence", Normal, "\xE2\x82", "NonAscii«\xE2» NonAscii«\x82»", Normal);
    row("overlong lead", Normal, "\xC0\xAF", "NonAscii«\xC0» NonAscii«\xAF»", Normal);
    row("delete byte", Normal,
        "\x7F"
        "a",
        "NonAscii«\x7F» Identifier«a»", Normal);
    row("NUL ends the tokens", Normal, QByteArray("a\0b", 3), "Identifier«a»", Normal);
    row("NUL inside a string", Normal, QByteArray("\"a\0b\"", 5), "String«\"a»", Str);
}

void TestSorvaneScanner::scanLine() {
    QFETCH(int, startRange);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tokens);
    QFETCH(int, endRange);
    TSorvaneScanner scanner;
    scanner.SetRange(startRange);
    QCOMPARE(QByteArray::fromStdString(
                 Tokens(scanner, std::string_view(line.constData(), std::size_t(line.size())))),
             tokens);
    QCOMPARE(int(scanner.GetRange()), endRange);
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
    TSorvaneScanner scanner;
    scanner.ResetRange();
    for (const auto& [line, tokens] : lines) {
        QCOMPARE(Tokens(scanner, line), tokens);
    }
    QCOMPARE(scanner.GetRange(), RangeState::NormalRange);
}

QTEST_APPLESS_MAIN(TestSorvaneScanner)
#include "tst_SorvaneScanner.moc"
