/*
 * Colours Sorvane source in a QScintilla editor by running a line scanner over the text and
 * sending one style byte for each text byte. Styling starts in styleText(), which widens the
 * request to whole lines and hands it to StyleLines(). That loop takes the range state stored with
 * its first line, scans line by line and stores the resulting state with the line after.
 * GetHighlighterAttriAt() rescans a single line from its stored state to find the attribute at a
 * position, styling the lines above first if they are behind. Both share one scanner, so each sets
 * its range before use. Changes to attributes go through a callback that pushes the resolved
 * colours and font into the editor's styles.
 */
#include "SynHighlighterSorvane.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The token kinds 0 to 10 without LineEnd; NonAscii has no attribute of its own and borrows
// Identifier's.
constexpr std::size_t AttributeCount = 10;
// Styles are TokenKind values; LineEnd (5) has no attribute and no style.
constexpr int LineEndStyle = static_cast<int>(TokenKind::LineEnd);
constexpr int SpaceStyle = static_cast<int>(TokenKind::Space);

// Attributes are stored without a gap, so the ones from LineEnd's value on shift up by one: index
// 4 is style 4, index 5 is style 6, index 9 is style 10.
int StyleOfAttribute(std::size_t index) {
    const int i = static_cast<int>(index);
    return i < LineEndStyle ? i : i + 1;
}

// The attribute index painted by a style, or -1.
int AttributeOfStyle(int style) {
    // NonAscii, 11, lies above Symbol and gives -1 too; callers with a token kind go through
    // StyleOfKind() first.
    if (style < 0 || style > static_cast<int>(TokenKind::Symbol) || style == LineEndStyle) {
        return -1;
    }
    return style < LineEndStyle ? style : style - 1;
}

// The result is a style that has an attribute, for whichever kind goes in. TokenAttribute() relies
// on this when it uses the index without testing for -1.
int StyleOfKind(TokenKind kind) {
    switch (kind) {
    case TokenKind::NonAscii:
        return static_cast<int>(TokenKind::Identifier);
    case TokenKind::LineEnd:
        return SpaceStyle;
    default:
        return static_cast<int>(kind);
    }
}

long Send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// Scintilla closes the gap in its buffer if the range spans it, so the bytes are contiguous. The
// pointer is good only until the text is next modified.
const char* RangePointer(QsciScintilla& editor, long start, long length) {
    const long address = Send(editor, QsciScintillaBase::SCI_GETRANGEPOINTER,
                              static_cast<unsigned long>(start), length);
    return reinterpret_cast<const char*>(static_cast<std::intptr_t>(address));
}

struct TLineExtent {
    long start;      // first byte
    long contentEnd; // first byte of the line break, or the text's end
};

TLineExtent LineExtent(QsciScintilla& editor, int line) {
    const auto l = static_cast<unsigned long>(line);
    return {Send(editor, QsciScintillaBase::SCI_POSITIONFROMLINE, l),
            Send(editor, QsciScintillaBase::SCI_GETLINEENDPOSITION, l)};
}

// Line 0 starts in NormalRange; line n starts in the state stored with it.
void RestoreStartState(QsciScintilla& editor, int line, TSorvaneScanner& scanner) {
    scanner.SetRange(line == 0 ? 0
                               : static_cast<int>(Send(editor, QsciScintillaBase::SCI_GETLINESTATE,
                                                       static_cast<unsigned long>(line))));
}

const char DefaultFilterText[] = "Sorvane files (*.lsp)|*.lsp";

} // namespace

void TSynHighlighterAttributes::SetForeground(const QColor& color) {
    foreground_ = color;
    Changed();
}

void TSynHighlighterAttributes::SetBackground(const QColor& color) {
    background_ = color;
    Changed();
}

void TSynHighlighterAttributes::SetStyle(TFontStyles style) {
    style_ = style;
    Changed();
}

// The callback is empty until the lexer's constructor installs it, so earlier changes are just
// recorded.
void TSynHighlighterAttributes::Changed() const {
    if (onChange_) {
        onChange_();
    }
}

// The order of the attributes is fixed by StyleOfAttribute() and by the indices in
// DefaultAttribute(); a new entry in the middle would shift both.
TSynSorvaneSyn::TSynSorvaneSyn(QObject* parent)
    : QsciLexerCustom(parent),
      attributes_{TSynHighlighterAttributes(QStringLiteral("Comment")),
                  TSynHighlighterAttributes(QStringLiteral("Identifier")),
                  TSynHighlighterAttributes(QStringLiteral("Invalid symbol")),
                  TSynHighlighterAttributes(QStringLiteral("Reserved word")),
                  TSynHighlighterAttributes(QStringLiteral("Macro")),
                  TSynHighlighterAttributes(QStringLiteral("Number")),
                  TSynHighlighterAttributes(QStringLiteral("Parameter")),
                  TSynHighlighterAttributes(QStringLiteral("Space")),
                  TSynHighlighterAttributes(QStringLiteral("String")),
                  TSynHighlighterAttributes(QStringLiteral("Symbol"))},
      defaultFilter_(QString::fromLatin1(DefaultFilterText)) {
    // These defaults are set before the callbacks exist, and the loop below then applies each
    // attribute once.
    CommentAttri().SetStyle({.Italic = true});
    CommentAttri().SetForeground(QColor(0x00, 0x00, 0x80));
    KeyAttri().SetStyle({.Bold = true});
    KeyAttri().SetForeground(QColor(0x00, 0x00, 0xFF));
    for (std::size_t i = 0; i < AttributeCount; ++i) {
        ApplyAttribute(i);
        // The index is captured by value, so each attribute refreshes its own style alone.
        attributes_[i].SetOnChange([this, i] { ApplyAttribute(i); });
    }
}

// Each setter applies its change at once through the callback. Properties not named here keep
// their values: comments stay italic while their colour changes.
void TSynSorvaneSyn::ApplyStoredSettings() {
    CommentAttri().SetForeground(QColor(0x00, 0x80, 0x00));
    InvalidSymbolAttri().SetForeground(QColor(0xFF, 0x00, 0x00));
    MacroAttri().SetForeground(QColor(0x00, 0x80, 0x80));
    NumberAttri().SetStyle({.Bold = true});
    ParameterAttri().SetForeground(QColor(0x00, 0x00, 0x80));
    StringAttri().SetForeground(QColor(0x80, 0x80, 0x00));
    SymbolAttri().SetStyle({.Bold = true});
}

void TSynSorvaneSyn::ApplyAttribute(std::size_t index) {
    const TSynHighlighterAttributes& attribute = attributes_[index];
    const int style = StyleOfAttribute(index);
    // An attribute without a colour of its own follows the lexer's default, which is why a changed
    // default has to be applied again to all attributes.
    setColor(attribute.Foreground().value_or(defaultColor()), style);
    setPaper(attribute.Background().value_or(defaultPaper()), style);
    // Starting from the default font each time lets bold and italic be switched off as well as on.
    QFont font = defaultFont();
    font.setBold(attribute.Style().Bold);
    font.setItalic(attribute.Style().Italic);
    setFont(font, style);
}

void TSynSorvaneSyn::AttachTo(QsciScintilla& editor) {
    editor.setLexer(this);
}

void TSynSorvaneSyn::SetEditorFont(const QFont& font) {
    setDefaultFont(font);
    for (std::size_t i = 0; i < AttributeCount; ++i) {
        ApplyAttribute(i);
    }
}

void TSynSorvaneSyn::SetEditorColors(const QColor& text, const QColor& paper) {
    setDefaultColor(text);
    setDefaultPaper(paper);
    for (std::size_t i = 0; i < AttributeCount; ++i) {
        ApplyAttribute(i);
    }
}

const TSynHighlighterAttributes* TSynSorvaneSyn::TokenAttribute(TokenKind kind) const {
    // Tested first because StyleOfKind() would turn LineEnd into Space and yield an attribute.
    if (kind == TokenKind::LineEnd) {
        return nullptr;
    }
    return &attributes_[static_cast<std::size_t>(AttributeOfStyle(StyleOfKind(kind)))];
}

const TSynHighlighterAttributes*
TSynSorvaneSyn::DefaultAttribute(TAttributeCategory category) const {
    // These are attribute indices, not styles: String is at 8 although its style is 9.
    switch (category) {
    case TAttributeCategory::Comment:
        return &attributes_[0];
    case TAttributeCategory::Identifier:
        return &attributes_[1];
    case TAttributeCategory::Keyword:
        return &attributes_[3];
    case TAttributeCategory::String:
        return &attributes_[8];
    case TAttributeCategory::Whitespace:
        return &attributes_[7];
    case TAttributeCategory::Symbol:
        return &attributes_[9];
    case TAttributeCategory::Other:
        break;
    }
    return nullptr;
}

const char* TSynSorvaneSyn::WordChars() {
    static const std::string chars = [] {
        static const char wordBreaks[] = "!\"'()*+,-./:;=?[\\]^{|}";
        std::string result;
        // Starts at 1 because a NUL would end the returned C string early. The static string keeps
        // the returned pointer valid after the call.
        for (int b = 1; b < 256; ++b) {
            if (IdentifierChars[static_cast<std::size_t>(b)] &&
                std::strchr(wordBreaks, b) == nullptr) {
                result += static_cast<char>(b);
            }
        }
        return result;
    }();
    return chars.c_str();
}

QString TSynSorvaneSyn::SampleSource() {
    return QStringLiteral("Sample source for: \r\nSorvane Syntax Parser/Highlighter");
}

bool TSynSorvaneSyn::IsFilterStored() const {
    return defaultFilter_ != QLatin1String(DefaultFilterText);
}

QString TSynSorvaneSyn::description(int style) const {
    // A style without an attribute, such as 5 or 11, gets an empty description, which QScintilla
    // takes as a style not in use.
    const int index = AttributeOfStyle(style);
    return index < 0 ? QString() : attributes_[static_cast<std::size_t>(index)].Name();
}

int TSynSorvaneSyn::braceStyle() const {
    return static_cast<int>(TokenKind::Symbol);
}

void TSynSorvaneSyn::setEditor(QsciScintilla* editor) {
    QsciLexerCustom::setEditor(editor);
    if (editor != nullptr) {
        // Styles and line states left by an earlier lexer mean nothing here.
        Send(*editor, QsciScintillaBase::SCI_STARTSTYLING, 0);
    }
}

void TSynSorvaneSyn::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (ed == nullptr) {
        return;
    }
    // The scanner can only start at a line start, where a range state is stored, so styling begins
    // there even if the request starts mid-line.
    const auto firstLine = static_cast<int>(
        Send(*ed, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    StyleLines(*ed, firstLine, end);
}

void TSynSorvaneSyn::StyleLines(QsciScintilla& ed, int firstLine, long end) {
    const int lineCount = ed.lines();
    const long textLength = Send(ed, QsciScintillaBase::SCI_GETLENGTH);
    const long from =
        Send(ed, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    const int lastLine = end > from
                             ? static_cast<int>(Send(ed, QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                     static_cast<unsigned long>(end - 1)))
                             : firstLine;
    const long to = lastLine + 1 < lineCount ? Send(ed, QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                    static_cast<unsigned long>(lastLine + 1))
                                             : textLength;
    // A view of the bytes without copying them; styling does not move them.
    const auto size = static_cast<std::size_t>(to - from);
    const std::string_view text(RangePointer(ed, from, to - from), size);

    startStyling(static_cast<int>(from));
    std::size_t filled = 0;
    // Scintilla moves its styling position on by the bytes sent, so successive flushes continue
    // where the last one stopped.
    const auto flush = [&] {
        Send(ed, QsciScintillaBase::SCI_SETSTYLINGEX, filled,
             reinterpret_cast<long>(styleBuffer_.data()));
        filled = 0;
    };
    // Splits a run across buffer fills. With 10 of 16 bytes filled, a run of 25 writes 6, flushes,
    // writes 16, flushes and leaves 3 waiting. The buffer must not have size zero, or the loop
    // would not end.
    const auto paint = [&](int style, std::size_t length) {
        while (length > 0) {
            const std::size_t part = std::min(length, styleBuffer_.size() - filled);
            std::memset(styleBuffer_.data() + filled, style, part);
            filled += part;
            length -= part;
            if (filled == styleBuffer_.size()) {
                flush();
            }
        }
    };

    RestoreStartState(ed, firstLine, scanner_);
    std::size_t lineStart = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        // Scintilla ends a line at LF, CR or CR LF.
        std::size_t contentEnd = lineStart;
        while (contentEnd < size && text[contentEnd] != '\n' && text[contentEnd] != '\r') {
            ++contentEnd;
        }
        std::size_t next = contentEnd;
        // Takes CR LF as one break: in "ab\r\ncd" the content ends at 2 and the next line starts
        // at 4. The split must match Scintilla's, since line numbers are counted along with it.
        if (next < size && text[next] == '\r') {
            ++next;
        }
        if (next < size && text[next] == '\n') {
            ++next;
        }
        scanner_.SetLine(text.substr(lineStart, contentEnd - lineStart));
        // Token lengths must add up to the final token position, because the rest of the line is
        // measured from there. For "ab", a NUL, "cd" and CR LF, scanning stops at 2 and the
        // remaining 5 of 7 bytes are painted as space.
        while (!scanner_.GetEol()) {
            paint(StyleOfKind(scanner_.GetTokenKind()), scanner_.GetTokenLength());
            scanner_.Next();
        }
        // The line break, and whatever follows a NUL byte, belong to no token.
        paint(SpaceStyle, next - lineStart - scanner_.GetTokenPos());
        // The range at the line end is the start state of the next line; the last line has none to
        // store it with.
        if (line + 1 < lineCount) {
            Send(ed, QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line + 1),
                 static_cast<long>(scanner_.GetRange()));
        }
        lineStart = next;
    }
    if (filled > 0) {
        flush();
    }
}

// Line and column count from 1, and columns count bytes. The result is null for another lexer, a
// position outside the text or one in a line break; otherwise it points into the lexer's own
// attributes.
const TSynHighlighterAttributes* TSynSorvaneSyn::GetHighlighterAttriAt(QsciScintilla& editor,
                                                                       int column, int line) {
    auto* self = qobject_cast<TSynSorvaneSyn*>(editor.lexer());
    if (self == nullptr || line < 1 || line > editor.lines() || column < 1) {
        return nullptr;
    }
    const int index = line - 1;
    const TLineExtent extent = LineExtent(editor, index);
    const long length = extent.contentEnd - extent.start;
    if (column > length) {
        return nullptr;
    }
    // The stored start state is current only once every line above is styled.
    const long endStyled = Send(editor, QsciScintillaBase::SCI_GETENDSTYLED);
    if (index > 0 && endStyled < extent.start) {
        const auto styledLine =
            static_cast<int>(Send(editor, QsciScintillaBase::SCI_LINEFROMPOSITION,
                                  static_cast<unsigned long>(endStyled)));
        // The exclusive end makes the line above the last one styled, and finishing it stores the
        // state this line starts in.
        self->StyleLines(editor, styledLine, extent.start);
    }
    TSorvaneScanner& scanner = self->scanner_;
    // Must come after StyleLines(), which runs the same scanner and leaves it in another range.
    RestoreStartState(editor, index, scanner);
    scanner.SetLine(std::string_view(RangePointer(editor, extent.start, length),
                                     static_cast<std::size_t>(length)));
    const auto offset = static_cast<std::size_t>(column - 1);
    while (!scanner.GetEol()) {
        // Tokens come in order, so the first one ending beyond the offset holds it. For "ab cd",
        // column 4 is offset 3: the ends 2 and 3 do not pass it, 5 does.
        if (offset < scanner.GetTokenPos() + scanner.GetTokenLength()) {
            return self->TokenAttribute(scanner.GetTokenKind());
        }
        scanner.Next();
    }
    // Reached when the column lies beyond the point where scanning stopped, as after a NUL byte.
    return nullptr;
}
