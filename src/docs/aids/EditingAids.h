#pragma once

#include "ParenFlash.h"
#include "ParenKey.h"
#include "ParenScan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QsciScintilla;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::docs {

// The Lisp editing aids as the editors see them: the shared context menu
// `popupMenu` with its items and enabling, Edit > Redo, and an installer that
// hooks an editor's events to the aids (paren flash on the release of ")",
// paragraph selection on double-click, the caret clamp on click and focus,
// the context menu on right click without moving the caret).

class EditingAids : public QObject {
    Q_OBJECT
public:
    // Fills main.editorPopupMenu(), binds Edit > Redo, and takes the input
    // router's MenuState and EditorAids stages.
    EditingAids(shell::MainWindowApi& main, QObject* parent);

    // Hooks `editor`'s events to the aids; `isSymbolAt` is the "Symbol" test
    // the paren flash relies on, by default through the editor's highlighter.
    void install(QsciScintilla* editor);
    void install(QsciScintilla* editor, SymbolTest isSymbolAt);

    // What "Topic Search" runs; by default the main window's Help > Topic Search.
    void setTopicSearch(std::function<void()> topicSearch);

    // The installed editor that has the keyboard focus (or had it when the
    // menu bar took the keyboard), if any.
    QsciScintilla* focusedEditor() const;

    // The paren flash on an installed editor, when Paren Matching is checked.
    void flashMatchingParen(QsciScintilla* editor);
    bool parenFlashing() const { return flash_.active(); }

    void popupMenuPopup();
    void popupSelectItemClick();
    void popupLoadSelectedItemClick();
    void editMenuItemClick();
    void editRedoItemClick();

private:
    QAction* popupSelectItem_ = nullptr;
    QAction* popupLoadSelectedItem_ = nullptr;
    QAction* popupCutItem_ = nullptr;
    QAction* popupCopyItem_ = nullptr;
    QAction* popupPasteItem_ = nullptr;
    QAction* popupTopicSearchItem_ = nullptr;

public:
    QAction* popupSelectItem() const { return popupSelectItem_; }
    QAction* popupLoadSelectedItem() const { return popupLoadSelectedItem_; }
    QAction* popupCutItem() const { return popupCutItem_; }
    QAction* popupCopyItem() const { return popupCopyItem_; }
    QAction* popupPasteItem() const { return popupPasteItem_; }
    QAction* popupTopicSearchItem() const { return popupTopicSearchItem_; }

private:
    // Held as plain objects: an editor being destroyed still gets events
    // while it is no longer a QsciScintilla, and live() then says so.
    struct Hooked {
        QPointer<QObject> editor;
        QPointer<QObject> viewport;
        SymbolTest isSymbolAt;
        QsciScintilla* live() const;
    };

    const Hooked* find(const QObject* object) const;
    bool routeEditorEvent(QObject* watched, QEvent* event);
    bool editorEvent(QsciScintilla& editor, QObject* watched, QEvent* event);
    void afterDefault(QObject* watched, QEvent* event, const std::function<void()>& then);
    // Runs the menus' enabling before one of their keys is judged; true
    // when the key is a popup item's own and was taken.
    bool shortcutKey(QObject* watched, QEvent* event);

    shell::MainWindowApi& main_;
    QList<Hooked> editors_;
    std::function<void()> topicSearch_;
    ParenFlash flash_;
    ParenKey parenKey_;
    bool redispatching_ = false;
};

} // namespace sorvide::docs
