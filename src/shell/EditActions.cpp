#include "EditActions.h"

#include "AppError.h"
#include "MainWindowApi.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <Qsci/qsciscintilla.h>
#include <functional>

namespace {

// One row per standard action: what it does on an editor and on a plain
// text pane, and when each can do it.
struct EditCommand {
    const char* item;
    std::function<void(QsciScintilla*)> onEditor;
    std::function<bool(QsciScintilla*)> editorCan;
    std::function<void(QPlainTextEdit*)> onPane;
    std::function<bool(QPlainTextEdit*)> paneCan;
};

bool ClipboardHasText() {
    return !QApplication::clipboard()->text().isEmpty();
}

const std::vector<EditCommand>& Table() {
    static const std::vector<EditCommand> table = {
        {"EditUndoItem", [](QsciScintilla* e) { e->undo(); },
         [](QsciScintilla* e) { return e->isUndoAvailable(); },
         [](QPlainTextEdit* p) { p->undo(); },
         [](QPlainTextEdit* p) { return !p->isReadOnly() && p->document()->isUndoAvailable(); }},
        {"EditCutItem", [](QsciScintilla* e) { e->cut(); },
         [](QsciScintilla* e) { return e->hasSelectedText() && !e->isReadOnly(); },
         [](QPlainTextEdit* p) { p->cut(); },
         [](QPlainTextEdit* p) { return !p->isReadOnly() && p->textCursor().hasSelection(); }},
        {"EditCopyItem", [](QsciScintilla* e) { e->copy(); },
         [](QsciScintilla* e) { return e->hasSelectedText(); },
         [](QPlainTextEdit* p) { p->copy(); },
         [](QPlainTextEdit* p) { return p->textCursor().hasSelection(); }},
        {"EditPasteItem", [](QsciScintilla* e) { e->paste(); },
         [](QsciScintilla* e) { return !e->isReadOnly() && ClipboardHasText(); },
         [](QPlainTextEdit* p) { p->paste(); },
         [](QPlainTextEdit* p) { return !p->isReadOnly() && ClipboardHasText(); }},
        {"EditDeleteItem", [](QsciScintilla* e) { e->removeSelectedText(); },
         [](QsciScintilla*) { return true; },
         [](QPlainTextEdit* p) { p->textCursor().removeSelectedText(); },
         [](QPlainTextEdit* p) { return !p->isReadOnly() && p->textCursor().hasSelection(); }},
        {"EditSelectAllItem", [](QsciScintilla* e) { e->selectAll(); },
         [](QsciScintilla*) { return true; }, [](QPlainTextEdit* p) { p->selectAll(); },
         [](QPlainTextEdit*) { return true; }},
    };
    return table;
}

} // namespace

EditActions::EditActions(MainWindowApi& main, QObject* parent) : QObject(parent), main_(main) {
    for (const EditCommand& command : Table()) {
        BindCommand(main_.Action(QString::fromLatin1(command.item)), main_.Window(),
                    [this, &command] {
                        if (auto* editor = qobject_cast<QsciScintilla*>(target_.data()))
                            command.onEditor(editor);
                        else if (auto* pane = qobject_cast<QPlainTextEdit*>(target_.data()))
                            command.onPane(pane);
                        Update();
                    });
    }
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &EditActions::Update);
    Update();
}

void EditActions::FocusChanged(QWidget* now) {
    QWidget* control = nullptr;
    for (QWidget* w = now; w != nullptr && control == nullptr; w = w->parentWidget()) {
        if (qobject_cast<QsciScintilla*>(w) || qobject_cast<QPlainTextEdit*>(w))
            control = w;
    }
    if (control == target_)
        return;
    if (target_)
        disconnect(target_, nullptr, this, nullptr);
    target_ = control;
    if (control == nullptr) {
        Update();
        return;
    }
    if (auto* editor = qobject_cast<QsciScintilla*>(control)) {
        connect(editor, &QsciScintilla::selectionChanged, this, &EditActions::Update);
        connect(editor, &QsciScintilla::textChanged, this, &EditActions::Update);
    } else if (auto* pane = qobject_cast<QPlainTextEdit*>(control)) {
        connect(pane, &QPlainTextEdit::selectionChanged, this, &EditActions::Update);
    }
    connect(control, &QObject::destroyed, this, &EditActions::Update);
    Update();
}

void EditActions::Update() {
    auto* editor = qobject_cast<QsciScintilla*>(target_.data());
    auto* pane = qobject_cast<QPlainTextEdit*>(target_.data());
    // A control that is no longer shown cannot be acted on.
    bool live = target_ && target_->isVisible();
    for (const EditCommand& command : Table()) {
        bool can =
            live && ((editor && command.editorCan(editor)) || (pane && command.paneCan(pane)));
        main_.Action(QString::fromLatin1(command.item))->setEnabled(can);
    }
}
