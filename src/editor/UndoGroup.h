#pragma once

#include <Qsci/qsciscintilla.h>

namespace sorvide::editor {

// Groups the edits made during its life into one step of undo, however the
// block is left.
class UndoGroup {
public:
    explicit UndoGroup(QsciScintilla& editor) : editor_(editor) { editor_.beginUndoAction(); }
    ~UndoGroup() { editor_.endUndoAction(); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    QsciScintilla& editor_;
};

} // namespace sorvide::editor
