/*
 * Binds a table of edit commands to the window's actions and enables each action by what the
 * current text control can do. The constructor wires the actions, the focus signal and the
 * clipboard signal; focusChanged picks the control that becomes target_ and listens to it; update
 * asks the table's predicates and sets the enabled states. Commands, focus moves, selection
 * changes and clipboard changes all end in update. target_ and clipboardHasText_ are the only
 * state they share.
 */
#include "EditActions.h"

#include "AppError.h"
#include "InputRouter.h"
#include "MainWindowApi.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <Qsci/qsciscintilla.h>
#include <functional>

namespace sorvide::shell {

namespace {

// One row per standard action: what it does on an editor and on a plain
// text pane, and when each can do it.
struct EditCommand {
    // The object name under which the main window finds the action; it has to match an entry in
    // the menu table.
    const char* item;
    std::function<void(QsciScintilla*)> onEditor;
    // The flag tells whether the clipboard holds text, and only Paste reads it. Predicates must
    // not change the control, as they run at every update.
    std::function<bool(QsciScintilla*, bool clipboardText)> editorCan;
    std::function<void(QPlainTextEdit*)> onPane;
    std::function<bool(QPlainTextEdit*, bool clipboardText)> paneCan;
};

// The table is static because the constructor's handlers keep references to its rows for as long
// as the actions live.
const std::vector<EditCommand>& table() {
    static const std::vector<EditCommand> table = {
        {"EditUndoItem", [](QsciScintilla* e) { e->undo(); },
         [](QsciScintilla* e, bool) { return e->isUndoAvailable(); },
         [](QPlainTextEdit* p) { p->undo(); },
         [](QPlainTextEdit* p, bool) {
             return !p->isReadOnly() && p->document()->isUndoAvailable();
         }},
        {"EditCutItem", [](QsciScintilla* e) { e->cut(); },
         [](QsciScintilla* e, bool) { return e->hasSelectedText() && !e->isReadOnly(); },
         [](QPlainTextEdit* p) { p->cut(); },
         [](QPlainTextEdit* p, bool) {
             return !p->isReadOnly() && p->textCursor().hasSelection();
         }},
        {"EditCopyItem", [](QsciScintilla* e) { e->copy(); },
         [](QsciScintilla* e, bool) { return e->hasSelectedText(); },
         [](QPlainTextEdit* p) { p->copy(); },
         [](QPlainTextEdit* p, bool) { return p->textCursor().hasSelection(); }},
        {"EditPasteItem", [](QsciScintilla* e) { e->paste(); },
         [](QsciScintilla* e, bool text) { return !e->isReadOnly() && text; },
         [](QPlainTextEdit* p) { p->paste(); },
         [](QPlainTextEdit* p, bool text) { return !p->isReadOnly() && text; }},
        {"EditDeleteItem", [](QsciScintilla* e) { e->removeSelectedText(); },
         [](QsciScintilla*, bool) { return true; },
         [](QPlainTextEdit* p) { p->textCursor().removeSelectedText(); },
         [](QPlainTextEdit* p, bool) {
             return !p->isReadOnly() && p->textCursor().hasSelection();
         }},
        {"EditSelectAllItem", [](QsciScintilla* e) { e->selectAll(); },
         [](QsciScintilla*, bool) { return true; }, [](QPlainTextEdit* p) { p->selectAll(); },
         [](QPlainTextEdit*, bool) { return true; }},
    };
    return table;
}

} // namespace

EditActions::EditActions(MainWindowApi& main, QObject* parent) : QObject(parent), main_(main) {
    for (const EditCommand& command : table()) {
        bindCommand(main_.action(QString::fromLatin1(command.item)), main_.dialogParent(),
                    [this, &command] {
                        // The target is looked up when the command runs, not when it is bound, so
                        // one binding serves whichever control has the focus. With no target
                        // neither branch runs.
                        if (auto* editor = qobject_cast<QsciScintilla*>(target_.data()))
                            command.onEditor(editor);
                        else if (auto* pane = qobject_cast<QPlainTextEdit*>(target_.data()))
                            command.onPane(pane);
                        // The command itself can change what is possible next: undoing the last
                        // step, for example, leaves nothing to undo.
                        update();
                    });
    }
    // The router's idea of the focus: a menu opened from the keyboard keeps
    // the control the user was in.
    InputRouter& router = main_.inputRouter();
    connect(&router, &InputRouter::focusedControlChanged, this,
            [this](QWidget* now) { focusChanged(now); });
    // The signal only reports later changes, so a control that already has the focus is picked up
    // here.
    focusChanged(router.focusedControl());
    // The clipboard is asked once per change, not at every keystroke: on X11
    // each question is a round trip to the clipboard's owner.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        clipboardHasText_ = !QApplication::clipboard()->text().isEmpty();
        update();
    });
    clipboardHasText_ = !QApplication::clipboard()->text().isEmpty();
    // Needed even after focusChanged above: that call returns early when there is no control, and
    // otherwise ran before the clipboard was read, leaving Paste disabled.
    update();
}

// Climbs from the focused widget to the nearest enclosing editor or pane, since the focus may sit
// on a child inside it. A focus outside both kinds gives no target.
void EditActions::focusChanged(QWidget* now) {
    QWidget* control = nullptr;
    for (QWidget* w = now; w != nullptr && control == nullptr; w = w->parentWidget()) {
        if (qobject_cast<QsciScintilla*>(w) || qobject_cast<QPlainTextEdit*>(w))
            control = w;
    }
    // Without this return, a focus move within one control would connect its signals again and run
    // update twice per change.
    if (control == target_)
        return;
    // A control that was destroyed has already cleared target_ and taken its connections along.
    if (target_)
        disconnect(target_, nullptr, this, nullptr);
    target_ = control;
    if (control == nullptr) {
        update();
        return;
    }
    if (auto* editor = qobject_cast<QsciScintilla*>(control)) {
        // The selection decides Cut and Copy, the text decides Undo.
        connect(editor, &QsciScintilla::selectionChanged, this, &EditActions::update);
        connect(editor, &QsciScintilla::textChanged, this, &EditActions::update);
    } else if (auto* pane = qobject_cast<QPlainTextEdit*>(control)) {
        connect(pane, &QPlainTextEdit::selectionChanged, this, &EditActions::update);
    }
    // Qt clears the QPointer before it emits destroyed, so update finds no target and disables
    // every action.
    connect(control, &QObject::destroyed, this, &EditActions::update);
    update();
}

void EditActions::update() {
    auto* editor = qobject_cast<QsciScintilla*>(target_.data());
    auto* pane = qobject_cast<QPlainTextEdit*>(target_.data());
    // A control that is no longer shown cannot be acted on.
    bool live = target_ && target_->isVisible();
    for (const EditCommand& command : table()) {
        // At most one of the two casts succeeds, and with neither the action is disabled. A
        // read-only pane with a selection, for instance, gets Copy and Select All but not Cut,
        // Paste or Delete.
        bool can = live && ((editor && command.editorCan(editor, clipboardHasText_)) ||
                            (pane && command.paneCan(pane, clipboardHasText_)));
        main_.action(QString::fromLatin1(command.item))->setEnabled(can);
    }
}

} // namespace sorvide::shell
