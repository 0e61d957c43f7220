#include "MainWindow.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "CommandPane.h"
#include "Commands.h"
#include "DockPanels.h"
#include "DocumentFileWatcher.h"
#include "DocumentRecovery.h"
#include "DocumentWindow.h"
#include "EditActions.h"
#include "EditingAids.h"
#include "ErrorBox.h"
#include "FileCommands.h"
#include "HelpCommands.h"
#include "InputRouter.h"
#include "InterpreterLink.h"
#include "InterpreterSession.h"
#include "OutputView.h"
#include "OutputWindow.h"
#include "PlotCapture.h"
#include "PlotDataDialog.h"
#include "SearchCommands.h"
#include "SessionSettings.h"
#include "ShortcutPrecedence.h"
#include "ToolIcons.h"
#include "WindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <unistd.h>

namespace sorvide::shell {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(tr("Sorvane IDE"));
    router_ = new InputRouter(this);
    endProgram_ = [] { _exit(0); };
    // The window opens maximized; laying it out at that size from the start
    // gives the docked output window its third of the width it will show at.
    if (QScreen* display = QGuiApplication::primaryScreen())
        resize(display->availableGeometry().size());

    clientArea_ = new QMdiArea(this);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    clientArea_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(clientArea_);
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu"));

    buildMenus();
    buildControlBar();
    buildStatusBar();

    // Input passes the router's stages in their fixed order, whatever order
    // the components that fill them are made in.
    shortcuts_ = new ShortcutPrecedence(
        *router_, [this] { editActions_->update(); }, this);
    for (QAction* action : std::as_const(actions_))
        shortcuts_->add(action);
    editActions_ = new EditActions(*this, this);
    connect(qApp, &QApplication::focusChanged, this, [this] { updateFindEnabled(); });
    editingAids_ = new docs::EditingAids(*this, this);
    windowCommands_ = new WindowCommands(*this, this);

    // Creation, in order: the start directory; the interpreter; the output
    // window, docked at the left; the shared dialogs; the directory last
    // announced.
    startDir_ = QDir::currentPath();
    interpreter_ = new link::InterpreterLink(*this, this);
    outputWindow_ = new link::OutputWindow(*this, interpreter_->session().lines(), this);
    connect(interpreter_, &link::InterpreterLink::linesChanged, outputWindow_,
            &link::OutputWindow::refreshPane);
    channel_ = new link::CommandChannel(*this, interpreter_->session(), this);
    auto* paneSlot = controlBar_->findChild<QWidget*>(QStringLiteral("CommandPaneSlot"));
    commandPane_ = new link::CommandPane(*channel_, *this, paneSlot);
    paneSlot->layout()->addWidget(commandPane_);
    installEditorAids(*commandPane_);
    commandPane_->setFocus();
    docking_ = new DockPanels(*this, *outputWindow_, *action("WindowOutputItem"), this);
    bindCommand(action("WindowOutputItem"), this, [this] { showOutputWindow(); });
    showOutputWindow();

    fileCommands_ = new docs::FileCommands(*this, this);
    recovery_ =
        new docs::DocumentRecovery(*this, *fileCommands_, docs::RecoveryStore::defaultRoot(), this);
    connect(fileCommands_, &docs::FileCommands::documentOpened, recovery_,
            [this](docs::DocumentWindow* document) { recovery_->track(*document); });
    connect(recovery_, &docs::DocumentRecovery::autosaveFailed, this,
            &MainWindow::showStatusNotice);
    connect(fileCommands_->fileWatcher(), &docs::DocumentFileWatcher::notice, this,
            &MainWindow::showStatusNotice);
    connect(&interpreter_->session(), &link::InterpreterSession::statusNotice, this,
            &MainWindow::showStatusNotice);
    // Once the window shows: what a run that did not end cleanly left.
    QTimer::singleShot(0, recovery_, &docs::DocumentRecovery::offerLeftovers);
    searchCommands_ = new docs::SearchCommands(
        *this, [this] { return activeDocumentEditor(); }, this);

    helpCommands_ = new help::HelpCommands(*this, this);
    plotDataDialog_ = new plot::PlotDataDialog(this);
    plot::bindSPlotCommand(*this, *plotDataDialog_);
    // Every line the reader stores passes the plot-message scanner, in order.
    plotCapture_ = new plot::PlotCapture(*this, this);
    interpreter_->session().setLineStoredHook([this](QStringView lastLine, qsizetype seen) {
        plotCapture_->scanPlotMessages(lastLine, seen);
    });

    bindCommand(action("FileExitItem"), this, [this] { close(); });
    restoreSession();
}

MainWindow::~MainWindow() {
    // The components call back into this window; they go, newest first, while
    // it is still whole, before the widgets and the action table they use.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    recovery_->endCleanly();
    delete recovery_;
    qDeleteAll(clientArea_->subWindowList());
    delete plotCapture_;
    delete plotDataDialog_;
    delete helpCommands_;
    delete searchCommands_;
    delete fileCommands_;
    delete commandPane_;
    delete channel_;
    delete outputWindow_;
    delete interpreter_;
    delete windowCommands_;
    delete editingAids_;
    delete editActions_;
}

QString MainWindow::sessionFile() {
    return SessionSettings::defaultPath();
}

namespace {

const QList<QPair<QString, Qt::DockWidgetArea>> kAreaNames = {
    {QStringLiteral("left"), Qt::LeftDockWidgetArea},
    {QStringLiteral("right"), Qt::RightDockWidgetArea},
    {QStringLiteral("top"), Qt::TopDockWidgetArea},
    {QStringLiteral("bottom"), Qt::BottomDockWidgetArea},
    {QStringLiteral("floating"), Qt::NoDockWidgetArea}};

} // namespace

// Whatever the file holds, a part that does not fit is left at its start value.
void MainWindow::restoreSession() {
    const SessionSettings saved = SessionSettings::read(sessionFile());
    geometryRestored_ = !saved.geometry.isEmpty() && restoreGeometry(saved.geometry);
    if (!saved.windowState.isEmpty())
        restoreState(saved.windowState);
    for (const auto& [name, area] : kAreaNames) {
        if (name == saved.outputArea)
            docking_->restore(area, saved.outputSize);
    }
    commandPane_->restoreHistory(saved.history);
}

// Not being able to keep the session never stops the program from closing.
void MainWindow::saveSession() {
    SessionSettings session;
    session.geometry = saveGeometry();
    session.windowState = saveState();
    if (outputWindow_ != nullptr && outputWindow_->isVisible()) {
        for (const auto& [name, area] : kAreaNames) {
            if (area == docking_->area())
                session.outputArea = name;
        }
        session.outputSize = docking_->areaSize();
    }
    session.history = commandPane_->history().entries();
    try {
        session.write(sessionFile());
    } catch (const AppError& error) {
        qWarning("SorvIDE: the session could not be kept: %s", qPrintable(error.message()));
    }
}

void MainWindow::showAtStart() {
    if (geometryRestored_)
        show();
    else
        showMaximized();
}

void MainWindow::openDocuments(const QStringList& files) {
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        runGuarded(this, [this, path] {
            changeDirectory(QFileInfo(path).absolutePath());
            fileCommands_->openDocument(path);
        });
    }
}

void MainWindow::buildMenus() {
    for (const MenuSpec& spec : mainMenuTable()) {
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
                target = menu;
                continue;
            case ItemKind::Submenu: {
                QMenu* sub = target->addMenu(tr(item.caption));
                sub->setObjectName(QString::fromLatin1(item.name));
                sub->menuAction()->setObjectName(QString::fromLatin1(item.name));
                sub->menuAction()->setStatusTip(longHint(tr(item.hint)));
                // The submenu's key only names it; it runs nothing of its own.
                sub->menuAction()->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                menus_.insert(sub->objectName(), sub);
                actions_.insert(sub->objectName(), sub->menuAction());
                target = sub;
                continue;
            }
            case ItemKind::Command:
                break;
            }
            auto* action = new QAction(tr(item.caption), this);
            action->setObjectName(QString::fromLatin1(item.name));
            QString hint = tr(item.hint);
            action->setToolTip(shortHint(hint));
            action->setStatusTip(longHint(hint));
            if (*item.shortcut != '\0') {
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                action->setShortcutContext(Qt::ApplicationShortcut);
                // The function keys show their key name on the tool bar.
                if (action->text() == QLatin1String("Function"))
                    action->setIconText(QString::fromLatin1(item.shortcut));
            }
            action->setCheckable(item.checkable);
            action->setEnabled(!item.disabledAtStart);
            target->addAction(action);
            addAction(action);
            actions_.insert(action->objectName(), action);
        }
    }
    action("ParenMatchingItem")->setChecked(true);
}

void MainWindow::buildControlBar() {
    controlBar_ = new QToolBar(tr("Control bar"), this);
    controlBar_->setObjectName(QStringLiteral("ControlBar"));
    controlBar_->setMovable(false);
    controlBar_->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, controlBar_);

    auto* speedBars = new QWidget(controlBar_);
    auto* rows = new QVBoxLayout(speedBars);
    rows->setContentsMargins(2, 0, 2, 0);
    rows->setSpacing(0);
    QWidget* funcKeys = nullptr;
    for (const ToolBarSpec& bar : toolBarTable()) {
        bool keys = QLatin1String(bar.name) == QLatin1String("FuncKeysSpeedBar");
        auto* holder = new QWidget(keys ? controlBar_ : speedBars);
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
            button->setFocusPolicy(Qt::NoFocus);
            QString hint = tr(spec.hint);
            button->setToolTip(shortHint(hint));
            button->setStatusTip(longHint(hint));
            QAction* action = this->action(QString::fromLatin1(spec.action));
            if (keys) {
                QFont bold = button->font();
                bold.setBold(true);
                bold.setPixelSize(11);
                button->setFont(bold);
                button->setText(action->iconText());
            } else {
                button->setIcon(toolIcon(QString::fromLatin1(spec.icon)));
                button->setIconSize(QSize(16, 16));
            }
            // The button runs the same command as its menu item and follows its
            // enabled state, but keeps its own hint.
            button->setEnabled(action->isEnabled());
            connect(action, &QAction::changed, button,
                    [button, action] { button->setEnabled(action->isEnabled()); });
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            if (keys)
                grid->addWidget(button, index / 4, index % 4);
            else
                grid->addWidget(button, 0, index);
            ++index;
        }
        if (keys) {
            funcKeys = holder;
        } else {
            grid->setColumnStretch(index, 1);
            rows->addWidget(holder);
        }
    }
    // The command pane comes first; its component puts itself into this slot.
    auto* paneSlot = new QWidget(controlBar_);
    paneSlot->setObjectName(QStringLiteral("CommandPaneSlot"));
    paneSlot->setFixedSize(534, 74);
    auto* paneLayout = new QVBoxLayout(paneSlot);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    controlBar_->addWidget(paneSlot);
    controlBar_->addWidget(speedBars);
    controlBar_->addWidget(funcKeys);
}

void MainWindow::buildStatusBar() {
    statusLine_ = new QStatusBar(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setSizeGripEnabled(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    statusLine_->setFont(font);
    static const int widths[4] = {600, 150, 70, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(statusLine_);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        panels_[i]->setAlignment(i == 1 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        statusLine_->addWidget(panels_[i]);
    }
    panels_[0]->setText(tr("Ready"));
    setStatusBar(statusLine_);
}

bool MainWindow::event(QEvent* event) {
    // The long hint of whatever is under the mouse goes to panel 0.
    if (event->type() == QEvent::StatusTip) {
        panels_[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::showStatusNotice(const QString& text) {
    panels_[0]->setText(text);
}

QString MainWindow::panelText(int panel) const {
    return panels_[panel]->text();
}

QAction* MainWindow::action(const QString& name) const {
    QAction* action = actions_.value(name, nullptr);
    Q_ASSERT_X(action != nullptr, "TMainForm::Action", qPrintable(name));
    return action;
}

QMenu* MainWindow::menu(const QString& name) const {
    QMenu* menu = menus_.value(name, nullptr);
    Q_ASSERT_X(menu != nullptr, "TMainForm::Menu", qPrintable(name));
    return menu;
}

void MainWindow::installEditorAids(QsciScintilla& editor) {
    editingAids_->install(&editor);
}

bool MainWindow::parenMatching() const {
    return action("ParenMatchingItem")->isChecked();
}

bool MainWindow::interpreterReady() const {
    return interpreter_ != nullptr && interpreter_->session().interpreterReady();
}

void MainWindow::sendCommand(const QString& text) {
    channel_->sendCommand(text);
}

void MainWindow::changeDirectory(const QString& dir) {
    channel_->changeDirectory(dir);
}

bool MainWindow::activeChildIsDocument() const {
    return activeDocumentEditor() != nullptr;
}

QsciScintilla* MainWindow::activeDocumentEditor() const {
    return fileCommands_ != nullptr ? fileCommands_->activeDocumentEditor() : nullptr;
}

void MainWindow::setMenusEnabled(bool value) {
    menusEnabled_ = value;
    action("ProcessLoadItem")->setEnabled(value && interpreterReady());
    for (const char* name :
         {"FileSaveItem", "FileSaveAsItem", "FilePrintItem", "EditReplaceItem", "EditGoToItem"})
        action(QString::fromLatin1(name))->setEnabled(value);
    updateFindEnabled();
}

void MainWindow::updateFindEnabled() {
    QWidget* focus = QApplication::focusWidget();
    // Focus moves while the windows are torn down: a half-destroyed output
    // window is no longer one.
    auto* output = qobject_cast<link::OutputWindow*>(static_cast<QObject*>(outputWindow_));
    QWidget* pane = output != nullptr ? output->pane() : nullptr;
    const bool inPane =
        pane != nullptr && focus != nullptr && (focus == pane || pane->isAncestorOf(focus));
    action("EditFindItem")->setEnabled(menusEnabled_ || inPane);
}

void MainWindow::updateLoadCommand() {
    if (activeChildIsDocument())
        action("ProcessLoadItem")->setEnabled(interpreterReady());
}

void MainWindow::setCaretText(const QString& text) {
    panels_[1]->setText(text);
}

void MainWindow::setModified(bool modified) {
    panels_[2]->setText(modified ? tr("Modified") : QString());
}

bool MainWindow::isModified() const {
    return panels_[2]->text() == tr("Modified");
}

void MainWindow::showOutputWindow() {
    docking_->showOutputWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    handleClose();
}

bool MainWindow::confirmClose() {
    // The child windows first, most recently focused first; a refusal keeps
    // everything as it is.
    if (!fileCommands_->confirmCloseAll())
        return false;
    try {
        // Only a running interpreter can be busy; one that is missing or has
        // ended is no reason to ask, nor is a Break that cannot be written a
        // reason to stay.
        if (!interpreterReady() && interpreter_->session().running()) {
            QMessageBox question(QMessageBox::Information, tr("Information"),
                                 tr("Calculate session in progress. Terminate?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, this);
            question.setObjectName(QStringLiteral("TerminateQuestion"));
            if (question.exec() != QMessageBox::Ok)
                return false;
            try {
                channel_->sendBreak();
            } catch (...) {
            }
        }
    } catch (...) {
        // Errors of the close query keep the window open without a message.
        return false;
    }
    // A recent-files list that cannot be written (a read-only or full config
    // folder) is reported once and does not keep the program from closing.
    try {
        fileCommands_->saveRecentFiles();
    } catch (const AppError& error) {
        showErrorBox(this, error.message());
    }
    saveSession();
    return true;
}

void MainWindow::handleClose() {
    // Every document has been saved or given up: nothing is left to recover.
    recovery_->endCleanly();
    // The output window goes with the lines it shows; destroying the link
    // ends the interpreter, and the program ends with it.
    delete outputWindow_;
    outputWindow_ = nullptr;
    delete interpreter_;
    interpreter_ = nullptr;
    endProgram_();
}

void MainWindow::endInOrder() {
    interpreter_->session().stop();
    try {
        fileCommands_->saveRecentFiles();
    } catch (...) {
        // A recent-files list that cannot be written does not hold up the end.
    }
    saveSession();
    recovery_->autosaveNow();
    recovery_->flush();
    endProgram_();
}

} // namespace sorvide::shell
