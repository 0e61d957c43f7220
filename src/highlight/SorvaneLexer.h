#pragma once

#include "HighlighterAttribute.h"
#include "SorvaneScanner.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <Qsci/qscilexercustom.h>
#include <array>
#include <functional>
#include <optional>

class QsciScintilla;

namespace sorvide::highlight {

// SorvaneLexer colours Sorvane source in a QsciScintilla editor.
//
// Use:
//   auto* lexer = new SorvaneLexer(editor);  // the ten attributes, construction looks
//   lexer->applyStoredSettings();              // the seven values every form sets
//   lexer->attachTo(*editor);                  // setLexer + word characters
//   lexer->setEditorFont(font);                // instead of editor->setFont()
//
// Paren matching asks SorvaneLexer::attributeAt(editor, column,
// line) and treats "(" or ")" as a parenthesis only when the result's name()
// is "Symbol".
//
// Styles are numbered by TokenKind (a NonAscii token takes the Identifier
// style; line breaks and bytes after a NUL in a line take the Space style).
// The range state in force at the start of line n (n >= 1) is kept as
// Scintilla's line state of line n; line 0 always starts in NormalRange.
// Positions and columns count bytes of the editor's UTF-8 buffer.

// What the editor may ask a default attribute for.
enum class AttributeCategory { Comment, Identifier, Keyword, String, Whitespace, Symbol, Other };

class SorvaneLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    explicit SorvaneLexer(QObject* parent = nullptr);

    // The ten attributes in the order they are created.
    HighlighterAttribute& commentAttribute() { return attributes_[0]; }
    HighlighterAttribute& identifierAttribute() { return attributes_[1]; }
    HighlighterAttribute& invalidSymbolAttribute() { return attributes_[2]; }
    HighlighterAttribute& keyAttribute() { return attributes_[3]; }
    HighlighterAttribute& macroAttribute() { return attributes_[4]; }
    HighlighterAttribute& numberAttribute() { return attributes_[5]; }
    HighlighterAttribute& parameterAttribute() { return attributes_[6]; }
    HighlighterAttribute& spaceAttribute() { return attributes_[7]; }
    HighlighterAttribute& stringAttribute() { return attributes_[8]; }
    HighlighterAttribute& symbolAttribute() { return attributes_[9]; }
    const std::array<HighlighterAttribute, 10>& attributes() const { return attributes_; }

    // The settings both forms that carry a highlighter apply after creating
    // it: Comment green, Invalid symbol red, Macro teal, Number bold,
    // Parameter navy, String olive, Symbol bold.
    void applyStoredSettings();

    // Makes this the editor's lexer. The editor then uses the word
    // characters below and asks this lexer to style what it shows.
    void attachTo(QsciScintilla& editor);

    // The editor's font and colours; every attribute is shown on top of them.
    void setEditorFont(const QFont& font);
    void setEditorColors(const QColor& text, const QColor& paper);

    // The attribute of the token covering byte `column` (1-based) of line
    // `line` (1-based), scanned from the range state stored for the line's
    // start. Returns nullptr when `editor` has no SorvaneLexer lexer, the
    // line is outside the text, the column is below 1 or beyond the line's
    // length (line break excluded), or the column lies after a NUL byte that
    // ends the line's tokens.
    static const HighlighterAttribute* attributeAt(QsciScintilla& editor, int column, int line);

    // The attribute a token kind is painted with; nullptr for LineEnd.
    const HighlighterAttribute* tokenAttribute(TokenKind kind) const;
    const HighlighterAttribute* defaultAttribute(AttributeCategory category) const;

    // Identifier characters less the word-break set "!\"'()*+,-./:;=?[\\]^{|}":
    // "#$%&", the digits, "<>@", the letters, "_" and "~".
    static const char* wordChars();
    static QString sampleSource();
    static QString languageName() { return QStringLiteral("Sorvane"); }

    const QString& defaultFilter() const { return defaultFilter_; }
    void setDefaultFilter(const QString& filter) { defaultFilter_ = filter; }
    // Yes when the filter differs from its default value.
    bool isFilterStored() const;

    // QsciLexer
    const char* language() const override { return "Sorvane"; }
    QString description(int style) const override;
    const char* wordCharacters() const override { return wordChars(); }
    int braceStyle() const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

private:
    void applyAttribute(std::size_t index);
    // Styles whole lines from `firstLine` up to the line holding byte `end - 1`
    // and stores the start state of each following line.
    void styleLines(QsciScintilla& editor, int firstLine, long end);

    std::array<HighlighterAttribute, 10> attributes_;
    QString defaultFilter_;
    SorvaneScanner scanner_;
    // Styles reach the editor in blocks of this size.
    std::array<char, 1 << 16> styleBuffer_{};
};

} // namespace sorvide::highlight
