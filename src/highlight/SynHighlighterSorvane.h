#pragma once

// TSynSorvaneSyn colours Sorvane source in a QsciScintilla editor.
//
// Use:
//   auto* lexer = new TSynSorvaneSyn(editor);  // the ten attributes, construction looks
//   lexer->ApplyStoredSettings();              // the seven values every form sets
//   lexer->AttachTo(*editor);                  // setLexer + word characters
//   lexer->SetEditorFont(font);                // instead of editor->setFont()
//
// Paren matching asks TSynSorvaneSyn::GetHighlighterAttriAt(editor, column,
// line) and treats "(" or ")" as a parenthesis only when the result's Name()
// is "Symbol".
//
// Styles are numbered by TokenKind (a NonAscii token takes the Identifier
// style; line breaks and bytes after a NUL in a line take the Space style).
// The range state in force at the start of line n (n >= 1) is kept as
// Scintilla's line state of line n; line 0 always starts in NormalRange.
// Positions and columns count bytes of the editor's UTF-8 buffer.

#include "SorvaneScanner.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <Qsci/qscilexercustom.h>
#include <array>
#include <functional>
#include <optional>

class QsciScintilla;

struct TFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TFontStyles&) const = default;
};

// One named look: foreground, background and font style. An unset colour
// shows the editor's own.
class TSynHighlighterAttributes {
public:
    explicit TSynHighlighterAttributes(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }
    const std::optional<QColor>& Foreground() const { return foreground_; }
    const std::optional<QColor>& Background() const { return background_; }
    TFontStyles Style() const { return style_; }

    void SetForeground(const QColor& color);
    void SetBackground(const QColor& color);
    void SetStyle(TFontStyles style);

    // Run after every change; the highlighter repaints its editors from here.
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void Changed() const;

    QString name_;
    std::optional<QColor> foreground_;
    std::optional<QColor> background_;
    TFontStyles style_;
    std::function<void()> onChange_;
};

// What the editor may ask a default attribute for.
enum class TAttributeCategory { Comment, Identifier, Keyword, String, Whitespace, Symbol, Other };

class TSynSorvaneSyn : public QsciLexerCustom {
    Q_OBJECT

public:
    explicit TSynSorvaneSyn(QObject* parent = nullptr);

    // The ten attributes in the order they are created.
    TSynHighlighterAttributes& CommentAttri() { return attributes_[0]; }
    TSynHighlighterAttributes& IdentifierAttri() { return attributes_[1]; }
    TSynHighlighterAttributes& InvalidSymbolAttri() { return attributes_[2]; }
    TSynHighlighterAttributes& KeyAttri() { return attributes_[3]; }
    TSynHighlighterAttributes& MacroAttri() { return attributes_[4]; }
    TSynHighlighterAttributes& NumberAttri() { return attributes_[5]; }
    TSynHighlighterAttributes& ParameterAttri() { return attributes_[6]; }
    TSynHighlighterAttributes& SpaceAttri() { return attributes_[7]; }
    TSynHighlighterAttributes& StringAttri() { return attributes_[8]; }
    TSynHighlighterAttributes& SymbolAttri() { return attributes_[9]; }
    const std::array<TSynHighlighterAttributes, 10>& Attributes() const { return attributes_; }

    // The settings both forms that carry a highlighter apply after creating
    // it: Comment green, Invalid symbol red, Macro teal, Number bold,
    // Parameter navy, String olive, Symbol bold.
    void ApplyStoredSettings();

    // Makes this the editor's lexer. The editor then uses the word
    // characters below and asks this lexer to style what it shows.
    void AttachTo(QsciScintilla& editor);

    // The editor's font and colours; every attribute is shown on top of them.
    void SetEditorFont(const QFont& font);
    void SetEditorColors(const QColor& text, const QColor& paper);

    // The attribute of the token covering byte `column` (1-based) of line
    // `line` (1-based), scanned from the range state stored for the line's
    // start. Returns nullptr when `editor` has no TSynSorvaneSyn lexer, the
    // line is outside the text, the column is below 1 or beyond the line's
    // length (line break excluded), or the column lies after a NUL byte that
    // ends the line's tokens.
    static const TSynHighlighterAttributes* GetHighlighterAttriAt(QsciScintilla& editor, int column,
                                                                  int line);

    // The attribute a token kind is painted with; nullptr for LineEnd.
    const TSynHighlighterAttributes* TokenAttribute(TokenKind kind) const;
    const TSynHighlighterAttributes* DefaultAttribute(TAttributeCategory category) const;

    // Identifier characters less the word-break set "!\"'()*+,-./:;=?[\\]^{|}":
    // "#$%&", the digits, "<>@", the letters, "_" and "~".
    static const char* WordChars();
    static QString SampleSource();
    static QString LanguageName() { return QStringLiteral("Sorvane"); }

    const QString& DefaultFilter() const { return defaultFilter_; }
    void SetDefaultFilter(const QString& filter) { defaultFilter_ = filter; }
    // Yes when the filter differs from its default value.
    bool IsFilterStored() const;

    // QsciLexer
    const char* language() const override { return "Sorvane"; }
    QString description(int style) const override;
    const char* wordCharacters() const override { return WordChars(); }
    int braceStyle() const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

private:
    void ApplyAttribute(std::size_t index);
    // Styles whole lines from `firstLine` up to the line holding byte `end - 1`
    // and stores the start state of each following line.
    void StyleLines(QsciScintilla& editor, int firstLine, long end);

    std::array<TSynHighlighterAttributes, 10> attributes_;
    QString defaultFilter_;
    TSorvaneScanner scanner_;
    // Styles reach the editor in blocks of this size.
    std::array<char, 1 << 16> styleBuffer_{};
};
