/*
 * Connects the menu commands for find, replace and go to line with their dialogs, and the dialogs
 * with the text being searched. A command opens its dialog, which stays open while the user works;
 * each press of a search button comes back here, is turned into options and run. Replace and go to
 * line act on the active document editor, while find may instead act on a widget that offers its
 * own search. That widget is chosen when the find command runs, but the editor is looked up afresh
 * for each request.
 */
#include "SearchCommands.h"

#include "AppError.h"
#include "EditorSearch.h"
#include "ErrorBox.h"
#include "FindDialog.h"
#include "FindTarget.h"
#include "GoToLineDialog.h"
#include "MainWindowApi.h"

#include <QApplication>
#include <QMessageBox>

namespace sorvide::docs {

SearchCommands::SearchCommands(shell::MainWindowApi& main,
                               std::function<QsciScintilla*()> activeDocumentEditor,
                               QObject* parent)
    : QObject(parent), main_(main), activeDocumentEditor_(std::move(activeDocumentEditor)),
      findDialog_(new FindDialog(main.dialogParent())),
      replaceDialog_(new ReplaceDialog(main.dialogParent())),
      goToLineDialog_(
          new GoToLineDialog([this](int line) { goToLine(line); }, main.dialogParent())) {
    findDialog_->setObjectName(QStringLiteral("FindDialog"));
    replaceDialog_->setObjectName(QStringLiteral("ReplaceDialog"));
    goToLineDialog_->setObjectName(QStringLiteral("GoToLineDialog"));

    QWidget* window = main.dialogParent();
    shell::bindCommand(main.action(QStringLiteral("EditFindItem")), window, [this] { editFind(); });
    shell::bindCommand(main.action(QStringLiteral("EditReplaceItem")), window,
                       [this] { editReplaceItemClick(); });
    shell::bindCommand(main.action(QStringLiteral("EditGoToItem")), window,
                       [this] { editGoToItemClick(); });
    // The search runs under runGuarded together with the dialog that asked for it, as does the
    // replace request below.
    connect(findDialog_, &FindDialog::findRequested, this,
            [this] { shell::runGuarded(findDialog_, [this] { findDialogFind(); }); });
    connect(replaceDialog_, &ReplaceDialog::findRequested, this,
            [this](ReplaceDialog::Button button) {
                shell::runGuarded(replaceDialog_, [this, button] { replaceDialogFind(button); });
            });
}

SearchCommands::~SearchCommands() {
    // The go-to box calls back into this object, so the dialogs end with it.
    delete findDialog_;
    delete replaceDialog_;
    delete goToLineDialog_;
}

void SearchCommands::editFind() {
    // Cleared first, so a target from an earlier use does not receive searches meant for the
    // editor.
    findTarget_ = nullptr;
    // Walks from the focused widget up through its parents, so focus on a child inside a target
    // counts too. This has to happen before the dialog opens and takes the focus.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (dynamic_cast<shell::FindTarget*>(w) != nullptr) {
            findTarget_ = w;
            break;
        }
    }
    // With neither a target nor an editor there is nothing to search, and the dialog stays closed.
    if (findTarget_ || activeDocumentEditor_())
        findDialog_->execute();
}

void SearchCommands::editReplaceItemClick() {
    if (activeDocumentEditor_())
        replaceDialog_->execute();
}

void SearchCommands::editGoToItemClick() {
    // The box starts with the caret's current line, counted from 1 as the user sees it.
    if (QsciScintilla* editor = activeDocumentEditor_())
        goToLineDialog_->execute(EditorSearch::caretLine(*editor));
}

void SearchCommands::findDialogFind() {
    // A null pointer casts to null, so without a target the search falls through to the editor.
    if (auto* target = dynamic_cast<shell::FindTarget*>(findTarget_.data())) {
        const QString text = findDialog_->findText();
        // The third option means backwards, the opposite of what down() returns.
        if (!target->findText(
                text, {findDialog_->matchCase(), findDialog_->wholeWord(), !findDialog_->down()}))
            reportNotFound(findDialog_, text);
        // A target that finds nothing does not pass the search on to the editor.
        return;
    }
    // Asked for on each request because the dialog is modeless: the user may have switched or
    // closed the document since it opened.
    QsciScintilla* editor = activeDocumentEditor_();
    if (!editor)
        return;
    EditorSearch::Options options;
    options.matchCase = findDialog_->matchCase();
    options.wholeWord = findDialog_->wholeWord();
    options.backwards = !findDialog_->down();
    const QString text = findDialog_->findText();
    // The empty replacement is never used, as neither replace option is set.
    if (EditorSearch::searchReplace(*editor, text, QString(), options) <= 0)
        reportNotFound(findDialog_, text);
}

void SearchCommands::replaceDialogFind(ReplaceDialog::Button button) {
    QsciScintilla* editor = activeDocumentEditor_();
    if (!editor)
        return;
    EditorSearch::Options options;
    options.matchCase = replaceDialog_->matchCase();
    options.wholeWord = replaceDialog_->wholeWord();
    // Find Next leaves both flags false, which makes it a plain find. Backwards keeps its default,
    // so this dialog only searches forward.
    options.replace = button == ReplaceDialog::Button::Replace;
    options.replaceAll = button == ReplaceDialog::Button::ReplaceAll;
    const QString text = replaceDialog_->findText();
    // Replace All reports nothing on success; a message appears only when the count is 0.
    if (EditorSearch::searchReplace(*editor, text, replaceDialog_->replaceText(), options) <= 0)
        reportNotFound(replaceDialog_, text);
}

// Called by the go-to box. Numbers outside the text are limited in setCaretLine, and without an
// editor the call does nothing.
void SearchCommands::goToLine(int line) {
    if (QsciScintilla* editor = activeDocumentEditor_())
        EditorSearch::setCaretLine(*editor, line);
}

// The dialog is the parent, so the message appears over it and the search text can be corrected
// once it is closed.
void SearchCommands::reportNotFound(QWidget* dialog, const QString& text) {
    QMessageBox::information(dialog, tr("Information"),
                             tr("Search String '%1' not found").arg(text));
}

} // namespace sorvide::docs
