#include "SearchCommands.h"

#include "AppError.h"
#include "EditorSearch.h"
#include "FindDialog.h"
#include "GotoLN.h"
#include "MainWindowApi.h"

#include <QMessageBox>

SearchCommands::SearchCommands(MainWindowApi& main,
                               std::function<QsciScintilla*()> activeDocumentEditor,
                               QObject* parent)
    : QObject(parent), main_(main), activeDocumentEditor_(std::move(activeDocumentEditor)),
      findDialog_(new FindDialog(main.Window())), replaceDialog_(new ReplaceDialog(main.Window())),
      gotoBox_(new TGotoBox([this](int line) { GotoLine(line); }, main.Window())) {
    findDialog_->setObjectName(QStringLiteral("FindDialog"));
    replaceDialog_->setObjectName(QStringLiteral("ReplaceDialog"));
    gotoBox_->setObjectName(QStringLiteral("GotoBox"));

    QWidget* window = main.Window();
    BindCommand(main.Action(QStringLiteral("EditFindItem")), window, [this] { EditFind(); });
    BindCommand(main.Action(QStringLiteral("EditReplaceItem")), window,
                [this] { EditReplaceItemClick(); });
    BindCommand(main.Action(QStringLiteral("EditGoToItem")), window,
                [this] { EditGoToItemClick(); });
    connect(findDialog_, &FindDialog::Find, this,
            [this] { RunGuarded(findDialog_, [this] { FindDialogFind(); }); });
    connect(replaceDialog_, &ReplaceDialog::Find, this, [this](ReplaceDialog::Button button) {
        RunGuarded(replaceDialog_, [this, button] { ReplaceDialogFind(button); });
    });
}

SearchCommands::~SearchCommands() {
    // The go-to box calls back into this object, so the dialogs end with it.
    delete findDialog_;
    delete replaceDialog_;
    delete gotoBox_;
}

void SearchCommands::EditFind() {
    if (activeDocumentEditor_())
        findDialog_->Execute();
}

void SearchCommands::EditReplaceItemClick() {
    if (activeDocumentEditor_())
        replaceDialog_->Execute();
}

void SearchCommands::EditGoToItemClick() {
    if (QsciScintilla* editor = activeDocumentEditor_())
        gotoBox_->Execute(EditorSearch::CaretLine(*editor));
}

void SearchCommands::FindDialogFind() {
    QsciScintilla* editor = activeDocumentEditor_();
    if (!editor)
        return;
    EditorSearch::Options options;
    options.matchCase = findDialog_->MatchCase();
    options.wholeWord = findDialog_->WholeWord();
    options.backwards = !findDialog_->Down();
    const QString text = findDialog_->FindText();
    if (EditorSearch::SearchReplace(*editor, text, QString(), options) <= 0)
        ReportNotFound(findDialog_, text);
}

void SearchCommands::ReplaceDialogFind(ReplaceDialog::Button button) {
    QsciScintilla* editor = activeDocumentEditor_();
    if (!editor)
        return;
    EditorSearch::Options options;
    options.matchCase = replaceDialog_->MatchCase();
    options.wholeWord = replaceDialog_->WholeWord();
    options.replace = button == ReplaceDialog::Button::Replace;
    options.replaceAll = button == ReplaceDialog::Button::ReplaceAll;
    const QString text = replaceDialog_->FindText();
    if (EditorSearch::SearchReplace(*editor, text, replaceDialog_->ReplaceText(), options) <= 0)
        ReportNotFound(replaceDialog_, text);
}

void SearchCommands::GotoLine(int line) {
    if (QsciScintilla* editor = activeDocumentEditor_())
        EditorSearch::SetCaretLine(*editor, line);
}

void SearchCommands::ReportNotFound(QWidget* dialog, const QString& text) {
    QMessageBox::information(dialog, tr("Information"),
                             tr("Search String '%1' not found").arg(text));
}
