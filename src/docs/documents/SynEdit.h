#pragma once

#include "TextFormat.h"

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <Qsci/qsciscintilla.h>

// The source editor on QScintilla: the document editor's settings and a key
// binding table of its own. Scintilla's built-in key map is emptied, so only
// the keys of the table act; every other key with Ctrl, Alt or Meta is left to
// the window, and menu shortcuts are always tried before the table.
class TSynEdit : public QsciScintilla {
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

    explicit TSynEdit(QWidget* parent = nullptr);

    // "Courier New" (or the system's fixed font), 13 pixels high.
    static QFont EditorFont();

    // The document editor's bindings; other editors start from them.
    static QList<KeyBinding> DefaultKeyBindings();
    void SetKeyBindings(const QList<KeyBinding>& bindings);
    const QList<KeyBinding>& KeyBindings() const { return bindings_; }
    void ExecuteCommand(Command command, int argument = 0);

    // The whole text as UTF-8 bytes, without copying (valid until the next edit).
    QByteArrayView Utf8Text() const;
    // Replaces the text as one load: no undo step, unmodified, caret at the start.
    void LoadUtf8(QByteArrayView utf8);
    void SetLineBreak(LineBreak lineBreak);

    // Caret position, 1-based; the column counts virtual space beyond the end.
    int CaretLine() const;
    int CaretColumn() const;
    static constexpr int MaxColumn = 1024;

signals:
    void StatusChanged(TSynEdit::StatusChanges changes);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void UpdateUi(int updated);
    void ClampVirtualSpace();
    void UpdateCaretStyle();
    void MoveToPageEdge(bool bottom, bool extend);
    void IndentBlock(bool indent);
    void InsertLineBreakAfterCaret();
    bool SmartTab();
    void LineBreakTrimmed();

    QList<KeyBinding> bindings_;
    QHash<int, qsizetype> lookup_; // combined key to index into bindings_
    int lastLine_ = 1;
    int lastColumn_ = 1;
    bool lastOverwrite_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSynEdit::StatusChanges)
