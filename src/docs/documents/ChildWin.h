#pragma once

#include "SynEdit.h"
#include "TextFormat.h"

#include <QMdiSubWindow>

class FileCommands;
class MainWindowApi;
class TSynSorvaneSyn;

// A document window: one source file (or an untitled text) in the main window's
// document area. Its caption is its whole identity: the file's full path, or
// "Untitled" and a number.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    TMDIChild(MainWindowApi& main, FileCommands& commands);

    TSynEdit* SynEdit;
    TSynSorvaneSyn* SynSorvaneSyn; // this window's own highlighter
    TextFormat Format;             // how the text is stored on disk

    QString Caption() const { return windowTitle(); }
    bool IsUntitled() const;
    // Reads the file named into the editor; "Cannot open file %s" on failure.
    void LoadFromFile(const QString& path);
    // "Ln %d, Col %d" of the editor's caret.
    QString PositionText() const;

    void FormActivate();
    // Asks "Save changes to %s?" for a modified document; false keeps it open.
    bool FormCloseQuery();
    // Closes the window without asking again (the question has been answered).
    void CloseWithoutQuery();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();
    void SynEditChange();
    void SynEditStatusChange(TSynEdit::StatusChanges changes);
    bool IsActive() const;

    MainWindowApi& main_;
    FileCommands& commands_;
    bool queryAnswered_ = false;
};
