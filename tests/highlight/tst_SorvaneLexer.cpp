/*
 * Runs SorvaneLexer inside a real QsciScintilla widget and checks what the editor ends up showing.
 * Most tests put raw bytes into the Editor fixture, let Scintilla call the lexer for styling, then
 * read the style number of each byte back through Scintilla messages. Style numbers are TokenKind
 * values, and the lexer's description() turns them into attribute names. The order matters: load
 * the bytes, style to the end, then read the styles. The position lookup is the exception, as it
 * is called on a document that has not been styled.
 */
#include "SorvaneLexer.h"

#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <random>

using namespace sorvide::highlight;

namespace {

long send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// Styles whatever is not styled yet, the way painting would, without
// restyling from the top.
void styleToEnd(QsciScintilla& editor) {
    // Scintilla remembers how far styling is valid, and an edit pulls that position back. Starting
    // there makes the lexer resume from stored line states instead of a clean top; the end value
    // -1 means the end of the document.
    const long endStyled = send(editor, QsciScintillaBase::SCI_GETENDSTYLED);
    send(editor, QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(endStyled), -1);
}

// Byte i of the result is the style of document byte i, so results can be indexed by byte offset
// and compared whole. A CR LF pair gives two entries and a two-byte UTF-8 character gives two as
// well.
QByteArray stylesOf(QsciScintilla& editor) {
    QByteArray styles;
    const long length = send(editor, QsciScintillaBase::SCI_GETLENGTH);
    for (long pos = 0; pos < length; ++pos) {
        styles +=
            char(send(editor, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    }
    return styles;
}

QByteArray bytes(QsciScintilla& editor) {
    QByteArray bytes(int(send(editor, QsciScintillaBase::SCI_GETLENGTH)), '\0');
    // The count passed with this message includes the terminating NUL, hence size + 1. That extra
    // byte lands on the terminator QByteArray keeps behind its data, so the last document byte is
    // not lost.
    send(editor, QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(bytes.size() + 1),
         reinterpret_cast<long>(bytes.data()));
    return bytes;
}

// Member order matters: the editor is constructed first, so the lexer's initialiser is handed the
// address of a live widget.
struct Editor {
    QsciScintilla editor;
    SorvaneLexer* lexer = new SorvaneLexer(&editor);
    Editor() {
        // The stored settings replace the look the lexer is constructed with. Comments, for
        // instance, go from 0x000080 to 0x008000, and the colour checks below expect the second
        // value.
        lexer->applyStoredSettings();
        lexer->attachTo(editor);
    }
    // Appends with an explicit length, so a NUL inside the bytes reaches the document and line
    // ends stay as given. The lookup test needs this for its last line, "a", NUL, "b".
    void setBytes(const QByteArray& bytes) {
        send(editor, QsciScintillaBase::SCI_CLEARALL);
        send(editor, QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
             reinterpret_cast<long>(bytes.constData()));
    }
    // Turns a null result into the text "(none)", so that hits and misses can share one
    // expected-name column in the lookup table.
    QString attributeAt(int column, int line) {
        const HighlighterAttribute* attribute = SorvaneLexer::attributeAt(editor, column, line);
        return attribute ? attribute->name() : QStringLiteral("(none)");
    }
};

} // namespace

class TestSorvaneLexer : public QObject {
    Q_OBJECT

private slots:
    void attributesAndSettings();
    void editorShowsExpectedColours();
    void incrementalStylingMatchesFullStyling();
    void attributeLookup_data();
    void attributeLookup();
    void lookupWithoutHighlighterFails();
};

void TestSorvaneLexer::attributesAndSettings() {
    SorvaneLexer lexer;
    const QStringList names = {"Comment", "Identifier", "Invalid symbol", "Reserved word",
                               "Macro",   "Number",     "Parameter",      "Space",
                               "String",  "Symbol"};
    // The comparison is between lists, so it fixes the order in which attributes() yields its
    // entries as well as their names.
    QStringList created;
    for (const auto& attribute : lexer.attributes()) {
        created << attribute.name();
    }
    QCOMPARE(created, names);

    // As constructed: only Comment and Reserved word have a look of their own.
    QCOMPARE(lexer.commentAttribute().foreground(), QColor(0x000080));
    QCOMPARE(lexer.commentAttribute().style(), FontStyles{.italic = true});
    QCOMPARE(lexer.keyAttribute().foreground(), QColor(0x0000FF));
    QCOMPARE(lexer.keyAttribute().style(), FontStyles{.bold = true});
    QVERIFY(!lexer.numberAttribute().foreground() &&
            lexer.numberAttribute().style() == FontStyles{});

    lexer.applyStoredSettings();
    // An empty foreground means the attribute sets no colour of its own, which is different from
    // being black.
    struct Look {
        const HighlighterAttribute& attribute;
        std::optional<QColor> foreground;
        FontStyles style;
    };
    const Look looks[] = {
        {lexer.commentAttribute(), QColor(0x008000), {.italic = true}},
        {lexer.identifierAttribute(), std::nullopt, {}},
        {lexer.invalidSymbolAttribute(), QColor(0xFF0000), {}},
        {lexer.keyAttribute(), QColor(0x0000FF), {.bold = true}},
        {lexer.macroAttribute(), QColor(0x008080), {}},
        {lexer.numberAttribute(), std::nullopt, {.bold = true}},
        {lexer.parameterAttribute(), QColor(0x000080), {}},
        {lexer.spaceAttribute(), std::nullopt, {}},
        {lexer.stringAttribute(), QColor(0x808000), {}},
        {lexer.symbolAttribute(), std::nullopt, {.bold = true}},
    };
    for (const Look& look : looks) {
        QCOMPARE(look.attribute.foreground(), look.foreground);
        QCOMPARE(look.attribute.style(), look.style);
        QVERIFY(!look.attribute.background());
    }

    QCOMPARE(QString::fromLatin1(lexer.language()), QStringLiteral("Sorvane"));
    QCOMPARE(SorvaneLexer::sampleSource(),
             QStringLiteral("Sample source for: \r\nSorvane Syntax Parser/Highlighter"));
    QCOMPARE(lexer.defaultFilter(), QStringLiteral("Sorvane files (*.lsp)|*.lsp"));
    // The filter does not count as stored while it has its initial text, even after the settings
    // were applied; setting a different one flips the flag.
    QVERIFY(!lexer.isFilterStored());
    lexer.setDefaultFilter(QStringLiteral("Lisp (*.lisp)|*.lisp"));
    QVERIFY(lexer.isFilterStored());
    // This list is narrower than what the scanner accepts in a word: '-', '*' and '+' are absent
    // here, though names such as let* and 1+ are keywords.
    QCOMPARE(QByteArray(lexer.wordCharacters()),
             QByteArray("#$%&0123456789<>@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~"));
    // These compare addresses, so the lexer must hand out its own attribute object and not an
    // equal copy.
    QCOMPARE(lexer.defaultAttribute(AttributeCategory::Symbol), &lexer.symbolAttribute());
    QCOMPARE(lexer.defaultAttribute(AttributeCategory::Whitespace), &lexer.spaceAttribute());
    QCOMPARE(lexer.defaultAttribute(AttributeCategory::Other), nullptr);
    QCOMPARE(lexer.tokenAttribute(TokenKind::NonAscii), &lexer.identifierAttribute());
    QCOMPARE(lexer.tokenAttribute(TokenKind::LineEnd), nullptr);
}

// A document made of pieces, each with the attribute it must be shown in; the
// editor's style at every byte must carry that attribute and its colour.
void TestSorvaneLexer::editorShowsExpectedColours() {
    // The string opened before CR LF goes on in the next line, and the block comment crosses an
    // empty line before it closes. Both work only if the range state is carried from line to line;
    // the breaks themselves show as Space.
    const std::vector<std::pair<QByteArray, QString>> pieces = {
        {"(", "Symbol"},         {"defun", "Reserved word"},
        {" ", "Space"},          {"f", "Identifier"},
        {" ", "Space"},          {"(", "Symbol"},
        {"x", "Identifier"},     {")", "Symbol"},
        {" ", "Space"},          {"#\\(", "String"},
        {" ", "Space"},          {"\"a )", "String"},
        {"\r\n", "Space"},       {"b\"", "String"},
        {" ", "Space"},          {"#|", "Comment"},
        {"\n", "Space"},         {"\n", "Space"},
        {"(|#", "Comment"},      {" ", "Space"},
        {"#", "Invalid symbol"}, {"z", "Identifier"},
        {"(", "Symbol"},         {"+", "Invalid symbol"},
        {")", "Symbol"},         {" ", "Space"},
        {"#'", "Macro"},         {"car", "Reserved word"},
        {" ", "Space"},          {":key", "Parameter"},
        {" ", "Space"},          {"1.5e-3", "Number"},
        {" ", "Space"},          {"\xC3\xA9", "Identifier"},
        {" ", "Space"},          {"; (c)", "Comment"},
        {"\n", "Space"},         {"DEFUN", "Reserved word"},
    };
    Editor t;
    QByteArray text;
    for (const auto& piece : pieces) {
        text += piece.first;
    }
    t.setBytes(text);
    styleToEnd(t.editor);
    const QByteArray styles = stylesOf(t.editor);
    int pos = 0;
    for (const auto& [bytes, name] : pieces) {
        // pos runs on across pieces while i restarts: "(" is byte 0, "defun" bytes 1 to 5, the
        // blank byte 6.
        for (int i = 0; i < bytes.size(); ++i, ++pos) {
            const int style = static_cast<unsigned char>(styles[pos]);
            QVERIFY2(t.lexer->description(style) == name,
                     qPrintable(QStringLiteral("byte %1 of \"%2\": %3")
                                    .arg(pos)
                                    .arg(QString::fromUtf8(bytes), t.lexer->description(style))));
        }
    }
    // The editor shows the attributes' looks.
    const auto fore = [&](int style) {
        // Scintilla packs colours with red in the lowest byte. 0x123456 comes back as 0x563412,
        // from which the shifts take 0x12, 0x34 and 0x56 again.
        const long bgr = send(t.editor, QsciScintillaBase::SCI_STYLEGETFORE, unsigned(style));
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    };
    // QScintilla passes the font weight negated.
    const auto bold = [&](int style) {
        return std::abs(send(t.editor, QsciScintillaBase::SCI_STYLEGETWEIGHT, unsigned(style))) >
               400;
    };
    QCOMPARE(fore(int(TokenKind::Comment)), QColor(0x008000));
    QVERIFY(send(t.editor, QsciScintillaBase::SCI_STYLEGETITALIC, unsigned(TokenKind::Comment)));
    QCOMPARE(fore(int(TokenKind::Key)), QColor(0x0000FF));
    QVERIFY(bold(int(TokenKind::Key)) && bold(int(TokenKind::Symbol)) &&
            bold(int(TokenKind::Number)));
    // The counter-check: without it, a bold() that is true for each style would pass.
    QVERIFY(!bold(int(TokenKind::Identifier)));
    QCOMPARE(fore(int(TokenKind::String)), QColor(0x808000));

    // Changing an attribute reaches the editor.
    t.lexer->symbolAttribute().setForeground(QColor(0x123456));
    QCOMPARE(fore(int(TokenKind::Symbol)), QColor(0x123456));
}

// Random edits styled line by line from the stored line states must leave the
// same styles as styling the final text from scratch.
void TestSorvaneLexer::incrementalStylingMatchesFullStyling() {
    static const char* const snippets[] = {"#|",      "|#",   "\"", "\n",  "\r\n",
                                           "(a b)",   ";c",   " ",  "#\\", "x",
                                           "\"s\"\n", "\n\n", ":k", "1+",  "é"};
    // The seed is fixed and the standard defines this generator's sequence, so a failure repeats
    // on the next run.
    std::mt19937 rng(7);
    Editor t;
    t.setBytes("(defun f (x)\n  \"doc\"\n  x)\n#| a\n\nb |# c\n;; end\n");
    styleToEnd(t.editor);
    for (int step = 0; step < 300; ++step) {
        const long length = send(t.editor, QsciScintillaBase::SCI_GETLENGTH);
        // The remainder is taken of length + 1, so pos may equal length and text can be added at
        // the very end; an empty document gives 0.
        const auto pos = static_cast<unsigned long>(rng() % (length + 1));
        if (rng() % 3 == 0 && length > 0) {
            // One to four bytes, cut to what is left: at pos 9 of 10 a wish for 4 becomes 1, and
            // at the end it becomes 0. Deletion goes by bytes, so it may split a CR LF pair or the
            // two bytes of "é".
            const long count = std::min<long>(long(rng() % 4) + 1, length - long(pos));
            send(t.editor, QsciScintillaBase::SCI_DELETERANGE, pos, count);
        } else {
            const char* snippet = snippets[rng() % std::size(snippets)];
            send(t.editor, QsciScintillaBase::SCI_INSERTTEXT, pos, reinterpret_cast<long>(snippet));
        }
        // Style only a part now and then, as a view showing the top would.
        if (step % 5 == 0) {
            styleToEnd(t.editor);
        }
    }
    styleToEnd(t.editor);

    // This editor has no history, so its line states come from one pass over the final bytes. A
    // stale state in the edited one shows up as a difference.
    Editor fresh;
    fresh.setBytes(bytes(t.editor));
    styleToEnd(fresh.editor);
    QCOMPARE(stylesOf(t.editor), stylesOf(fresh.editor));
}

void TestSorvaneLexer::attributeLookup_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("name");

    QTest::newRow("open paren") << 1 << 1 << "Symbol";
    QTest::newRow("paren in string") << 8 << 1 << "String";
    QTest::newRow("closing paren") << 12 << 1 << "Symbol";
    QTest::newRow("paren in line comment") << 3 << 2 << "Comment";
    QTest::newRow("paren in block comment") << 4 << 3 << "Comment";
    QTest::newRow("comment's last line") << 1 << 4 << "Comment";
    QTest::newRow("after the comment") << 6 << 4 << "Symbol";
    QTest::newRow("char literal paren") << 3 << 5 << "String";
    QTest::newRow("inside a UTF-8 sequence") << 3 << 6 << "Identifier";
    QTest::newRow("empty line") << 1 << 7 << "(none)";
    QTest::newRow("column 0") << 0 << 1 << "(none)";
    QTest::newRow("past the line's end") << 13 << 1 << "(none)";
    QTest::newRow("on the line break") << 5 << 2 << "(none)";
    QTest::newRow("line 0") << 1 << 0 << "(none)";
    QTest::newRow("past the last line") << 1 << 9 << "(none)";
    QTest::newRow("after a NUL") << 3 << 8 << "(none)";
    QTest::newRow("before a NUL") << 1 << 8 << "Identifier";
}

void TestSorvaneLexer::attributeLookup() {
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(QString, name);
    Editor t;
    // Nothing is styled beforehand: the lookup must bring the stored start
    // states up to date itself.
    static const char text[] = "(list \")\" x)\r\n;(c)\r\n#| (\n) |# (a)\n#\\(\nx\xC3\xA9\n\na\0b";
    // sizeof counts the literal's own terminator, which is taken off; strlen would stop at the NUL
    // inside the last line.
    t.setBytes(QByteArray(text, sizeof text - 1));
    QCOMPARE(t.attributeAt(column, line), name);
}

void TestSorvaneLexer::lookupWithoutHighlighterFails() {
    QsciScintilla editor;
    editor.setText(QStringLiteral("(a)"));
    // There is a parenthesis at this position, so the null result must come from the missing lexer
    // and not from a bad position.
    QCOMPARE(SorvaneLexer::attributeAt(editor, 1, 1), nullptr);
}

// The tests create widgets, so this main sets up an application object first. The .moc include
// below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSorvaneLexer)
#include "tst_SorvaneLexer.moc"
