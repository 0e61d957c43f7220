/*
 * Ties the Lisp editing aids to the installed editors through one shared popup menu, the Redo
 * command and two stages of the input router. The constructor fills the menu and registers the
 * stages; install() adds an editor to the list that find() and focusedEditor() search. Events then
 * come in through shortcutKey or routeEditorEvent, where returning true means the event has been
 * dealt with. Aids that must follow the editor's own handling go through afterDefault, which sends
 * the event again while redispatching_ lets it pass untouched.
 */
#include "EditingAids.h"

#include "AppError.h"
#include "EditorText.h"
#include "ErrorBox.h"
#include "HighlighterSymbols.h"
#include "InputRouter.h"
#include "LispEditing.h"
#include "MainWindowApi.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <Qsci/qsciscintilla.h>

namespace sorvide::docs {

namespace {

// A hint is "tooltip|status text", or one text serving as both.
void setHint(QAction* action, const QString& hint) {
    // Without a bar the index is -1 and the whole text serves twice. In "Cut|Cuts the selection"
    // the bar is at 3, so the tooltip is "Cut" and the status text starts at 4.
    qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption, const char* shortcut,
                 const QString& hint) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // The keys are shown here but taken by EditingAids' own watch, so they
    // never compete with the same keys of the main menu.
    item->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    item->setShortcutContext(Qt::WidgetShortcut);
    setHint(item, hint);
    return item;
}

void addSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

// Looks through each action's full list of shortcuts, whether the action is enabled or not, so a
// disabled item's key is still recognized.
bool hasKey(const QList<QAction*>& actions, const QKeySequence& key) {
    for (QAction* action : actions) {
        if (action->shortcuts().contains(key))
            return true;
    }
    return false;
}

// The selection with every line break as CR LF, as the interpreter reads it.
QString selectedLines(QsciScintilla& editor) {
    // CR LF stands first in the pattern so that the pair matches as one break. Tried after the
    // single characters, it would match twice and come out as two line breaks.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return selectedText(editor).replace(lineBreak, QStringLiteral("\r\n"));
}

} // namespace

// The default topic search looks its action up at each run, not here. The lambdas and main_ hold
// references, so `main` must outlive this object.
EditingAids::EditingAids(shell::MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main),
      topicSearch_([&main] { main.action(QStringLiteral("HelpIndexItem"))->trigger(); }),
      flash_(main.inputRouter()) {
    QMenu* popup = main_.editorPopupMenu();
    QWidget* window = main_.dialogParent();
    popupSelectItem_ =
        addItem(popup, "PopupSelectItem", tr("Select Complete Paragraph"), "Alt+P",
                tr("Selects the text that begins and ends with the corresponding pair of parens"));
    shell::bindCommand(popupSelectItem_, window, [this] { popupSelectItemClick(); });
    popupLoadSelectedItem_ = addItem(popup, "PopupLoadSelectedItem", tr("Load Selected Text"),
                                     "Alt+L", tr("Loads the selected text"));
    shell::bindCommand(popupLoadSelectedItem_, window, [this] { popupLoadSelectedItemClick(); });
    addSeparator(popup, "PopupN1");

    // Cut, Copy and Paste are the main window's edit commands under a second name.
    auto mirror = [&](const char* name, const QString& caption, const char* shortcut,
                      const QString& hint, const char* command) {
        // The item copies its source's enabling now and again at each change, and a click triggers
        // the source itself. With the item as context, the link ends when the item is destroyed.
        QAction* source = main_.action(QString::fromLatin1(command));
        QAction* item = addItem(popup, name, caption, shortcut, hint);
        item->setEnabled(source->isEnabled());
        connect(source, &QAction::changed, item,
                [item, source] { item->setEnabled(source->isEnabled()); });
        connect(item, &QAction::triggered, source, &QAction::trigger);
        return item;
    };
    popupCutItem_ =
        mirror("PopupCutItem", tr("Cu&t"), "Ctrl+X",
               tr("Cut|Cuts the selection and puts it on the Clipboard"), "EditCutItem");
    popupCopyItem_ =
        mirror("PopupCopyItem", tr("&Copy"), "Ctrl+C",
               tr("Copy|Copies the selection and puts it on the Clipboard"), "EditCopyItem");
    popupPasteItem_ =
        mirror("PopupPasteItem", tr("&Paste"), "Ctrl+V",
               tr("Paste|Inserts the Clipboard contents at the insertion point"), "EditPasteItem");
    addSeparator(popup, "PopupN2");
    popupTopicSearchItem_ = addItem(popup, "PopupTopicSearchItem", tr("Topic Search"), "F1",
                                    tr("Searches the related topic"));
    shell::bindCommand(popupTopicSearchItem_, window, [this] { topicSearch_(); });
    // The enabling depends on the selection, so it is worked out afresh each time the menu is
    // about to open.
    connect(popup, &QMenu::aboutToShow, this,
            [this] { shell::runGuarded(main_.dialogParent(), [this] { popupMenuPopup(); }); });

    shell::bindCommand(main_.action(QStringLiteral("EditRedoItem")), window,
                       [this] { editRedoItemClick(); });
    connect(main_.menu(QStringLiteral("EditMenu")), &QMenu::aboutToShow, this,
            [this] { editMenuItemClick(); });

    shell::InputRouter& router = main_.inputRouter();
    router.setStage(
        shell::InputRouter::Stage::MenuState, this,
        [this](QObject* watched, QEvent* event) { return shortcutKey(watched, event); });
    router.setStage(
        shell::InputRouter::Stage::EditorAids, this,
        [this](QObject* watched, QEvent* event) { return routeEditorEvent(watched, event); });
}

void EditingAids::install(QsciScintilla* editor) {
    install(editor, highlighterSymbolTest(*editor));
}

void EditingAids::install(QsciScintilla* editor, SymbolTest isSymbolAt) {
    // Key and focus events arrive at the editor but mouse events at its viewport, so both are kept
    // for find() to match.
    editors_.append(Hooked{editor, editor->viewport(), std::move(isSymbolAt)});
    connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
        // The guarded pointer may already be cleared when destroyed() arrives, so null entries are
        // dropped along with the matching one. `gone` is only compared by address, as its derived
        // parts no longer exist.
        editors_.removeIf(
            [gone](const Hooked& h) { return h.editor == nullptr || h.editor == gone; });
    });
}

void EditingAids::setTopicSearch(std::function<void()> topicSearch) {
    topicSearch_ = std::move(topicSearch);
}

QsciScintilla* EditingAids::Hooked::live() const {
    // The cast gives null both for a cleared pointer and for an object whose QsciScintilla part
    // has already been destroyed.
    return qobject_cast<QsciScintilla*>(editor.data());
}

QsciScintilla* EditingAids::focusedEditor() const {
    QWidget* focused = main_.inputRouter().focusedControl();
    for (const Hooked& hooked : editors_) {
        QsciScintilla* editor = hooked.live();
        if (editor != nullptr && editor == focused)
            return editor;
    }
    return nullptr;
}

// The result points into editors_, so it holds only until the list next changes. A result that is
// not null has a live() editor, which routeEditorEvent relies on when it dereferences it.
const EditingAids::Hooked* EditingAids::find(const QObject* object) const {
    for (const Hooked& hooked : editors_) {
        // Without the null test, a null `object` would match an entry whose pointers have been
        // cleared.
        if (object != nullptr && (hooked.editor == object || hooked.viewport == object))
            return hooked.live() != nullptr ? &hooked : nullptr;
    }
    return nullptr;
}

void EditingAids::flashMatchingParen(QsciScintilla* editor) {
    if (const Hooked* hooked = find(editor))
        flash_.flash(*editor, hooked->isSymbolAt);
}

void EditingAids::popupMenuPopup() {
    QsciScintilla* editor = focusedEditor();
    if (editor == nullptr)
        return;
    // The two items are opposites: with text selected only loading is offered, without it only
    // selecting. With no focused editor both keep their last state.
    bool selected = hasSelection(*editor);
    popupSelectItem_->setEnabled(!selected);
    popupLoadSelectedItem_->setEnabled(selected);
}

void EditingAids::popupSelectItemClick() {
    if (QsciScintilla* editor = focusedEditor())
        selectCompleteParagraph(*editor);
}

void EditingAids::popupLoadSelectedItemClick() {
    if (QsciScintilla* editor = focusedEditor())
        main_.sendCommand(selectedLines(*editor));
}

// Runs when the Edit menu opens and also before one of its keys is judged, since a key can be used
// without the menu ever opening.
void EditingAids::editMenuItemClick() {
    if (QsciScintilla* editor = focusedEditor())
        main_.action(QStringLiteral("EditRedoItem"))->setEnabled(editor->isRedoAvailable());
}

void EditingAids::editRedoItemClick() {
    if (QsciScintilla* editor = focusedEditor())
        editor->redo();
}

// Qt first offers a key to the focused widget as ShortcutOverride; if that is accepted, the key
// comes back as an ordinary KeyPress instead of firing a shortcut. Alt+P thus passes here twice:
// the override refreshes the enabling and claims the key, the press triggers the item.
bool EditingAids::shortcutKey(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());

    // Done before Qt looks for a matching shortcut, so that Redo is judged by the editor's present
    // undo history and not by its state when the menu was last open.
    if (type == QEvent::ShortcutOverride &&
        hasKey(main_.menu(QStringLiteral("EditMenu"))->actions(), key))
        shell::runGuarded(main_.dialogParent(), [this] { editMenuItemClick(); });
    const Hooked* hooked = find(watched);
    // Only the editor itself counts here; find() would also accept its viewport.
    if (hooked == nullptr || hooked->editor != watched ||
        !hasKey(main_.editorPopupMenu()->actions(), key))
        return false;
    // Stays null for the other popup keys, such as Ctrl+X, which are left to go on their way.
    QAction* own = nullptr;
    for (QAction* item : {popupSelectItem_, popupLoadSelectedItem_}) {
        if (item->shortcut() == key)
            own = item;
    }
    if (type == QEvent::ShortcutOverride) {
        shell::runGuarded(main_.dialogParent(), [this] { popupMenuPopup(); });
        if (own == nullptr)
            return false;
        // Claimed for the editor, so it arrives as a key press, taken below.
        event->accept();
        return true;
    }
    if (own == nullptr)
        return false;
    // A disabled item takes the key all the same.
    event->accept();

    // The enabling read here was set by the override that came before this press.
    if (own->isEnabled())
        own->trigger();
    return true;
}

bool EditingAids::routeEditorEvent(QObject* watched, QEvent* event) {
    const Hooked* hooked = find(watched);
    // While afterDefault sends an event again, it must reach the editor; handling it here would
    // start the same round once more.
    if (hooked == nullptr || redispatching_)
        return false;
    return editorEvent(*hooked->live(), watched, event);
}

bool EditingAids::editorEvent(QsciScintilla& editor, QObject* watched, QEvent* event) {
    bool onText = watched == editor.viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        parenKey_.pressed(*static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::KeyRelease:
        // The key tracker is asked first, so it sees each release even while paren matching is
        // off.
        if (parenKey_.released(*static_cast<QKeyEvent*>(event)) && main_.parenMatching())
            shell::runGuarded(main_.dialogParent(),
                              [this, &editor] { flashMatchingParen(&editor); });
        return false;
    case QEvent::FocusIn:
        // Tested against the editor so that one change of focus does not clamp for the viewport as
        // well.
        if (!onText)
            clampCaretToLineEnd(editor);
        return false;
    case QEvent::MouseButtonPress:
        // A right click leaves the caret and the selection where they were.
        if (!onText || static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return false;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
        if (!onText || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // The editor places the caret in its own handling of the release, so the clamp has to come
        // after it. The event has then been delivered, and true keeps it from being delivered
        // twice.
        afterDefault(watched, event, [&editor] { clampCaretToLineEnd(editor); });
        return true;
    case QEvent::MouseButtonDblClick:
        if (!onText || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // After the editor's own word selection.
        afterDefault(watched, event, [&editor] { selectCompleteParagraph(editor); });
        return true;
    case QEvent::ContextMenu:
        // popup() returns at once, without waiting for a choice; its aboutToShow signal sets the
        // enabling.
        main_.editorPopupMenu()->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        event->accept();
        return true;
    default:
        return false;
    }
}

void EditingAids::afterDefault(QObject* watched, QEvent* event, const std::function<void()>& then) {
    // The editor's handling may destroy the widget, and `then` holds a reference to the editor, so
    // it runs only if the widget survived.
    QPointer<QObject> alive = watched;
    // sendEvent passes through the event filters again, so the flag must be up before the call and
    // down right after it.
    redispatching_ = true;
    QCoreApplication::sendEvent(watched, event);
    redispatching_ = false;
    if (alive)
        shell::runGuarded(main_.dialogParent(), then);
}

} // namespace sorvide::docs
