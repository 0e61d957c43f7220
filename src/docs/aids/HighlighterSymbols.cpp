#include "HighlighterSymbols.h"

#include "SorvaneLexer.h"

#include <QPointer>
#include <Qsci/qsciscintilla.h>

namespace sorvide::docs {

namespace {

std::optional<bool> lookUp(QsciScintilla& editor, int column, int line) {
    const highlight::HighlighterAttribute* attribute =
        highlight::SorvaneLexer::attributeAt(editor, column, line);
    if (attribute == nullptr)
        return std::nullopt;
    return attribute->name() == QLatin1String("Symbol");
}

} // namespace

SymbolTest highlighterSymbolTest(QsciScintilla& editor) {
    return
        [editor = QPointer<QsciScintilla>(&editor)](int column, int line) -> std::optional<bool> {
            if (editor == nullptr ||
                qobject_cast<highlight::SorvaneLexer*>(editor->lexer()) == nullptr || line < 1 ||
                line > editor->lines() || column < 1)
                return std::nullopt;
            auto index = static_cast<unsigned long>(line - 1);
            long start = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, index);
            long end = editor->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, index);
            long position = start + column - 1;
            if (position >= end)
                return std::nullopt;
            // Where the lexer has styled the text, a byte's style is the kind of
            // the token covering it, which is what the lookup would scan for; a
            // long backward scan then costs one read per paren instead of a line
            // scan. The "Symbol" attribute belongs to the Symbol kind alone.
            if (position < editor->SendScintilla(QsciScintilla::SCI_GETENDSTYLED))
                return editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT,
                                             static_cast<unsigned long>(position)) ==
                       long(highlight::TokenKind::Symbol);
            return lookUp(*editor, column, line);
        };
}

} // namespace sorvide::docs
