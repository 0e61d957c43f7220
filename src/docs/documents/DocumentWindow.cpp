/*
 * Joins an editor and its highlighter to the main window, and decides whether a window may close.
 * Signals from the editor reach the main window's caret and modified displays only while this
 * window is the current one; handleActivation refreshes them when it becomes current. A close runs
 * through closeEvent, which asks through confirmClose unless closeWithoutQuery has set the flag
 * saying the answer is known. The caption and the editor's modified flag are what the save and
 * close decisions rest on.
 */
#include "DocumentWindow.h"

#include "AppError.h"
#include "FileCommands.h"
#include "MainWindowApi.h"
#include "MessageBoxes.h"
#include "RecentFilesMenu.h"
#include "SorvaneLexer.h"
#include "TextFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>

namespace sorvide::docs {

namespace {

// The editor's line-end mode for a file's line break.
QsciScintilla::EolMode eolModeOf(LineBreak lineBreak) {
    // The mode sets only the break that new lines get; text already in the editor keeps its own
    // breaks.
    switch (lineBreak) {
    case LineBreak::Cr:
        return QsciScintilla::EolMac;
    case LineBreak::Lf:
        return QsciScintilla::EolUnix;
    case LineBreak::CrLf:
        break;
    }
    return QsciScintilla::EolWindows;
}

} // namespace

DocumentWindow::DocumentWindow(shell::MainWindowApi& main, FileCommands& commands)
    : editor_(new editor::CodeEditor), lexer_(new highlight::SorvaneLexer(this)), main_(main),
      commands_(commands) {
    // Closing deletes the window, so a pointer kept past a close must be a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(editor_);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    resize(696, 480);
    editor_->setEolMode(eolModeOf(format_.lineBreak));
    lexer_->applyStoredSettings();
    lexer_->attachTo(*editor_);
    lexer_->setEditorFont(editor::CodeEditor::editorFont());
    main.installEditorAids(*editor_);
    connect(editor_, &QsciScintilla::textChanged, this, &DocumentWindow::editorChanged);
    connect(editor_, &QsciScintilla::modificationChanged, this, &DocumentWindow::editorChanged);
    connect(editor_, &editor::CodeEditor::statusChanged, this,
            &DocumentWindow::editorStatusChanged);
}

// Only the caption is tested, so giving the window a path as its title is what turns an untitled
// document into a named one.
bool DocumentWindow::isUntitled() const {
    return caption().startsWith(QStringLiteral("Untitled"));
}

void DocumentWindow::loadFromFile(const QString& path) {
    // Read first: if this throws, the old format and text are both still in place.
    DecodedText text = readTextFile(path);
    format_ = text.format;
    editor_->setEolMode(eolModeOf(format_.lineBreak));
    editor_->loadUtf8(text.utf8);
}

void DocumentWindow::restoreText(const DecodedText& text) {
    format_ = text.format;
    editor_->setEolMode(eolModeOf(format_.lineBreak));
    editor_->beginUndoAction();
    editor_->SendScintilla(QsciScintilla::SCI_CLEARALL);
    // The length is passed along with the bytes, so a zero byte inside the text does not cut it
    // short.
    editor_->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<uintptr_t>(text.utf8.size()),
                           text.utf8.constData());
    editor_->endUndoAction();
}

QString DocumentWindow::positionText() const {
    return QStringLiteral("Ln %1, Col %2").arg(editor_->caretLine()).arg(editor_->caretColumn());
}

// False while the window is in no area yet, so signals sent during construction change nothing in
// the main window.
bool DocumentWindow::isActive() const {
    return mdiArea() && mdiArea()->currentSubWindow() == this;
}

void DocumentWindow::handleActivation() {
    main_.setCaretText(positionText());
    main_.setModified(editor_->isModified());
    main_.setMenusEnabled(true);
    main_.updateLoadCommand();
}

bool DocumentWindow::confirmClose() {
    if (!askToClose())
        return false;
    rememberInRecentFiles();
    return true;
}

bool DocumentWindow::askToClose() {
    try {
        if (editor_->isModified()) {
            auto answer =
                askConfirm(main_.dialogParent(), tr("Save changes to %1?").arg(caption()));
            if (answer == QMessageBox::Cancel)
                return false;
            if (answer == QMessageBox::Yes) {
                try {
                    commands_.saveDocument(*this);
                } catch (const shell::AppError& error) {
                    commands_.showSaveError(error);
                }
                // A save that failed or was cancelled keeps the window, so the
                // changes the user asked to keep are not thrown away.
                if (editor_->isModified())
                    return false;
            }
        }
        // Reached for an unmodified document, after a save that worked and after No, when the text
        // is still modified.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DocumentWindow::rememberInRecentFiles() {
    if (!isUntitled())
        commands_.recentFilesMenu()->add(caption());
}

void DocumentWindow::closeWithoutQuery() {
    // close() delivers the close event before it returns and the deletion is deferred, so the flag
    // is seen in closeEvent and can still be reset here.
    queryAnswered_ = true;
    close();
    queryAnswered_ = false;
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!queryAnswered_ && !confirmClose()) {
        event->ignore();
        return;
    }
    // Must come before the base handler, which takes the window out of the area: a count of 1 in
    // handleClose means that this window is the last.
    handleClose();
    QMdiSubWindow::closeEvent(event);
}

void DocumentWindow::handleClose() {
    if (mdiArea() && mdiArea()->subWindowList().size() == 1) {
        main_.setCaretText(QString());
        main_.setModified(false);
        main_.setMenusEnabled(false);
        main_.action(QStringLiteral("FileCloseItem"))->setEnabled(false);
        main_.action(QStringLiteral("FileCloseAllItem"))->setEnabled(false);
    }
}

void DocumentWindow::editorChanged() {
    if (isActive())
        main_.setModified(editor_->isModified());
}

void DocumentWindow::editorStatusChanged(editor::CodeEditor::StatusChanges changes) {
    if (isActive() && (changes & (editor::CodeEditor::CaretX | editor::CodeEditor::CaretY)))
        main_.setCaretText(positionText());
}

} // namespace sorvide::docs
