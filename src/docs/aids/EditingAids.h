#pragma once

// The Lisp editing aids as the editors see them: the shared context menu
// `PopupMenu` with its items and enabling, Edit > Redo, and an installer that
// hooks an editor's events to the aids (paren flash on the release of ")",
// paragraph selection on double-click, the caret clamp on click and focus,
// the context menu on right click without moving the caret).

#include "LispEditing.h"
#include "ParenScan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class MainWindowApi;
class QAction;
class QsciScintilla;

class EditingAids : public QObject {
    Q_OBJECT
public:
    // Fills main.EditorPopupMenu() and binds Edit > Redo. Create it after the
    // main window's own shortcut handling, so its shortcut watch runs first.
    EditingAids(MainWindowApi& main, QObject* parent);
    ~EditingAids() override;

    // Hooks `editor`'s events to the aids; `isSymbolAt` is the "Symbol" test
    // the paren flash relies on, by default through the editor's highlighter.
    void Install(QsciScintilla* editor);
    void Install(QsciScintilla* editor, SymbolTest isSymbolAt);

    // What "Topic Search" runs; by default the main window's Help > Topic Search.
    void SetTopicSearch(std::function<void()> topicSearch);

    // The installed editor that has the keyboard focus, if any.
    QsciScintilla* FocusedEditor() const;

    // The paren flash on an installed editor, when Paren Matching is checked.
    void FlashMatchingParen(QsciScintilla* editor);
    bool ParenFlashing() const { return flash_.Active(); }

    void PopupMenuPopup();
    void PopupSelectItemClick();
    void PopupLoadSelectedItemClick();
    void EditMenuItemClick();
    void EditRedoItemClick();

    QAction* PopupSelectItem = nullptr;
    QAction* PopupLoadSelectedItem = nullptr;
    QAction* PopupCutItem = nullptr;
    QAction* PopupCopyItem = nullptr;
    QAction* PopupPasteItem = nullptr;
    QAction* PopupTopicSearchItem = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Held as plain objects: an editor being destroyed still gets events
    // while it is no longer a QsciScintilla, and Live() then says so.
    struct Hooked {
        QPointer<QObject> editor;
        QPointer<QObject> viewport;
        SymbolTest isSymbolAt;
        QsciScintilla* Live() const;
    };

    class ShortcutWatch;

    const Hooked* Find(const QObject* object) const;
    bool EditorEvent(QsciScintilla& editor, QObject* watched, QEvent* event);
    void AfterDefault(QObject* watched, QEvent* event, const std::function<void()>& then);
    // Runs the menus' enabling before one of their keys is judged; true
    // when the key is a popup item's own and was taken.
    bool ShortcutKey(QObject* watched, QEvent* event);

    MainWindowApi& main_;
    QList<Hooked> editors_;
    std::function<void()> topicSearch_;
    ParenFlash flash_;
    ParenKey parenKey_;
    ShortcutWatch* watch_ = nullptr;
    bool redispatching_ = false;
};
