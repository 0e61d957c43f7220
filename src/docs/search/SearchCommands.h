#pragma once

#include "FindDialog.h"
#include "GoToLineDialog.h"
#include "ReplaceDialog.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QsciScintilla;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::docs {

// The Edit menu's Find, Replace and Go To Line Number. Each command acts on
// the editor of the document window active when its button is pressed, as
// the callback reports it (null while no document or a plot window is
// active), and does nothing without one. Find opened while a find target
// (the output pane) has the focus searches that target instead. The three dialogs are made once and
// keep their texts and options.
class SearchCommands : public QObject {
    Q_OBJECT
public:
    SearchCommands(shell::MainWindowApi& main, std::function<QsciScintilla*()> activeDocumentEditor,
                   QObject* parent);
    ~SearchCommands() override;

    void editFind();
    void editReplaceItemClick();
    void editGoToItemClick();
    void findDialogFind();
    void replaceDialogFind(ReplaceDialog::Button button);
    void goToLine(int line);

    FindDialog* findDialog() const { return findDialog_; }
    ReplaceDialog* replaceDialog() const { return replaceDialog_; }
    GoToLineDialog* goToLineDialog() const { return goToLineDialog_; }

private:
    void reportNotFound(QWidget* dialog, const QString& text);

    shell::MainWindowApi& main_;
    std::function<QsciScintilla*()> activeDocumentEditor_;
    // Children of the main window, which may go first.
    QPointer<FindDialog> findDialog_;
    QPointer<ReplaceDialog> replaceDialog_;
    QPointer<GoToLineDialog> goToLineDialog_;
    // The view with the focus when Find was opened, if it is a find target.
    QPointer<QWidget> findTarget_;
};

} // namespace sorvide::docs
