#pragma once

#include "FindDialog.h"
#include "GotoLN.h"
#include "ReplaceDialog.h"

#include <QObject>
#include <QPointer>
#include <functional>

class MainWindowApi;
class QsciScintilla;

// The Edit menu's Find, Replace and Go To Line Number. Each command acts on
// the editor of the document window active when its button is pressed, as
// the callback reports it (null while no document or a plot window is
// active), and does nothing without one. The three dialogs are made once and
// keep their texts and options.
class SearchCommands : public QObject {
    Q_OBJECT
public:
    SearchCommands(MainWindowApi& main, std::function<QsciScintilla*()> activeDocumentEditor,
                   QObject* parent);
    ~SearchCommands() override;

    void EditFind();
    void EditReplaceItemClick();
    void EditGoToItemClick();
    void FindDialogFind();
    void ReplaceDialogFind(ReplaceDialog::Button button);
    void GotoLine(int line);

    FindDialog* GetFindDialog() const { return findDialog_; }
    ReplaceDialog* GetReplaceDialog() const { return replaceDialog_; }
    TGotoBox* GetGotoBox() const { return gotoBox_; }

private:
    void ReportNotFound(QWidget* dialog, const QString& text);

    MainWindowApi& main_;
    std::function<QsciScintilla*()> activeDocumentEditor_;
    // Children of the main window, which may go first.
    QPointer<FindDialog> findDialog_;
    QPointer<ReplaceDialog> replaceDialog_;
    QPointer<TGotoBox> gotoBox_;
};
