/*
 * Builds the main window from the command tables, creates the components that do the work, and
 * forwards the window interface's calls to them. Actions and menus are kept by object name, and
 * tool buttons, components and enabling code all reach them through Action and Menu. The
 * constructor's order matters, because later components use the actions, slots and pointers set up
 * earlier, and the destructor takes the components down explicitly. Closing runs FormCloseQuery
 * first and, if nothing refuses, FormClose, which destroys the output window and calls EndProgram.
 */
#include "Main.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "CommandPane.h"
#include "Commands.h"
#include "DockPanels.h"
#include "EditActions.h"
#include "EditingAids.h"
#include "FileCommands.h"
#include "HelpCommands.h"
#include "InterpreterSession.h"
#include "Output.h"
#include "PlotCapture.h"
#include "PlotDlg.h"
#include "SearchCommands.h"
#include "ShortcutPrecedence.h"
#include "ToolIcons.h"
#include "WindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <unistd.h>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Sorvane IDE"));
    // _exit ends the process at once, without destructors or exit handlers, so whatever must be
    // kept has to be written before FormClose calls this.
    EndProgram = [] { _exit(0); };
    // The window opens maximized; laying it out at that size from the start
    // gives the docked output window its third of the width it will show at.
    if (QScreen* display = QGuiApplication::primaryScreen())
        resize(display->availableGeometry().size());

    ClientArea = new QMdiArea(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(ClientArea);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));

    // The menus come first: the control bar looks up its actions by name and copies their icon
    // text and enabled state.
    BuildMenus();
    BuildControlBar();
    BuildStatusBar();

    // The callback reads editActions_ when it runs, not here, so it must not be called before the
    // pointer is set a few lines below.
    shortcuts_ = new ShortcutPrecedence([this] { editActions_->Update(); }, this);
    // as_const keeps the loop from detaching the shared map. Submenu actions are in it too, so
    // their keys are added as well.
    for (QAction* action : std::as_const(actions_))
        shortcuts_->Add(action);
    qApp->installEventFilter(shortcuts_);
    editActions_ = new EditActions(*this, this);
    // The aids watch keys too, and must see them before the shortcut filter.
    editingAids_ = new EditingAids(*this, this);
    // Handing *this to components during construction means they may use only what exists by then:
    // the menus, bars and document area, and the components made above them.
    windowCommands_ = new WindowCommands(*this, this);

    // Creation, in order: the start directory; the output window, docked at
    // the left; the shared dialogs; the directory last announced.
    startDir_ = QDir::currentPath();
    OutputForm = new TOutputForm(*this, this);
    channel_ = new CommandChannel(*this, *OutputForm, this);
    // Found by the object name given in BuildControlBar; the two names have to stay the same, as
    // the result is used without a null check.
    auto* paneSlot = ControlBar->findChild<QWidget*>(QStringLiteral("CommandPaneSlot"));
    CommandPane = new SynEditCommand(*channel_, *this, paneSlot);
    paneSlot->layout()->addWidget(CommandPane);
    // Goes through editingAids_, which therefore has to exist before the command pane is set up.
    InstallEditorAids(*CommandPane);
    CommandPane->setFocus();
    docking_ = new DockPanels(*this, *OutputForm, *Action("WindowOutputItem"), this);
    BindCommand(Action("WindowOutputItem"), this, [this] { WindowOutputItemClick(); });
    // Runs the command once at start to place the output window. It calls through docking_, so it
    // cannot move above that line.
    WindowOutputItemClick();

    fileCommands_ = new FileCommands(*this, this);
    // The editor is asked for at each search, so a search follows the active document instead of
    // keeping a pointer to one that may be closed.
    searchCommands_ = new SearchCommands(
        *this, [this] { return ActiveDocumentEditor(); }, this);

    helpCommands_ = new HelpCommands(*this, this);
    PlotDataDlg = new TPlotDataDlg(this);
    BindSPlotCommand(*this, *PlotDataDlg);
    // Every line the reader stores passes the plot-message scanner, in order.
    plotCapture_ = new PlotCapture(*this, this);
    // Set only after plotCapture_ exists, because the hook calls it without a check.
    OutputForm->Session().SetLineStoredHook(
        [this](const QString& lastLine) { plotCapture_->ScanPlotMessages(lastLine); });

    BindCommand(Action("FileExitItem"), this, [this] { close(); });
}

// Deleting a QObject takes it out of its parent's child list, so nothing deleted here is deleted
// again by the base class. With the key filter removed first, no key can reach the edit actions
// through the shortcut callback after they are gone.
TMainForm::~TMainForm() {
    // The components call back into this window; they go, newest first, while
    // it is still whole, before the widgets and the action table they use.
    qApp->removeEventFilter(shortcuts_);
    // subWindowList returns a copy, so windows leaving the area as they die do not disturb the
    // loop.
    qDeleteAll(ClientArea->subWindowList());
    delete plotCapture_;
    delete PlotDataDlg;
    delete helpCommands_;
    delete searchCommands_;
    delete fileCommands_;
    delete CommandPane;
    delete channel_;
    // Null after FormClose has run, in which case this does nothing.
    delete OutputForm;
    delete windowCommands_;
    delete editingAids_;
    delete editActions_;
}

void TMainForm::BuildMenus() {
    // Each menu is a flat list of items, and target is the menu that receives the next one. For
    // the items A, Submenu S, B, SubmenuEnd, C, the top menu gets A, S and C, and S gets B.
    for (const MenuSpec& spec : MainMenuTable()) {
        QMenu* menu = menuBar()->addMenu(tr(spec.caption));
        menu->setObjectName(QString::fromLatin1(spec.name));
        menu->menuAction()->setStatusTip(tr(spec.hint));
        menus_.insert(menu->objectName(), menu);
        QMenu* target = menu;
        for (const MenuItemSpec& item : spec.items) {
            switch (item.kind) {
            case ItemKind::Separator:
                target->addSeparator();
                continue;
            case ItemKind::SubmenuEnd:
                // Returns to the top menu, not to an enclosing submenu, so the table can nest only
                // one level deep.
                target = menu;
                continue;
            case ItemKind::Submenu: {
                QMenu* sub = target->addMenu(tr(item.caption));
                sub->setObjectName(QString::fromLatin1(item.name));
                // The menu and its action share one name, so Menu and Action both find the submenu
                // by it.
                sub->menuAction()->setObjectName(QString::fromLatin1(item.name));
                sub->menuAction()->setStatusTip(LongHint(tr(item.hint)));
                // The submenu's key only names it; it runs nothing of its own.
                sub->menuAction()->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                menus_.insert(sub->objectName(), sub);
                actions_.insert(sub->objectName(), sub->menuAction());
                target = sub;
                continue;
            }
            case ItemKind::Command:
                // Only commands leave the switch this way; the other kinds continue with the next
                // item and skip the code below.
                break;
            }
            auto* action = new QAction(tr(item.caption), this);
            action->setObjectName(QString::fromLatin1(item.name));
            QString hint = tr(item.hint);
            action->setToolTip(ShortHint(hint));
            action->setStatusTip(LongHint(hint));
            // An item without a key has an empty string here; a null pointer would be
            // dereferenced.
            if (*item.shortcut != '\0') {
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                // Works from every window of the application, so the keys still act while the
                // output window floats and has the focus.
                action->setShortcutContext(Qt::ApplicationShortcut);
                // The function keys show their key name on the tool bar.
                if (action->text() == QLatin1String("Function"))
                    action->setIconText(QString::fromLatin1(item.shortcut));
            }
            action->setCheckable(item.checkable);
            action->setEnabled(!item.disabledAtStart);
            target->addAction(action);
            // Adding the action to the window as well ties its shortcut to the window and not to
            // the menu alone.
            addAction(action);
            // Names have to be unique: a second item with the same name would replace the first in
            // the map.
            actions_.insert(action->objectName(), action);
        }
    }
    // setChecked has no effect on an action that is not checkable, so the table has to mark this
    // item as checkable. ParenMatching reads the state back.
    Action("ParenMatchingItem")->setChecked(true);
}

// Ordinary bars become rows stacked in one widget, while the function keys get their own grid
// beside them. The actions must exist already.
void TMainForm::BuildControlBar() {
    ControlBar = new QToolBar(tr("Control bar"), this);
    ControlBar->setObjectName(QStringLiteral("ControlBar"));
    ControlBar->setMovable(false);
    ControlBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, ControlBar);

    auto* speedBars = new QWidget(ControlBar);
    auto* rows = new QVBoxLayout(speedBars);
    rows->setContentsMargins(2, 0, 2, 0);
    rows->setSpacing(0);
    // Set by the one bar named FuncKeysSpeedBar. The table needs exactly one, since the widget is
    // added to the bar without a check at the end and a second would replace the first.
    QWidget* funcKeys = nullptr;
    for (const ToolBarSpec& bar : ToolBarTable()) {
        bool keys = QLatin1String(bar.name) == QLatin1String("FuncKeysSpeedBar");
        auto* holder = new QWidget(keys ? ControlBar : speedBars);
        holder->setObjectName(QString::fromLatin1(bar.name));
        auto* grid = new QGridLayout(holder);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        int index = 0;
        for (const ToolButtonSpec& spec : bar.buttons) {
            auto* button = new QToolButton(holder);
            button->setObjectName(QString::fromLatin1(spec.name));
            button->setAutoRaise(true);
            button->setFixedSize(23, 22);
            // A click leaves the focus in the text control, so commands such as Copy still act on
            // the control the user was in.
            button->setFocusPolicy(Qt::NoFocus);
            QString hint = tr(spec.hint);
            button->setToolTip(ShortHint(hint));
            button->setStatusTip(LongHint(hint));
            QAction* action = Action(QString::fromLatin1(spec.action));
            if (keys) {
                QFont bold = button->font();
                bold.setBold(true);
                bold.setPixelSize(11);
                button->setFont(bold);
                // For the function keys this is the key name that BuildMenus put into the icon
                // text.
                button->setText(action->iconText());
            } else {
                button->setIcon(ToolIcon(QString::fromLatin1(spec.icon)));
                button->setIconSize(QSize(16, 16));
            }
            // The button runs the same command as its menu item and follows its
            // enabled state, but keeps its own hint.
            button->setEnabled(action->isEnabled());
            // The signal also fires for changes of text or icon, where this just sets the same
            // state again. With the button as context, the connection ends when the button is
            // destroyed.
            connect(action, &QAction::changed, button,
                    [button, action] { button->setEnabled(action->isEnabled()); });
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            // Function keys fill rows of four: index 5 lands in row 1, column 1. Other bars use a
            // single row.
            if (keys)
                grid->addWidget(button, index / 4, index % 4);
            else
                grid->addWidget(button, 0, index);
            ++index;
        }
        if (keys) {
            funcKeys = holder;
        } else {
            // The empty column after the last button takes the spare width, which keeps the
            // buttons together at the left.
            grid->setColumnStretch(index, 1);
            rows->addWidget(holder);
        }
    }
    // The command pane comes first; its component puts itself into this slot.
    auto* paneSlot = new QWidget(ControlBar);
    // The constructor searches for this name, and uses the layout set below, to put the command
    // pane in.
    paneSlot->setObjectName(QStringLiteral("CommandPaneSlot"));
    paneSlot->setFixedSize(534, 74);
    auto* paneLayout = new QVBoxLayout(paneSlot);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    ControlBar->addWidget(paneSlot);
    ControlBar->addWidget(speedBars);
    ControlBar->addWidget(funcKeys);
}

void TMainForm::BuildStatusBar() {
    StatusLine = new QStatusBar(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setSizeGripEnabled(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    StatusLine->setFont(font);
    static const int widths[4] = {600, 150, 70, 50};
    // Panel 0 shows hints, panel 1 the caret text and panel 2 the modified mark; the setters
    // further down rely on these positions.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(StatusLine);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        panels_[i]->setAlignment(i == 1 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        StatusLine->addWidget(panels_[i]);
    }
    panels_[0]->setText(tr("Ready"));
    setStatusBar(StatusLine);
}

// Handles status tips here instead of in QMainWindow, which would show them as a temporary message
// and hide the panels meanwhile.
bool TMainForm::event(QEvent* event) {
    // The long hint of whatever is under the mouse goes to panel 0.
    if (event->type() == QEvent::StatusTip) {
        // An empty tip clears the panel, so the initial text does not come back after the first
        // hint.
        panels_[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// The panel must be 0 to 3; the index is not checked.
QString TMainForm::PanelText(int panel) const {
    return panels_[panel]->text();
}

// An unknown name is a programming error: debug builds stop at the assertion, while builds without
// assertions return null, which the callers here use unchecked. Submenu names work too.
QAction* TMainForm::Action(const QString& name) const {
    QAction* action = actions_.value(name, nullptr);
    Q_ASSERT_X(action != nullptr, "TMainForm::Action", qPrintable(name));
    return action;
}

// Finds top menus as well as submenus, with the same rule for unknown names as Action.
QMenu* TMainForm::Menu(const QString& name) const {
    QMenu* menu = menus_.value(name, nullptr);
    Q_ASSERT_X(menu != nullptr, "TMainForm::Menu", qPrintable(name));
    return menu;
}

void TMainForm::InstallEditorAids(QsciScintilla& editor) {
    editingAids_->Install(&editor);
}

bool TMainForm::ParenMatching() const {
    return Action("ParenMatchingItem")->isChecked();
}

bool TMainForm::InterpreterReady() const {
    // There is no output window early in construction or after FormClose, and both count as not
    // ready.
    return OutputForm != nullptr && OutputForm->Session().InterpreterReady();
}

void TMainForm::SendCommand(const QString& text) {
    channel_->SendCommand(text);
}

void TMainForm::ChangeDirectory(const QString& dir) {
    channel_->ChangeDirectory(dir);
}

bool TMainForm::ActiveChildIsDocument() const {
    return ActiveDocumentEditor() != nullptr;
}

QsciScintilla* TMainForm::ActiveDocumentEditor() const {
    // Null until the constructor has made the file commands; until then no document counts as
    // active.
    return fileCommands_ != nullptr ? fileCommands_->ActiveDocumentEditor() : nullptr;
}

// Switches the commands that need a document. Loading also needs a ready interpreter, so with true
// during a calculation the save, print and search items are enabled but ProcessLoadItem stays off.
void TMainForm::MenuEnabled(bool value) {
    Action("ProcessLoadItem")->setEnabled(value && InterpreterReady());
    for (const char* name : {"FileSaveItem", "FileSaveAsItem", "FilePrintItem", "EditFindItem",
                             "EditReplaceItem", "EditGoToItem"})
        Action(QString::fromLatin1(name))->setEnabled(value);
}

// Follows the interpreter's state between calls of MenuEnabled. Without an active document the
// item keeps the state it has.
void TMainForm::UpdateLoadCommand() {
    if (ActiveChildIsDocument())
        Action("ProcessLoadItem")->setEnabled(InterpreterReady());
}

void TMainForm::SetCaretText(const QString& text) {
    panels_[1]->setText(text);
}

// The panel's text is itself the stored flag, which GetModified reads back. Other text in panel 2
// would make it report false.
void TMainForm::SetModified(bool modified) {
    panels_[2]->setText(modified ? tr("Modified") : QString());
}

bool TMainForm::GetModified() const {
    // Both sides go through the same translation, so the wording here and in SetModified must stay
    // identical.
    return panels_[2]->text() == tr("Modified");
}

void TMainForm::WindowOutputItemClick() {
    docking_->WindowOutputItemClick();
}

// An ignored event leaves the window open and everything running. Once accepted, FormClose
// normally does not return, since EndProgram ends the process.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

bool TMainForm::FormCloseQuery() {
    // The child windows first, most recently focused first; a refusal keeps
    // everything as it is.
    if (!fileCommands_->FormCloseQueryAll())
        return false;
    try {
        // Not ready is taken as a calculation still running. OK sends a break and goes on closing;
        // Cancel, or dismissing the box, keeps the window open, although the documents have
        // already agreed to close.
        if (!InterpreterReady()) {
            QMessageBox question(QMessageBox::Information, tr("Information"),
                                 tr("Calculate session in progress. Terminate?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, this);
            question.setObjectName(QStringLiteral("TerminateQuestion"));
            if (question.exec() != QMessageBox::Ok)
                return false;
            channel_->SpeedButtonBreakClick();
        }
        // Comes last, so a refused close does not write the list. If saving throws, the handler
        // below turns it into a refusal.
        fileCommands_->SaveMRU();
        return true;
    } catch (...) {
        // Errors of the close query keep the window open without a message.
        return false;
    }
}

void TMainForm::FormClose() {
    // Destroying the output window ends the interpreter; the program ends with it.
    delete OutputForm;
    // Matters when EndProgram has been replaced and returns: InterpreterReady then answers false,
    // and the destructor's delete does nothing.
    OutputForm = nullptr;
    EndProgram();
}
