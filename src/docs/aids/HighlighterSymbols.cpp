#include "HighlighterSymbols.h"

#include "SynHighlighterSorvane.h"

#include <QPointer>
#include <Qsci/qsciscintilla.h>

SymbolTest HighlighterSymbolTest(QsciScintilla& editor) {
    return
        [editor = QPointer<QsciScintilla>(&editor)](int column, int line) -> std::optional<bool> {
            if (editor == nullptr)
                return std::nullopt;
            const TSynHighlighterAttributes* attribute =
                TSynSorvaneSyn::GetHighlighterAttriAt(*editor, column, line);
            if (attribute == nullptr)
                return std::nullopt;
            return attribute->Name() == QLatin1String("Symbol");
        };
}
