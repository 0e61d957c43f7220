#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <Qsci/qsciscintilla.h>

namespace sorvide::editor {

// The source editor on QScintilla: the document editor's settings and a key
// binding table of its own. Scintilla's built-in key map is emptied, so only
// the keys of the table act; every other key with Ctrl, Alt or Meta is left to
// the window, and menu shortcuts are always tried before the table.
class CodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    enum class Command {
        Up,
        SelUp,
        ScrollUp,
        Down,
        SelDown,
        ScrollDown,
        Left,
        SelLeft,
        WordLeft,
        SelWordLeft,
        Right,
        SelRight,
        WordRight,
        SelWordRight,
        PageUp,
        SelPageUp,
        PageTop,
        SelPageTop,
        PageDown,
        SelPageDown,
        PageBottom,
        SelPageBottom,
        LineStart,
        SelLineStart,
        EditorTop,
        SelEditorTop,
        LineEnd,
        SelLineEnd,
        EditorBottom,
        SelEditorBottom,
        ToggleMode,
        Copy,
        Cut,
        Paste,
        DeleteChar,
        DeleteLastChar,
        DeleteLastWord,
        LineBreak,
        InsertLine,
        Tab,
        ShiftTab,
        Undo,
        Redo,
        SelectAll,
        DeleteEndOfWord,
        DeleteEndOfLine,
        BlockIndent,
        BlockUnindent,
        NormalSelect,
        ColumnSelect,
        LineSelect,
        MatchBracket,
        GotoBookmark,
        SetBookmark,
    };
    struct KeyBinding {
        QKeyCombination key;
        Command command;
        int argument = 0; // the bookmark number
    };
    enum StatusChange { CaretX = 1, CaretY = 2, InsertMode = 4 };
    Q_DECLARE_FLAGS(StatusChanges, StatusChange)

    explicit CodeEditor(QWidget* parent = nullptr);

    // "Courier New" (or the system's fixed font), 13 pixels high.
    static QFont editorFont();

    // The document editor's bindings; other editors start from them.
    static QList<KeyBinding> defaultKeyBindings();
    void setKeyBindings(const QList<KeyBinding>& bindings);
    const QList<KeyBinding>& keyBindings() const { return bindings_; }
    void executeCommand(Command command, int argument = 0);

    // The whole text as UTF-8 bytes, without copying (valid until the next edit).
    QByteArrayView utf8Text() const;
    // Replaces the text as one load: no undo step, unmodified, caret at the start.
    void loadUtf8(QByteArrayView utf8);

    // Caret position, 1-based; the column counts virtual space beyond the end.
    int caretLine() const;
    int caretColumn() const;
    static constexpr int kMaxColumn = 1024;

signals:
    void statusChanged(CodeEditor::StatusChanges changes);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Selects the run of word characters around the place clicked and puts
    // the caret at its end; without one (a click on the left half of a "(")
    // the caret stays at that place and nothing is selected.
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void updateUi(int updated);
    void clampVirtualSpace();
    void updateCaretStyle();
    void moveToPageEdge(bool bottom, bool extend);
    void indentBlock(bool indent);
    void insertLineBreakAfterCaret();
    bool smartTab();
    void lineBreakTrimmed();

    QList<KeyBinding> bindings_;
    QHash<int, qsizetype> lookup_; // combined key to index into bindings_
    int lastLine_ = 1;
    int lastColumn_ = 1;
    bool lastOverwrite_ = false;
};

} // namespace sorvide::editor

Q_DECLARE_OPERATORS_FOR_FLAGS(sorvide::editor::CodeEditor::StatusChanges)
