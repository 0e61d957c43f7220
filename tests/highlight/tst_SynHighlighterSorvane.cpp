/*
 * Checks TSynSorvaneSyn as an editor uses it: its attributes and settings, the styles it leaves in
 * a QsciScintilla document, and the lookup of an attribute by position. TEditor pairs a widget
 * with an attached lexer, and the helpers above it talk to Scintilla by message. A styling test
 * sets the bytes, calls StyleToEnd and then reads one style number for each byte, which is a
 * TokenKind value. The lookup tests skip the styling step on purpose.
 */
#include "SynHighlighterSorvane.h"

#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <random>

namespace {

long Send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// Styles whatever is not styled yet, the way painting would, without
// restyling from the top.
void StyleToEnd(QsciScintilla& editor) {
    // An edit moves this mark back to the changed region. Colouring from the mark to -1, the
    // document's end, therefore relies on the line states stored before it, which is what the
    // random edit test wants to exercise.
    const long endStyled = Send(editor, QsciScintillaBase::SCI_GETENDSTYLED);
    Send(editor, QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(endStyled), -1);
}

// The document's length is in bytes, and so is the result: offset n here belongs to offset n of
// the text, even inside a UTF-8 character.
QByteArray Styles(QsciScintilla& editor) {
    QByteArray styles;
    const long length = Send(editor, QsciScintillaBase::SCI_GETLENGTH);
    for (long pos = 0; pos < length; ++pos) {
        styles +=
            char(Send(editor, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    }
    return styles;
}

QByteArray Bytes(QsciScintilla& editor) {
    // Sized for the text alone. The message below counts a closing NUL too and writes it over the
    // terminator that QByteArray reserves after its data.
    QByteArray bytes(int(Send(editor, QsciScintillaBase::SCI_GETLENGTH)), '\0');
    Send(editor, QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(bytes.size() + 1),
         reinterpret_cast<long>(bytes.data()));
    return bytes;
}

// The lexer is created with the address of the editor, so the editor has to stay declared before
// it.
struct TEditor {
    QsciScintilla editor;
    TSynSorvaneSyn* lexer = new TSynSorvaneSyn(&editor);
    TEditor() {
        // Without this the lexer would keep its constructed look, in which numbers and symbols are
        // not bold and strings have no colour, and the checks on the editor's styles would fail.
        lexer->ApplyStoredSettings();
        lexer->AttachTo(editor);
    }
    // Clears the document first, so it can be called on a used editor. The length is passed along,
    // which lets a NUL byte through.
    void SetBytes(const QByteArray& bytes) {
        Send(editor, QsciScintillaBase::SCI_CLEARALL);
        Send(editor, QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
             reinterpret_cast<long>(bytes.constData()));
    }
    QString AttributeAt(int column, int line) {
        const TSynHighlighterAttributes* attribute =
            TSynSorvaneSyn::GetHighlighterAttriAt(editor, column, line);
        // Null stands for "no attribute here" and is given a printable name, so a failing row
        // shows readable text.
        return attribute ? attribute->Name() : QStringLiteral("(none)");
    }
};

} // namespace

// Qt Test runs the private slots as tests in the order declared. attributeLookup_data is not a
// test itself: it supplies the rows, and attributeLookup runs once for each.
class TestSynHighlighterSorvane : public QObject {
    Q_OBJECT

private slots:
    void attributesAndSettings();
    void editorShowsExpectedColours();
    void incrementalStylingMatchesFullStyling();
    void attributeLookup_data();
    void attributeLookup();
    void lookupWithoutHighlighterFails();
};

void TestSynHighlighterSorvane::attributesAndSettings() {
    TSynSorvaneSyn lexer;
    const QStringList names = {"Comment", "Identifier", "Invalid symbol", "Reserved word",
                               "Macro",   "Number",     "Parameter",      "Space",
                               "String",  "Symbol"};
    // Names are gathered in the order Attributes() returns them, and that order is part of the
    // comparison.
    QStringList created;
    for (const auto& attribute : lexer.Attributes()) {
        created << attribute.Name();
    }
    QCOMPARE(created, names);

    // As constructed: only Comment and Reserved word have a look of their own.
    QCOMPARE(lexer.CommentAttri().Foreground(), QColor(0x000080));
    QCOMPARE(lexer.CommentAttri().Style(), TFontStyles{.Italic = true});
    QCOMPARE(lexer.KeyAttri().Foreground(), QColor(0x0000FF));
    QCOMPARE(lexer.KeyAttri().Style(), TFontStyles{.Bold = true});
    // An attribute with no look of its own has an empty foreground and a default style, not a
    // stated black.
    QVERIFY(!lexer.NumberAttri().Foreground() && lexer.NumberAttri().Style() == TFontStyles{});

    lexer.ApplyStoredSettings();
    struct TLook {
        const TSynHighlighterAttributes& attribute;
        std::optional<QColor> foreground;
        TFontStyles style;
    };
    // Each entry refers to the lexer's own attribute, so the loop sees the state after
    // ApplyStoredSettings. Identifier and Space still have neither colour nor style.
    const TLook looks[] = {
        {lexer.CommentAttri(), QColor(0x008000), {.Italic = true}},
        {lexer.IdentifierAttri(), std::nullopt, {}},
        {lexer.InvalidSymbolAttri(), QColor(0xFF0000), {}},
        {lexer.KeyAttri(), QColor(0x0000FF), {.Bold = true}},
        {lexer.MacroAttri(), QColor(0x008080), {}},
        {lexer.NumberAttri(), std::nullopt, {.Bold = true}},
        {lexer.ParameterAttri(), QColor(0x000080), {}},
        {lexer.SpaceAttri(), std::nullopt, {}},
        {lexer.StringAttri(), QColor(0x808000), {}},
        {lexer.SymbolAttri(), std::nullopt, {.Bold = true}},
    };
    for (const TLook& look : looks) {
        QCOMPARE(look.attribute.Foreground(), look.foreground);
        QCOMPARE(look.attribute.Style(), look.style);
        QVERIFY(!look.attribute.Background());
    }

    QCOMPARE(QString::fromLatin1(lexer.language()), QStringLiteral("Sorvane"));
    QCOMPARE(TSynSorvaneSyn::SampleSource(),
             QStringLiteral("Sample source for: \r\nSorvane Syntax Parser/Highlighter"));
    QCOMPARE(lexer.DefaultFilter(), QStringLiteral("Sorvane files (*.lsp)|*.lsp"));
    // Applying the settings does not mark the filter as stored; giving it another text does.
    QVERIFY(!lexer.IsFilterStored());
    lexer.SetDefaultFilter(QStringLiteral("Lisp (*.lisp)|*.lisp"));
    QVERIFY(lexer.IsFilterStored());
    QCOMPARE(QByteArray(lexer.wordCharacters()),
             QByteArray("#$%&0123456789<>@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~"));
    // Pointers are compared, so the same object must come back. A category without a counterpart,
    // like Other, gives null.
    QCOMPARE(lexer.DefaultAttribute(TAttributeCategory::Symbol), &lexer.SymbolAttri());
    QCOMPARE(lexer.DefaultAttribute(TAttributeCategory::Whitespace), &lexer.SpaceAttri());
    QCOMPARE(lexer.DefaultAttribute(TAttributeCategory::Other), nullptr);
    // Non-ASCII text has a token kind of its own but borrows the identifier look, which is why "é"
    // is expected as Identifier further down. A line end has no attribute.
    QCOMPARE(lexer.TokenAttribute(TokenKind::NonAscii), &lexer.IdentifierAttri());
    QCOMPARE(lexer.TokenAttribute(TokenKind::LineEnd), nullptr);
}

// A document made of pieces, each with the attribute it must be shown in; the
// editor's style at every byte must carry that attribute and its colour.
void TestSynHighlighterSorvane::editorShowsExpectedColours() {
    // Several pieces depend on their neighbours: "#" is invalid because z follows, and "+" because
    // a parenthesis does. The comment piece after two line breaks is recognised only through the
    // state carried over the empty line.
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
    TEditor t;
    // The document is the pieces joined without separators, so walking them again in the same
    // order visits its bytes one by one.
    QByteArray text;
    for (const auto& piece : pieces) {
        text += piece.first;
    }
    t.SetBytes(text);
    StyleToEnd(t.editor);
    const QByteArray styles = Styles(t.editor);
    int pos = 0;
    for (const auto& [bytes, name] : pieces) {
        for (int i = 0; i < bytes.size(); ++i, ++pos) {
            const int style = styles[pos];
            QVERIFY2(t.lexer->description(style) == name,
                     qPrintable(QStringLiteral("byte %1 of \"%2\": %3")
                                    .arg(pos)
                                    .arg(QString::fromUtf8(bytes), t.lexer->description(style))));
        }
    }
    // The editor shows the attributes' looks.
    const auto fore = [&](int style) {
        // The value holds blue, green and red from the high byte down, the reverse of QColor's hex
        // form: 0x008080 reads the same both ways, but 0x0000FF comes back as 0xFF0000.
        const long bgr = Send(t.editor, QsciScintillaBase::SCI_STYLEGETFORE, unsigned(style));
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    };
    // QScintilla passes the font weight negated.
    const auto bold = [&](int style) {
        // 400 is the normal weight. A bold style read back as -700 becomes 700 and passes; -400
        // becomes 400 and does not.
        return std::abs(Send(t.editor, QsciScintillaBase::SCI_STYLEGETWEIGHT, unsigned(style))) >
               400;
    };
    QCOMPARE(fore(int(TokenKind::Comment)), QColor(0x008000));
    QVERIFY(Send(t.editor, QsciScintillaBase::SCI_STYLEGETITALIC, unsigned(TokenKind::Comment)));
    QCOMPARE(fore(int(TokenKind::Key)), QColor(0x0000FF));
    QVERIFY(bold(int(TokenKind::Key)) && bold(int(TokenKind::Symbol)) &&
            bold(int(TokenKind::Number)));
    QVERIFY(!bold(int(TokenKind::Identifier)));
    QCOMPARE(fore(int(TokenKind::String)), QColor(0x808000));

    // Changing an attribute reaches the editor.
    t.lexer->SymbolAttri().SetForeground(QColor(0x123456));
    QCOMPARE(fore(int(TokenKind::Symbol)), QColor(0x123456));
}

// Random edits styled line by line from the stored line states must leave the
// same styles as styling the final text from scratch.
void TestSynHighlighterSorvane::incrementalStylingMatchesFullStyling() {
    // Most snippets open or close a comment or string, or add a line break, so one insertion can
    // change the meaning of many lines below it.
    static const char* const snippets[] = {"#|",      "|#",   "\"", "\n",  "\r\n",
                                           "(a b)",   ";c",   " ",  "#\\", "x",
                                           "\"s\"\n", "\n\n", ":k", "1+",  "é"};
    // A fixed seed gives the same 300 edits in each run.
    std::mt19937 rng(7);
    TEditor t;
    t.SetBytes("(defun f (x)\n  \"doc\"\n  x)\n#| a\n\nb |# c\n;; end\n");
    StyleToEnd(t.editor);
    for (int step = 0; step < 300; ++step) {
        const long length = Send(t.editor, QsciScintillaBase::SCI_GETLENGTH);
        // Adding 1 keeps the divisor above zero for an empty document and allows the position
        // after the last byte.
        const auto pos = static_cast<unsigned long>(rng() % (length + 1));
        // About one step in three deletes. An empty document takes the other branch, so the text
        // can grow again.
        if (rng() % 3 == 0 && length > 0) {
            // The count is limited to the bytes after pos: with length 20 and pos 18, four becomes
            // two.
            const long count = std::min<long>(long(rng() % 4) + 1, length - long(pos));
            Send(t.editor, QsciScintillaBase::SCI_DELETERANGE, pos, count);
        } else {
            const char* snippet = snippets[rng() % std::size(snippets)];
            Send(t.editor, QsciScintillaBase::SCI_INSERTTEXT, pos, reinterpret_cast<long>(snippet));
        }
        // Style only a part now and then, as a view showing the top would.
        if (step % 5 == 0) {
            StyleToEnd(t.editor);
        }
    }
    // The last styling in the loop is at step 295, so this one has to cover the edits of steps 296
    // to 299.
    StyleToEnd(t.editor);

    TEditor fresh;
    // Copied as raw bytes, so that UTF-8 characters or line ends broken up by the edits are the
    // same in both editors.
    fresh.SetBytes(Bytes(t.editor));
    StyleToEnd(fresh.editor);
    QCOMPARE(Styles(t.editor), Styles(fresh.editor));
}

void TestSynHighlighterSorvane::attributeLookup_data() {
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
    // Tokens end at a NUL, so the b behind it has no attribute although it lies within the line.
    QTest::newRow("after a NUL") << 3 << 8 << "(none)";
    QTest::newRow("before a NUL") << 1 << 8 << "Identifier";
}

void TestSynHighlighterSorvane::attributeLookup() {
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(QString, name);
    TEditor t;
    // Nothing is styled beforehand: the lookup must bring the stored start
    // states up to date itself.
    static const char text[] = "(list \")\" x)\r\n;(c)\r\n#| (\n) |# (a)\n#\\(\nx\xC3\xA9\n\na\0b";
    // The size comes from the array, less its terminator, because the text itself contains a NUL.
    t.SetBytes(QByteArray(text, sizeof text - 1));
    QCOMPARE(t.AttributeAt(column, line), name);
}

void TestSynHighlighterSorvane::lookupWithoutHighlighterFails() {
    QsciScintilla editor;
    editor.setText(QStringLiteral("(a)"));
    QCOMPARE(TSynSorvaneSyn::GetHighlighterAttriAt(editor, 1, 1), nullptr);
}

// Provides the application object that the QsciScintilla widgets need before they can be created.
QTEST_MAIN(TestSynHighlighterSorvane)
#include "tst_SynHighlighterSorvane.moc"
