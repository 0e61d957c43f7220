/*
 * Colours source text in a QScintilla editor and tells which attribute covers a given byte of it.
 * Two paths share one scanner: styleText() hands whole lines to styleLines(), which turns tokens
 * into style bytes and saves the range state for the next line, while attributeAt() rescans a
 * single line from that saved state. The ten attributes hold the looks, and applyAttribute()
 * copies them into the lexer's styles on top of the default font and colours. Both paths overwrite
 * the scanner's state and position, so each restores the start state before it sets a line.
 */
#include "SorvaneLexer.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace sorvide::highlight {

namespace {

// Must equal the size of attributes_, which the header spells out as 10.
constexpr std::size_t kAttributeCount = 10;
// Styles are TokenKind values; LineEnd (5) has no attribute and no style.
constexpr int kLineEndStyle = static_cast<int>(TokenKind::LineEnd);
constexpr int kSpaceStyle = static_cast<int>(TokenKind::Space);

// Skips the gap at LineEnd: index 4 stays style 4, index 5 becomes style 6 and index 9 becomes
// style 10.
int styleOfAttribute(std::size_t index) {
    const int i = static_cast<int>(index);
    return i < kLineEndStyle ? i : i + 1;
}

// The attribute index painted by a style, or -1.
int attributeOfStyle(int style) {
    // Callers must test for -1 before indexing: 5 and anything past Symbol have no attribute,
    // while 6 maps back to 5.
    if (style < 0 || style > static_cast<int>(TokenKind::Symbol) || style == kLineEndStyle) {
        return -1;
    }
    return style < kLineEndStyle ? style : style - 1;
}

// Apart from the two cases named here, a kind's numeric value is its style, so renumbering
// TokenKind also means reordering attributes_.
int styleOfKind(TokenKind kind) {
    switch (kind) {
    case TokenKind::NonAscii:
        return static_cast<int>(TokenKind::Identifier);
    case TokenKind::LineEnd:
        return kSpaceStyle;
    default:
        return static_cast<int>(kind);
    }
}

long send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// Scintilla makes the range contiguous before it returns the address, so the pointer holds only
// until the text changes and covers no more than `length` bytes.
const char* rangePointer(QsciScintilla& editor, long start, long length) {
    const long address = send(editor, QsciScintillaBase::SCI_GETRANGEPOINTER,
                              static_cast<unsigned long>(start), length);
    return reinterpret_cast<const char*>(static_cast<std::intptr_t>(address));
}

struct LineExtent {
    long start;      // first byte
    long contentEnd; // first byte of the line break, or the text's end
};

LineExtent lineExtent(QsciScintilla& editor, int line) {
    const auto l = static_cast<unsigned long>(line);
    return {send(editor, QsciScintillaBase::SCI_POSITIONFROMLINE, l),
            send(editor, QsciScintillaBase::SCI_GETLINEENDPOSITION, l)};
}

// Line 0 starts in NormalRange; line n starts in the state stored with it.
void restoreStartState(QsciScintilla& editor, int line, SorvaneScanner& scanner) {
    scanner.setRange(line == 0 ? 0
                               : static_cast<int>(send(editor, QsciScintillaBase::SCI_GETLINESTATE,
                                                       static_cast<unsigned long>(line))));
}

const char kDefaultFilterText[] = "Sorvane files (*.lsp)|*.lsp";

} // namespace

// The order of this list is a contract: the header's accessors and the style mapping both find an
// attribute by its index.
SorvaneLexer::SorvaneLexer(QObject* parent)
    : QsciLexerCustom(parent), attributes_{HighlighterAttribute(QStringLiteral("Comment")),
                                           HighlighterAttribute(QStringLiteral("Identifier")),
                                           HighlighterAttribute(QStringLiteral("Invalid symbol")),
                                           HighlighterAttribute(QStringLiteral("Reserved word")),
                                           HighlighterAttribute(QStringLiteral("Macro")),
                                           HighlighterAttribute(QStringLiteral("Number")),
                                           HighlighterAttribute(QStringLiteral("Parameter")),
                                           HighlighterAttribute(QStringLiteral("Space")),
                                           HighlighterAttribute(QStringLiteral("String")),
                                           HighlighterAttribute(QStringLiteral("Symbol"))},
      defaultFilter_(QString::fromLatin1(kDefaultFilterText)) {
    commentAttribute().setStyle({.italic = true});
    commentAttribute().setForeground(QColor(0x00, 0x00, 0x80));
    keyAttribute().setStyle({.bold = true});
    keyAttribute().setForeground(QColor(0x00, 0x00, 0xFF));
    // The looks set above have no callback yet, so each attribute is applied once here and then
    // registered for later changes. The callback captures the index by value, since `i` is gone
    // when it runs.
    for (std::size_t i = 0; i < kAttributeCount; ++i) {
        applyAttribute(i);
        attributes_[i].setOnChange([this, i] { applyAttribute(i); });
    }
}

// Nothing here touches the styles directly; the new values reach them through the change callbacks
// registered in the constructor. The reserved word keeps its bold blue, while Comment goes from
// navy to green and stays italic.
void SorvaneLexer::applyStoredSettings() {
    commentAttribute().setForeground(QColor(0x00, 0x80, 0x00));
    invalidSymbolAttribute().setForeground(QColor(0xFF, 0x00, 0x00));
    macroAttribute().setForeground(QColor(0x00, 0x80, 0x80));
    numberAttribute().setStyle({.bold = true});
    parameterAttribute().setForeground(QColor(0x00, 0x00, 0x80));
    stringAttribute().setForeground(QColor(0x80, 0x80, 0x00));
    symbolAttribute().setStyle({.bold = true});
}

// An attribute without a colour of its own falls back to the current default. Bold and italic are
// written even when false, so a bold default font does not make every token bold.
void SorvaneLexer::applyAttribute(std::size_t index) {
    const HighlighterAttribute& attribute = attributes_[index];
    const int style = styleOfAttribute(index);
    setColor(attribute.foreground().value_or(defaultColor()), style);
    setPaper(attribute.background().value_or(defaultPaper()), style);
    QFont font = defaultFont();
    font.setBold(attribute.style().bold);
    font.setItalic(attribute.style().italic);
    setFont(font, style);
}

// QScintilla calls setEditor() from here but does not take ownership, so the lexer must be kept
// alive by its parent or its creator.
void SorvaneLexer::attachTo(QsciScintilla& editor) {
    editor.setLexer(this);
}

// The default has to be set first, because applyAttribute() reads it back when it builds each
// style's font.
void SorvaneLexer::setEditorFont(const QFont& font) {
    setDefaultFont(font);
    for (std::size_t i = 0; i < kAttributeCount; ++i) {
        applyAttribute(i);
    }
}

// Only attributes without their own foreground or background take on the new colours; the others
// are rewritten unchanged.
void SorvaneLexer::setEditorColors(const QColor& text, const QColor& paper) {
    setDefaultColor(text);
    setDefaultPaper(paper);
    for (std::size_t i = 0; i < kAttributeCount; ++i) {
        applyAttribute(i);
    }
}

// LineEnd must be caught first, because styleOfKind() would turn it into Space and yield that
// attribute instead of nullptr.
const HighlighterAttribute* SorvaneLexer::tokenAttribute(TokenKind kind) const {
    if (kind == TokenKind::LineEnd) {
        return nullptr;
    }
    return &attributes_[static_cast<std::size_t>(attributeOfStyle(styleOfKind(kind)))];
}

const HighlighterAttribute* SorvaneLexer::defaultAttribute(AttributeCategory category) const {
    switch (category) {
    case AttributeCategory::Comment:
        return &attributes_[0];
    case AttributeCategory::Identifier:
        return &attributes_[1];
    case AttributeCategory::Keyword:
        return &attributes_[3];
    case AttributeCategory::String:
        return &attributes_[8];
    case AttributeCategory::Whitespace:
        return &attributes_[7];
    case AttributeCategory::Symbol:
        return &attributes_[9];
    case AttributeCategory::Other:
        break;
    }
    return nullptr;
}

const char* SorvaneLexer::wordChars() {
    static const std::string chars = [] {
        static const char wordBreaks[] = "!\"'()*+,-./:;=?[\\]^{|}";
        std::string result;
        // Starts at 1 because a NUL would cut short the C string returned below. The string is
        // static, so the pointer stays valid for later callers.
        for (int b = 1; b < 256; ++b) {
            if (kIdentifierChars[static_cast<std::size_t>(b)] &&
                std::strchr(wordBreaks, b) == nullptr) {
                result += static_cast<char>(b);
            }
        }
        return result;
    }();
    return chars.c_str();
}

QString SorvaneLexer::sampleSource() {
    return QStringLiteral("Sample source for: \r\nSorvane Syntax Parser/Highlighter");
}

// Compares the text itself, so setting the default filter again counts as not stored.
bool SorvaneLexer::isFilterStored() const {
    return defaultFilter_ != QLatin1String(kDefaultFilterText);
}

// An empty text tells QScintilla that the style is not in use, as for style 5.
QString SorvaneLexer::description(int style) const {
    const int index = attributeOfStyle(style);
    return index < 0 ? QString() : attributes_[static_cast<std::size_t>(index)].name();
}

// QScintilla matches only braces painted in this style, so a parenthesis inside a comment or
// string is passed over.
int SorvaneLexer::braceStyle() const {
    return static_cast<int>(TokenKind::Symbol);
}

void SorvaneLexer::setEditor(QsciScintilla* editor) {
    QsciLexerCustom::setEditor(editor);
    if (editor != nullptr) {
        // Styles and line states left by an earlier lexer mean nothing here.
        send(*editor, QsciScintillaBase::SCI_STARTSTYLING, 0);
    }
}

// A request may begin in the middle of a line, but a range state is known only at line starts, so
// styling backs up to the start of that line.
void SorvaneLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (ed == nullptr) {
        return;
    }
    const auto firstLine = static_cast<int>(
        send(*ed, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    styleLines(*ed, firstLine, end);
}

void SorvaneLexer::styleLines(QsciScintilla& ed, int firstLine, long end) {
    const int lineCount = ed.lines();
    const long textLength = send(ed, QsciScintillaBase::SCI_GETLENGTH);
    const long from =
        send(ed, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    const int lastLine = end > from
                             ? static_cast<int>(send(ed, QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                     static_cast<unsigned long>(end - 1)))
                             : firstLine;
    const long to = lastLine + 1 < lineCount ? send(ed, QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                    static_cast<unsigned long>(lastLine) + 1)
                                             : textLength;
    // A view of the bytes without copying them; styling does not move them.
    const auto size = static_cast<std::size_t>(to - from);
    const std::string_view text(rangePointer(ed, from, to - from), size);

    // Scintilla advances from here by the length of each block sent, so the bytes painted below
    // must cover from..to in order and without gaps.
    startStyling(static_cast<int>(from));
    std::size_t filled = 0;
    const auto flush = [&] {
        send(ed, QsciScintillaBase::SCI_SETSTYLINGEX, filled,
             reinterpret_cast<long>(styleBuffer_.data()));
        filled = 0;
    };
    // Splits a run that outgrows the buffer: 70000 bytes into an empty buffer send 65536 and leave
    // 4464 waiting.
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

    // Needed for the first line only; afterwards the scanner itself carries the range over. It
    // must come before setLine(), which starts scanning at once.
    restoreStartState(ed, firstLine, scanner_);
    std::size_t lineStart = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        // Scintilla ends a line at LF, CR or CR LF.
        std::size_t contentEnd = lineStart;
        // This split has to agree with Scintilla's, since `line` is counted alongside it and
        // decides where the state is stored.
        while (contentEnd < size && text[contentEnd] != '\n' && text[contentEnd] != '\r') {
            ++contentEnd;
        }
        std::size_t next = contentEnd;
        if (next < size && text[next] == '\r') {
            ++next;
        }
        if (next < size && text[next] == '\n') {
            ++next;
        }
        // The scanner gets the line without its break. For "(a)" and CR LF the tokens cover 3
        // bytes and the last paint() of the loop adds the other 2.
        scanner_.setLine(text.substr(lineStart, contentEnd - lineStart));
        while (!scanner_.atLineEnd()) {
            paint(styleOfKind(scanner_.tokenKind()), scanner_.tokenLength());
            scanner_.next();
        }
        // The line break, and whatever follows a NUL byte, belong to no token.
        paint(kSpaceStyle, next - lineStart - scanner_.tokenPos());
        // The last line has no successor to hold a state.
        if (line + 1 < lineCount) {
            send(ed, QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line) + 1,
                 static_cast<long>(scanner_.range()));
        }
        lineStart = next;
    }
    if (filled > 0) {
        flush();
    }
}

const HighlighterAttribute* SorvaneLexer::attributeAt(QsciScintilla& editor, int column, int line) {
    auto* self = qobject_cast<SorvaneLexer*>(editor.lexer());
    // The cast also gives null when the editor has no lexer at all.
    if (self == nullptr || line < 1 || line > editor.lines() || column < 1) {
        return nullptr;
    }
    const int index = line - 1;
    const LineExtent extent = lineExtent(editor, index);
    const long length = extent.contentEnd - extent.start;
    if (column > length) {
        return nullptr;
    }
    // The stored start state is current only once every line above is styled.
    const long endStyled = send(editor, QsciScintillaBase::SCI_GETENDSTYLED);
    // Styles from the line where styling stopped, whose start state is still good, up to the byte
    // before this line. That stores this line's state as a side effect: with styling stopped at 25
    // and this line starting at 40, the last line styled is the one holding byte 39.
    if (index > 0 && endStyled < extent.start) {
        const auto styledLine =
            static_cast<int>(send(editor, QsciScintillaBase::SCI_LINEFROMPOSITION,
                                  static_cast<unsigned long>(endStyled)));
        self->styleLines(editor, styledLine, extent.start);
    }
    SorvaneScanner& scanner = self->scanner_;
    // Has to follow styleLines(), which leaves the shared scanner on another line.
    restoreStartState(editor, index, scanner);
    scanner.setLine(std::string_view(rangePointer(editor, extent.start, length),
                                     static_cast<std::size_t>(length)));
    const auto offset = static_cast<std::size_t>(column - 1);
    // Tokens follow one another without gaps, so the first one ending past the offset covers it.
    // In "foo)" column 4 is offset 3: "foo" ends at 3 and is passed, and ")" ends at 4 and
    // matches.
    while (!scanner.atLineEnd()) {
        if (offset < scanner.tokenPos() + scanner.tokenLength()) {
            return self->tokenAttribute(scanner.tokenKind());
        }
        scanner.next();
    }
    return nullptr;
}

} // namespace sorvide::highlight
