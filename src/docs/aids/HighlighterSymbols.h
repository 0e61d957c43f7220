#pragma once

#include "ParenScan.h"

class QsciScintilla;

namespace sorvide::docs {

// The paren scans' "Symbol" test through the editor's Sorvane highlighter:
// the attribute of the token at (column, line) and whether its name is
// "Symbol"; empty when the lookup fails (no highlighter, outside the text).
SymbolTest highlighterSymbolTest(QsciScintilla& editor);

} // namespace sorvide::docs
