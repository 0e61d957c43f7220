#include "HighlighterSymbols.h"

#include "SynHighlighterSorvane.h"

#include <QPointer>
#include <Qsci/qsciscintilla.h>

namespace {

std::optional<bool> LookUp(QsciScintilla& editor, int column, int line) {
    const TSynHighlighterAttributes* attribute =
        TSynSorvaneSyn::GetHighlighterAttriAt(editor, column, line);
    if (attribute == nullptr)
        return std::nullopt;
    return attribute->Name() == QLatin1String("Symbol");
}

} // namespace

SymbolTest HighlighterSymbolTest(QsciScintilla& editor) {
    return
        [editor = QPointer<QsciScintilla>(&editor)](int column, int line) -> std::optional<bool> {
            if (editor == nullptr || qobject_cast<TSynSorvaneSyn*>(editor->lexer()) == nullptr ||
                line < 1 || line > editor->lines() || column < 1)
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
                       long(TokenKind::Symbol);
            return LookUp(*editor, column, line);
        };
}
