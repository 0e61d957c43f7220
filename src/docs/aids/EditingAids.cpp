#include "EditingAids.h"

#include "AppError.h"
#include "EditorText.h"
#include "HighlighterSymbols.h"
#include "MainWindowApi.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <Qsci/qsciscintilla.h>

namespace {

// A hint is "tooltip|status text", or one text serving as both.
void SetHint(QAction* action, const QString& hint) {
    qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const char* shortcut,
                 const QString& hint) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // The keys are shown here but taken by EditingAids' own watch, so they
    // never compete with the same keys of the main menu.
    item->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    item->setShortcutContext(Qt::WidgetShortcut);
    SetHint(item, hint);
    return item;
}

void AddSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

bool HasKey(const QList<QAction*>& actions, const QKeySequence& key) {
    for (QAction* action : actions) {
        if (action->shortcuts().contains(key))
            return true;
    }
    return false;
}

// The selection with every line break as CR LF, as the interpreter reads it.
QString SelectedLines(QsciScintilla& editor) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return SelectedText(editor).replace(lineBreak, QStringLiteral("\r\n"));
}

} // namespace

// Watches every key before the main window's shortcut handling judges it.
class EditingAids::ShortcutWatch : public QObject {
public:
    explicit ShortcutWatch(EditingAids& aids) : QObject(&aids), aids_(aids) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return aids_.ShortcutKey(watched, event);
    }

private:
    EditingAids& aids_;
};

EditingAids::EditingAids(MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main),
      topicSearch_([&main] { main.Action(QStringLiteral("HelpIndexItem"))->trigger(); }) {
    QMenu* popup = main_.EditorPopupMenu();
    QWidget* window = main_.Window();
    PopupSelectItem =
        AddItem(popup, "PopupSelectItem", tr("Select Complete Paragraph"), "Alt+P",
                tr("Selects the text that begins and ends with the corresponding pair of parens"));
    BindCommand(PopupSelectItem, window, [this] { PopupSelectItemClick(); });
    PopupLoadSelectedItem = AddItem(popup, "PopupLoadSelectedItem", tr("Load Selected Text"),
                                    "Alt+L", tr("Loads the selected text"));
    BindCommand(PopupLoadSelectedItem, window, [this] { PopupLoadSelectedItemClick(); });
    AddSeparator(popup, "PopupN1");

    // Cut, Copy and Paste are the main window's edit commands under a second name.
    auto mirror = [&](const char* name, const QString& caption, const char* shortcut,
                      const QString& hint, const char* command) {
        QAction* source = main_.Action(QString::fromLatin1(command));
        QAction* item = AddItem(popup, name, caption, shortcut, hint);
        item->setEnabled(source->isEnabled());
        connect(source, &QAction::changed, item,
                [item, source] { item->setEnabled(source->isEnabled()); });
        connect(item, &QAction::triggered, source, &QAction::trigger);
        return item;
    };
    PopupCutItem = mirror("PopupCutItem", tr("Cu&t"), "Ctrl+X",
                          tr("Cut|Cuts the selection and puts it on the Clipboard"), "EditCutItem");
    PopupCopyItem =
        mirror("PopupCopyItem", tr("&Copy"), "Ctrl+C",
               tr("Copy|Copies the selection and puts it on the Clipboard"), "EditCopyItem");
    PopupPasteItem =
        mirror("PopupPasteItem", tr("&Paste"), "Ctrl+V",
               tr("Paste|Inserts the Clipboard contents at the insertion point"), "EditPasteItem");
    AddSeparator(popup, "PopupN2");
    PopupTopicSearchItem = AddItem(popup, "PopupTopicSearchItem", tr("Topic Search"), "F1",
                                   tr("Searches the related topic"));
    BindCommand(PopupTopicSearchItem, window, [this] { topicSearch_(); });
    connect(popup, &QMenu::aboutToShow, this,
            [this] { RunGuarded(main_.Window(), [this] { PopupMenuPopup(); }); });

    BindCommand(main_.Action(QStringLiteral("EditRedoItem")), window,
                [this] { EditRedoItemClick(); });
    connect(main_.Menu(QStringLiteral("EditMenu")), &QMenu::aboutToShow, this,
            [this] { EditMenuItemClick(); });

    watch_ = new ShortcutWatch(*this);
    qApp->installEventFilter(watch_);
}

EditingAids::~EditingAids() {
    qApp->removeEventFilter(watch_);
}

void EditingAids::Install(QsciScintilla* editor) {
    Install(editor, HighlighterSymbolTest(*editor));
}

void EditingAids::Install(QsciScintilla* editor, SymbolTest isSymbolAt) {
    editors_.append(Hooked{editor, editor->viewport(), std::move(isSymbolAt)});
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
        editors_.removeIf(
            [gone](const Hooked& h) { return h.editor == nullptr || h.editor == gone; });
    });
}

void EditingAids::SetTopicSearch(std::function<void()> topicSearch) {
    topicSearch_ = std::move(topicSearch);
}

QsciScintilla* EditingAids::Hooked::Live() const {
    return qobject_cast<QsciScintilla*>(editor.data());
}

QsciScintilla* EditingAids::FocusedEditor() const {
    for (const Hooked& hooked : editors_) {
        QsciScintilla* editor = hooked.Live();
        if (editor != nullptr && editor->hasFocus())
            return editor;
    }
    return nullptr;
}

const EditingAids::Hooked* EditingAids::Find(const QObject* object) const {
    for (const Hooked& hooked : editors_) {
        if (object != nullptr && (hooked.editor == object || hooked.viewport == object))
            return hooked.Live() != nullptr ? &hooked : nullptr;
    }
    return nullptr;
}

void EditingAids::FlashMatchingParen(QsciScintilla* editor) {
    if (const Hooked* hooked = Find(editor))
        flash_.Flash(*editor, hooked->isSymbolAt);
}

void EditingAids::PopupMenuPopup() {
    QsciScintilla* editor = FocusedEditor();
    if (editor == nullptr)
        return;
    bool selected = HasSelection(*editor);
    PopupSelectItem->setEnabled(!selected);
    PopupLoadSelectedItem->setEnabled(selected);
}

void EditingAids::PopupSelectItemClick() {
    if (QsciScintilla* editor = FocusedEditor())
        SelectCompleteParagraph(*editor);
}

void EditingAids::PopupLoadSelectedItemClick() {
    if (QsciScintilla* editor = FocusedEditor())
        main_.SendCommand(SelectedLines(*editor));
}

void EditingAids::EditMenuItemClick() {
    if (QsciScintilla* editor = FocusedEditor())
        main_.Action(QStringLiteral("EditRedoItem"))->setEnabled(editor->isRedoAvailable());
}

void EditingAids::EditRedoItemClick() {
    if (QsciScintilla* editor = FocusedEditor())
        editor->redo();
}

bool EditingAids::ShortcutKey(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());

    if (type == QEvent::ShortcutOverride &&
        HasKey(main_.Menu(QStringLiteral("EditMenu"))->actions(), key))
        RunGuarded(main_.Window(), [this] { EditMenuItemClick(); });
    const Hooked* hooked = Find(watched);
    if (hooked == nullptr || hooked->editor != watched ||
        !HasKey(main_.EditorPopupMenu()->actions(), key))
        return false;
    QAction* own = nullptr;
    for (QAction* item : {PopupSelectItem, PopupLoadSelectedItem}) {
        if (item->shortcut() == key)
            own = item;
    }
    if (type == QEvent::ShortcutOverride) {
        RunGuarded(main_.Window(), [this] { PopupMenuPopup(); });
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

    if (own->isEnabled())
        own->trigger();
    return true;
}

bool EditingAids::eventFilter(QObject* watched, QEvent* event) {
    const Hooked* hooked = Find(watched);
    if (hooked == nullptr || redispatching_)
        return false;
    return EditorEvent(*hooked->Live(), watched, event);
}

bool EditingAids::EditorEvent(QsciScintilla& editor, QObject* watched, QEvent* event) {
    bool onText = watched == editor.viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        parenKey_.Pressed(*static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::KeyRelease:
        if (parenKey_.Released(*static_cast<QKeyEvent*>(event)) && main_.ParenMatching())
            RunGuarded(main_.Window(), [this, &editor] { FlashMatchingParen(&editor); });
        return false;
    case QEvent::FocusIn:
        if (!onText)
            ClampCaretToLineEnd(editor);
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
        AfterDefault(watched, event, [&editor] { ClampCaretToLineEnd(editor); });
        return true;
    case QEvent::MouseButtonDblClick:
        if (!onText || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // After the editor's own word selection.
        AfterDefault(watched, event, [&editor] { SelectCompleteParagraph(editor); });
        return true;
    case QEvent::ContextMenu:
        main_.EditorPopupMenu()->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        event->accept();
        return true;
    default:
        return false;
    }
}

void EditingAids::AfterDefault(QObject* watched, QEvent* event, const std::function<void()>& then) {
    QPointer<QObject> alive = watched;
    redispatching_ = true;
    QCoreApplication::sendEvent(watched, event);
    redispatching_ = false;
    if (alive)
        RunGuarded(main_.Window(), then);
}
