/*
 * Ties an editor and its highlighter to a document window and reports the active window's caret
 * and modified state to the main window. Closing runs through closeEvent(), which asks by
 * FormCloseQuery() unless queryAnswered_ is set, then lets FormClose() reset the main window if
 * this was the last document. Editor signals from a window that is not current are dropped, and
 * FormActivate() sends the full state.
 */
#include "ChildWin.h"

#include "AppError.h"
#include "FileCommands.h"
#include "MRUFileList.h"
#include "MainWindowApi.h"
#include "MessageBoxes.h"
#include "SynHighlighterSorvane.h"
#include "TextFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>

TMDIChild::TMDIChild(MainWindowApi& main, FileCommands& commands)
    : SynEdit(new TSynEdit), SynSorvaneSyn(new TSynSorvaneSyn(this)), main_(main),
      commands_(commands) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(SynEdit);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    resize(696, 480);
    SynEdit->SetLineBreak(Format.lineBreak);
    SynSorvaneSyn->ApplyStoredSettings();
    SynSorvaneSyn->AttachTo(*SynEdit);
    SynSorvaneSyn->SetEditorFont(TSynEdit::EditorFont());
    main.InstallEditorAids(*SynEdit);
    // Both signals lead to the same slot, because a save changes the modified state without
    // changing the text.
    connect(SynEdit, &QsciScintilla::textChanged, this, &TMDIChild::SynEditChange);
    connect(SynEdit, &QsciScintilla::modificationChanged, this, &TMDIChild::SynEditChange);
    connect(SynEdit, &TSynEdit::StatusChanged, this, &TMDIChild::SynEditStatusChange);
}

bool TMDIChild::IsUntitled() const {
    return Caption().startsWith(QStringLiteral("Untitled"));
}

void TMDIChild::LoadFromFile(const QString& path) {
    // Format is assigned only after the read has succeeded, so a read that throws leaves the
    // window's format and text as they were.
    DecodedText text = ReadTextFile(path);
    Format = text.format;
    SynEdit->SetLineBreak(Format.lineBreak);
    SynEdit->LoadUtf8(text.utf8);
}

QString TMDIChild::PositionText() const {
    return QStringLiteral("Ln %1, Col %2").arg(SynEdit->CaretLine()).arg(SynEdit->CaretColumn());
}

bool TMDIChild::IsActive() const {
    return mdiArea() && mdiArea()->currentSubWindow() == this;
}

void TMDIChild::FormActivate() {
    main_.SetCaretText(PositionText());
    main_.SetModified(SynEdit->isModified());
    main_.MenuEnabled(true);
    main_.UpdateLoadCommand();
}

// No goes on to close with the changes unsaved, while Yes closes only if the save cleared the
// modified state. A standard exception that gets this far counts as a refusal, so the window stays
// open.
bool TMDIChild::FormCloseQuery() {
    try {
        if (SynEdit->isModified()) {
            auto answer = AskConfirm(main_.Window(), tr("Save changes to %1?").arg(Caption()));
            if (answer == QMessageBox::Cancel)
                return false;
            if (answer == QMessageBox::Yes) {
                try {
                    commands_.SaveDocument(*this);
                } catch (const EAppError& error) {
                    commands_.ShowSaveError(error);
                }
                // A save that failed or was cancelled keeps the window, so the
                // changes the user asked to keep are not thrown away.
                if (SynEdit->isModified())
                    return false;
            }
        }
        // Reached only when the close may go on. An untitled caption is no path and stays out of
        // the recent files.
        if (!IsUntitled())
            commands_.MRUFileList->Add(Caption());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TMDIChild::CloseWithoutQuery() {
    queryAnswered_ = true;
    // close() calls closeEvent() before it returns, so the flag is needed only around this call.
    // WA_DeleteOnClose deletes the window later, from the event loop, which is why the member can
    // still be reset.
    close();
    queryAnswered_ = false;
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    if (!queryAnswered_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QMdiSubWindow::closeEvent(event);
}

void TMDIChild::FormClose() {
    // The closing window is still in the list here, so a size of 1 means that no other document
    // remains.
    if (mdiArea() && mdiArea()->subWindowList().size() == 1) {
        main_.SetCaretText(QString());
        main_.SetModified(false);
        main_.MenuEnabled(false);
        main_.Action(QStringLiteral("FileCloseItem"))->setEnabled(false);
        main_.Action(QStringLiteral("FileCloseAllItem"))->setEnabled(false);
    }
}

void TMDIChild::SynEditChange() {
    if (IsActive())
        main_.SetModified(SynEdit->isModified());
}

void TMDIChild::SynEditStatusChange(TSynEdit::StatusChanges changes) {
    // Status changes that leave the caret in place do not rewrite the caret text.
    if (IsActive() && (changes & (TSynEdit::CaretX | TSynEdit::CaretY)))
        main_.SetCaretText(PositionText());
}
