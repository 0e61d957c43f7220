#pragma once

#include "CodeEditor.h"
#include "TextFormat.h"

#include <QMdiSubWindow>

namespace sorvide::highlight {
class SorvaneLexer;
}

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::docs {

class FileCommands;

// A document window: one source file (or an untitled text) in the main window's
// document area. Its caption is its whole identity: the file's full path, or
// "Untitled" and a number.
class DocumentWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    DocumentWindow(shell::MainWindowApi& main, FileCommands& commands);

private:
    editor::CodeEditor* editor_;
    highlight::SorvaneLexer* lexer_; // this window's own highlighter
    TextFormat format_;              // how the text is stored on disk

public:
    editor::CodeEditor* editor() const { return editor_; }
    highlight::SorvaneLexer* lexer() const { return lexer_; }
    const TextFormat& format() const { return format_; }
    void setFormat(const TextFormat& value) { format_ = value; }

    QString caption() const { return windowTitle(); }
    bool isUntitled() const;
    // Reads the file named into the editor; "Cannot open file %s" on failure.
    void loadFromFile(const QString& path);
    // Puts a recovered text in place of the editor's as one undoable edit, so
    // the document is modified and one undo away from its file.
    void restoreText(const DecodedText& text);
    // "Ln %d, Col %d" of the editor's caret.
    QString positionText() const;

    void handleActivation();
    // Asks "Save changes to %s?" for a modified document; false keeps it
    // open. Agreeing puts a named document into the recent files.
    bool confirmClose();
    // The two halves of confirmClose, for closing many documents at once.
    bool askToClose();
    void rememberInRecentFiles();
    // Closes the window without asking again (the question has been answered).
    void closeWithoutQuery();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void handleClose();
    void editorChanged();
    void editorStatusChanged(editor::CodeEditor::StatusChanges changes);
    bool isActive() const;

    shell::MainWindowApi& main_;
    FileCommands& commands_;
    bool queryAnswered_ = false;
};

} // namespace sorvide::docs
