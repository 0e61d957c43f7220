#include "CodeEditor.h"
#include "CommandPane.h"
#include "DesktopKeys.h"
#include "DialogAnswerer.h"
#include "DocumentRecovery.h"
#include "DocumentWindow.h"
#include "FileCommands.h"
#include "InterpreterLink.h"
#include "InterpreterSession.h"
#include "MainWindow.h"
#include "OutputView.h"
#include "OutputWindow.h"
#include "SessionSettings.h"
#include "SignalWatcher.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <csignal>
#include <memory>

using namespace sorvide::link;
using namespace sorvide::shell;

namespace {

// Fixture for one test: a shown main window whose end-of-program hook only counts, so that a test
// can close it and still go on checking.
struct Window {
    Window() : form(std::make_unique<MainWindow>()) {
        form->setEndProgram([this] { ++ended; });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Readiness comes from a child process, so the check is repeated while events run. After
        // it a test may send a command or close without first waiting for the prompt.
        QTRY_VERIFY(form->interpreterReady());
    }
    // Adds a bare editor as a child window, without the document commands that opening a file
    // would bring. The text doubles as the window title, by which windowMenuListsChildren finds
    // "one". The child window takes ownership, so the returned pointer is good only while that
    // window lives. Focus may arrive later; callers wait for hasFocus() before they send keys.
    QsciScintilla* addEditor(const QString& text) {
        auto* editor = new QsciScintilla;
        editor->setText(text);
        QMdiSubWindow* sub = form->clientArea()->addSubWindow(editor);
        sub->setWindowTitle(text);
        sub->show();
        editor->setFocus();
        return editor;
    }
    DialogAnswerer answers; // outlives the window, which may ask as it goes
    std::unique_ptr<MainWindow> form;
    // Runs of the end hook: 1 after a close that went through, still 0 after one that was
    // cancelled.
    int ended = 0;
};

int leftDockWidth(MainWindow& form) {
    return form.outputWindow()->width();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startState();
    void menuEnabledSwitchesDocumentCommands();
    void longHintGoesToPanelZero();
    void menuShortcutsWinOverEditorBindings();
    void editActionsFollowTheFocus();
    void findSearchesTheFocusedOutputPane();
    void windowMenuListsChildren();
    void dockingAreasOpenToAThird();
    void closingTheOutputWindowAndBringingItBack();
    void closeQueryAsksWhileInterpreterBusy();
    void closeReportsAnUnwritableRecentFilesListOnce();
    void commandPaneBreaksLinesAndSendsOnEnter();
    void menuShortcutsWinInTheCommandPane();
    void sessionIsKeptBetweenRuns();
    void damagedSessionStartsAsAFirstRun();
    void commandLineFilesOpenAsDocuments();
    void doubleClickOnAParen();
    void noShortcutIsADesktopKey();
    void closeWithAnEndedInterpreterAsksNothing();
    void endInOrderKillsTheGroupAndKeepsAutosaves();
    void endingSignalsReachTheWindow_data();
    void endingSignalsReachTheWindow();
    void everyShortcutIsItsOwn();
};

// The IDE starts the interpreter it finds in its start directory: here the
// stand-in, in a directory of its own.
void TestMainWindow::initTestCase() {
    // Static, because the directory must outlast this function: it stays the current directory for
    // all later tests and is removed when the program exits.
    static QTemporaryDir startDir;
    QVERIFY(startDir.isValid());
    QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + "/sorvane-standin",
                        startDir.filePath("sorvane")));
    QVERIFY(QDir::setCurrent(startDir.path()));
    // The interpreter process inherits this variable, so it must be set before the first window
    // starts one. interpreterInput() looks for the log in the same directory.
    qputenv("SORVANE_STANDIN_LOG", startDir.path().toLocal8Bit());
}

// Every test starts as a first run; the one that tests the keeping makes its own.
void TestMainWindow::init() {
    // The result is ignored: remove() returns false when there is no file, and that is the state
    // wanted here.
    QFile::remove(MainWindow::sessionFile());
}

namespace {

// What the stand-in interpreter has read from its input so far.
QByteArray interpreterInput() {
    // A log that cannot be opened counts as no input yet, so a caller can take the length first
    // and later compare only what was added. The path follows the current directory, so a test
    // that changes it must change it back.
    QFile log(QDir::current().filePath("stdin.bin"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace

void TestMainWindow::startState() {
    Window w;
    MainWindow& form = *w.form;
    QCOMPARE(form.windowTitle(), QString("Sorvane IDE"));
    QCOMPARE(form.panelText(0), QString("Ready"));
    for (const char* name : {"FileSaveItem", "FileSaveAsItem", "FileCloseAllItem", "EditRedoItem",
                             "EditFindItem", "EditReplaceItem", "EditGoToItem", "ProcessLoadItem"})
        QVERIFY2(!form.action(name)->isEnabled(), name);
    // Print is on at the start although setMenusEnabled(false) turns it off, so the start state is
    // not the same as the switched-off state of the next test.
    for (const char* name : {"FileNewItem", "FileOpenItem", "FilePrintItem", "ProcessBreakItem",
                             "KeysF7Item", "HelpAboutItem"})
        QVERIFY2(form.action(name)->isEnabled(), name);
    QVERIFY(form.parenMatching());
    QVERIFY(form.action("WindowOutputItem")->isChecked());
    QCOMPARE(form.dockWidgetArea(form.outputWindow()), Qt::LeftDockWidgetArea);
    // A third of the window within 8 pixels: in a window 1200 wide, dock widths from 392 to 408
    // pass.
    QVERIFY2(qAbs(leftDockWidth(form) - form.width() / 3) <= 8,
             qPrintable(QString("%1 of %2").arg(leftDockWidth(form)).arg(form.width())));
    // The function-key buttons show their key names and run the menu items.
    auto* f5 = form.findChild<QToolButton*>("SpeedButtonF5");
    QCOMPARE(f5->text(), QString("F5"));
    // The spy counts only signals emitted after it is made, so it has to come before the click.
    QSignalSpy f5Runs(form.action("KeysF5Item"), &QAction::triggered);
    f5->click();
    QCOMPARE(f5Runs.count(), 1);
    QCOMPARE(form.findChild<QToolButton*>("SpeedButtonPlot")->toolTip(), QString("Plot"));
}

void TestMainWindow::menuEnabledSwitchesDocumentCommands() {
    Window w;
    MainWindow& form = *w.form;
    // No document is open here: the switch alone has to enable these items.
    form.setMenusEnabled(true);
    for (const char* name : {"FileSaveItem", "FileSaveAsItem", "FilePrintItem", "EditFindItem",
                             "EditReplaceItem", "EditGoToItem"})
        QVERIFY2(form.action(name)->isEnabled(), name);
    auto* save = form.findChild<QToolButton*>("SpeedButtonSave");
    QVERIFY(save->isEnabled());
    // Load also needs the interpreter at its prompt.
    QVERIFY(form.action("ProcessLoadItem")->isEnabled());
    form.sendCommand("print busy");
    // The switch is thrown again while the interpreter is busy: it must not turn Load on by
    // itself.
    form.setMenusEnabled(true);
    QVERIFY(!form.action("ProcessLoadItem")->isEnabled());
    form.setMenusEnabled(false);
    QVERIFY(!form.action("FilePrintItem")->isEnabled());
    QVERIFY(!save->isEnabled());
}

void TestMainWindow::longHintGoesToPanelZero() {
    Window w;
    auto* button = w.form->findChild<QToolButton*>("SpeedButtonInfo");
    QCOMPARE(button->toolTip(), QString("Info"));
    // Qt sends this event when the pointer enters a widget with a status tip. Sending it by hand
    // needs no mouse movement, and sendEvent() delivers it before returning, so the panel can be
    // compared at once.
    QStatusTipEvent hover(button->statusTip());
    QApplication::sendEvent(button, &hover);
    QCOMPARE(w.form->panelText(0), QString("Shows the system status"));
    // The braces matter: with parentheses the line would declare a function. An empty tip is what
    // follows when the pointer leaves; the panel then goes blank, not back to "Ready".
    QStatusTipEvent away{QString()};
    QApplication::sendEvent(button, &away);
    QCOMPARE(w.form->panelText(0), QString());
}

void TestMainWindow::menuShortcutsWinOverEditorBindings() {
    Window w;
    QsciScintilla* editor = w.addEditor("first\nsecond");
    // Without the focus in the editor, the keys below would say nothing about which of the two
    // bindings wins.
    QTRY_VERIFY(editor->hasFocus());
    QSignalSpy top(w.form->action("ProcessTopItem"), &QAction::triggered);
    // Ctrl+T would swap the two lines in the editor; the Top command runs instead.
    QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(top.count(), 1);
    QCOMPARE(editor->text(), QString("first\nsecond"));
    // Ctrl+L would cut the line; Load is disabled, takes the key, and runs nothing.
    QSignalSpy load(w.form->action("ProcessLoadItem"), &QAction::triggered);
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
    // A count of 0 alone could also mean that the key went on to the editor. The unchanged text
    // rules that out.
    QCOMPARE(load.count(), 0);
    QCOMPARE(editor->text(), QString("first\nsecond"));
    // Keys no menu item carries still reach the editor.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    // The "!" shows where the caret is: after Ctrl+End it lands behind "second", at the end of the
    // last line.
    QTest::keyClicks(editor, "!");
    QCOMPARE(editor->text(), QString("first\nsecond!"));
}

void TestMainWindow::editActionsFollowTheFocus() {
    Window w;
    MainWindow& form = *w.form;
    QsciScintilla* editor = w.addEditor("hello world");
    QTRY_VERIFY(editor->hasFocus());
    editor->setSelection(0, 0, 0, 5);
    QVERIFY(form.action("EditCopyItem")->isEnabled());
    QVERIFY(form.action("EditCutItem")->isEnabled());
    form.action("EditCutItem")->trigger();
    QCOMPARE(editor->text(), QString(" world"));
    QVERIFY(form.action("EditUndoItem")->isEnabled());
    form.action("EditUndoItem")->trigger();
    QCOMPARE(editor->text(), QString("hello world"));

    OutputView* pane = form.outputWindow()->pane();
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    // Copy now answers for the pane, where nothing is selected yet. Select All gives it a
    // selection, and Copy comes on without any change of focus.
    QVERIFY(!form.action("EditCopyItem")->isEnabled());
    QVERIFY(form.action("EditSelectAllItem")->isEnabled());
    form.action("EditSelectAllItem")->trigger();
    QVERIFY(form.action("EditCopyItem")->isEnabled());

    // The menu bar taking the keyboard (Alt+E) leaves them on the editor.
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    // Six characters this time, "hello " with its blank, so the cut leaves exactly "world".
    editor->setSelection(0, 0, 0, 6);
    form.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QTRY_VERIFY(form.menuBar()->hasFocus());
    // If the actions followed the focus to the menu bar, choosing Cut from the Edit menu by
    // keyboard would have nothing to cut.
    QVERIFY(form.action("EditCutItem")->isEnabled());
    form.action("EditCutItem")->trigger();
    QCOMPARE(editor->text(), QString("world"));
}

void TestMainWindow::findSearchesTheFocusedOutputPane() {
    Window w;
    MainWindow& form = *w.form;
    // No document: Find is off until the output pane has the focus.
    QVERIFY(!form.action("EditFindItem")->isEnabled());
    OutputView* pane = form.outputWindow()->pane();
    pane->setFocus();
    // Retried, since the focus change and the update of the action it causes may need the event
    // loop.
    QTRY_VERIFY(form.action("EditFindItem")->isEnabled());
    form.action("EditFindItem")->trigger();
    auto* find = form.findChild<QDialog*>(QStringLiteral("FindDialog"));
    QVERIFY(find != nullptr && find->isVisible());
    auto* text = find->findChild<QLineEdit*>();
    QVERIFY(text != nullptr);
    QTest::keyClicks(text, QStringLiteral(">"));
    QTest::keyClick(text, Qt::Key_Return);
    // The match is selected in the pane although the dialog has the keyboard: the search stays
    // with the pane that had the focus when Find was triggered.
    QCOMPARE(pane->selectedText(), QStringLiteral(">"));
    QTest::keyClick(text, Qt::Key_Escape);
}

void TestMainWindow::windowMenuListsChildren() {
    Window w;
    w.addEditor("one");
    w.addEditor("two");
    QMenu* menu = w.form->menu("WindowMenu");
    // Emits the menu's signal by name, so that its window list is brought up to date as it would
    // be on opening, without a popup that would need closing.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        // Entries carry a number with its mnemonic before the title. "one" was added first and so
        // has number 1.
        if (action->text() == "&1 one")
            first = action;
    }
    QVERIFY(first != nullptr);
    // "two" was shown last, so making "one" the active window is a real change.
    first->trigger();
    QCOMPARE(w.form->clientArea()->activeSubWindow()->windowTitle(), QString("one"));
    w.form->action("WindowTileVerticallyItem")->trigger();
    QList<QMdiSubWindow*> children = w.form->clientArea()->subWindowList();
    // Tiled vertically means side by side: equal heights and different left edges.
    QCOMPARE(children[0]->height(), children[1]->height());
    QVERIFY(children[0]->x() != children[1]->x());
}

void TestMainWindow::dockingAreasOpenToAThird() {
    Window w;
    MainWindow& form = *w.form;
    QDockWidget* dock = form.outputWindow();
    form.addDockWidget(Qt::BottomDockWidgetArea, dock);
    // The share is taken from the height below the menu bar. With a window 830 high and a menu bar
    // of 20, that is 810 / 3 = 270, and 262 to 278 pass.
    QTRY_VERIFY(qAbs(dock->height() - (form.height() - form.menuBar()->height()) / 3) <= 8);
    QCOMPARE(form.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    // The left area has collapsed: the document area starts at the left edge.
    QTRY_COMPARE(form.clientArea()->x(), 0);
    // Below the document area and above the status bar.
    QVERIFY(dock->y() > form.clientArea()->y());
    QVERIFY(dock->geometry().bottom() < form.statusLine()->y());

    dock->setFloating(true);
    // With the dock floating, the document area has to grow down to within 20 pixels of the status
    // line.
    QTRY_VERIFY(form.clientArea()->geometry().bottom() + 20 > form.statusLine()->y());

    // Window > Output brings it back to the left, and a width set by hand is reset.
    form.action("WindowOutputItem")->trigger();
    QCOMPARE(form.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QVERIFY(!dock->isFloating());
    form.resizeDocks({dock}, {form.width() / 2}, Qt::Horizontal);
    // Wait until the dock has really become wide. Otherwise the last check could pass on the old
    // width, with nothing reset: at a window width of 1200 it must exceed 590 here and come back
    // to 392 to 408.
    QTRY_VERIFY(dock->width() > form.width() / 2 - 10);
    form.action("WindowOutputItem")->trigger();
    QTRY_VERIFY(qAbs(dock->width() - form.width() / 3) <= 8);
}

void TestMainWindow::closingTheOutputWindowAndBringingItBack() {
    Window w;
    MainWindow& form = *w.form;
    // Closing hides the dock without deleting it: the same object is asked for its visibility
    // below and shown again by the action.
    form.outputWindow()->close();
    QVERIFY(!form.outputWindow()->isVisible());
    // The check mark follows the dock's visibility, even when the dock was closed by other means
    // than the action.
    QVERIFY(!form.action("WindowOutputItem")->isChecked());
    QTRY_COMPARE(form.clientArea()->x(), 0);
    form.action("WindowOutputItem")->trigger();
    QVERIFY(form.outputWindow()->isVisible());
    QVERIFY(form.action("WindowOutputItem")->isChecked());
    QCOMPARE(form.dockWidgetArea(form.outputWindow()), Qt::LeftDockWidgetArea);
}

void TestMainWindow::closeQueryAsksWhileInterpreterBusy() {
    {
        // At the prompt nothing is asked.
        Window w;
        // No answer has been prepared, so a question here would fail the test. The block also ends
        // this window before the next one starts its interpreter.
        QVERIFY(w.form->close());
        QCOMPARE(w.ended, 1);
    }
    Window w;
    w.form->sendCommand("print busy");
    QVERIFY(!w.form->interpreterReady());
    // The answer is laid ready before close(), which does not return until its question has been
    // answered.
    w.answers.press(QMessageBox::Cancel);
    QVERIFY(!w.form->close());
    QCOMPARE(w.ended, 0);
    // The interpreter is still busy after the cancelled close, so a second close asks again and
    // needs an answer of its own.
    w.answers.press(QMessageBox::Ok);
    QVERIFY(w.form->close());
    QCOMPARE(w.ended, 1);
}

void TestMainWindow::closeReportsAnUnwritableRecentFilesListOnce() {
    // A folder stands where the recent-files list goes, so that it cannot be
    // written even by root: the window tells so once and closes all the same.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode must be on before the path is asked for. Otherwise the path would be that of the
    // user's own list, which the next line removes.
    const QString ini = sorvide::docs::FileCommands::recentFilesIniFile();
    // A file left at this path would keep mkpath() from making the folder.
    QFile::remove(ini);
    QVERIFY(QDir().mkpath(ini));
    Window w;
    // A second box would find no answer and fail the test.
    w.answers.press(QMessageBox::Ok);
    const bool closed = w.form->close();
    // Clean up before the first check: a failed check leaves the function at once, and the folder
    // and the test mode would then stay for the tests that follow.
    QDir(ini).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
    QVERIFY(closed);
    QCOMPARE(w.ended, 1);
    const QStringList texts = w.answers.texts();
    // One text means one box: the failure was not reported again later in the same close.
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith("Cannot create file " + ini), qPrintable(texts[0]));
}

// Plain Enter breaks nothing and sends on its release; Alt+Enter breaks the line.
void TestMainWindow::commandPaneBreaksLinesAndSendsOnEnter() {
    Window w;
    CommandPane* pane = w.form->commandPane();
    QTRY_VERIFY(pane->hasFocus());
    // The log may already hold earlier input, so only the bytes after this length are compared
    // below.
    QByteArray before = interpreterInput();
    QTest::keyClicks(pane, "(list 1");
    QTest::keyClick(pane, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(pane, "2)");
    QCOMPARE(pane->lines(), 2);
    // Press and release are sent apart to look at the text in between: the press must neither
    // insert a line break nor send.
    QTest::keyPress(pane, Qt::Key_Return);
    QCOMPARE(pane->text(), QString("(list 1\n2)"));
    // The ")" typed last flashes its "(": the Enter keys wait for it.
    QTest::keyRelease(pane, Qt::Key_Return);
    QTRY_COMPARE(pane->text(), QString());
    // The pane holds "\n" between lines, but each line reaches the interpreter ending in "\r\n",
    // the last one included.
    QTRY_COMPARE(interpreterInput().mid(before.size()), QByteArray("(list 1\r\n2)\r\n"));
    // Shift+Ctrl+Z redoes in the pane itself.
    QTest::keyClicks(pane, "x");
    // The sent command is gone and only "x" has been typed since, so one undo empties the pane.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QString());
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pane->text(), QString("x"));
}

void TestMainWindow::menuShortcutsWinInTheCommandPane() {
    Window w;
    CommandPane* pane = w.form->commandPane();
    QTRY_VERIFY(pane->hasFocus());
    QSignalSpy top(w.form->action("ProcessTopItem"), &QAction::triggered);
    QTest::keyClicks(pane, "abc");
    QTest::keyClick(pane, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(top.count(), 1);
    QCOMPARE(pane->text(), QString("abc"));
    // One undo takes back all three letters, since typing without a pause in between forms a
    // single undo step. The Top command run before it left no step of its own.
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QString());
    QSignalSpy redo(w.form->action("EditRedoItem"), &QAction::triggered);
    QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
    // The text alone could not tell the pane's own redo from the menu's; the count shows that the
    // menu item ran.
    QCOMPARE(redo.count(), 1);
    QCOMPARE(pane->text(), QString("abc"));
    QTest::keyClick(pane, Qt::Key_N, Qt::ControlModifier);
    // Ctrl+N has opened a document, and the command being typed is still in the pane.
    QCOMPARE(w.form->clientArea()->subWindowList().size(), 1);
    QCOMPARE(pane->text(), QString("abc"));
}

namespace {

// The ")" typed last flashes its "(", and the Enter waits for the flash.
void sendFromPane(CommandPane* pane, const QString& text) {
    QTest::keyClicks(pane, text);
    QTest::keyClick(pane, Qt::Key_Return);
    // The pane empties only when the command is really sent. Returning earlier would let the next
    // text be typed onto the unsent one.
    QTRY_COMPARE(pane->text(), QString());
}

} // namespace

// Geometry, the output window's area and size, and the commands sent come back
// in the next run; the first run is maximized, a later one as it was left.
void TestMainWindow::sessionIsKeptBetweenRuns() {
    // Serves the later run that is a bare MainWindow. Declared before it, this object also
    // outlives it.
    DialogAnswerer answers;
    int height = 0;
    {
        Window w;
        MainWindow& form = *w.form;
        // A maximized window would not take the size set next, so it is made normal first.
        form.showNormal();
        form.setGeometry(40, 50, 900, 700);
        QDockWidget* dock = form.outputWindow();
        form.addDockWidget(Qt::BottomDockWidgetArea, dock);
        form.resizeDocks({dock}, {210}, Qt::Vertical);
        QTRY_VERIFY(qAbs(dock->height() - 210) <= 8);
        // The height reached is kept, not the 210 asked for, because the layout may miss it by
        // some pixels and the next run has to match what was really there.
        height = dock->height();
        CommandPane* pane = form.commandPane();
        sendFromPane(pane, "(first 1)");
        sendFromPane(pane, "(second 2)");
        QCOMPARE(pane->history().count(), 2);
        // The commands just sent make the interpreter busy, and closing before it is back at its
        // prompt would bring up a question.
        QTRY_VERIFY(form.interpreterReady());
        QVERIFY(form.close());
        QCOMPARE(w.ended, 1);
    }
    QVERIFY(QFile::exists(MainWindow::sessionFile()));

    auto form = std::make_unique<MainWindow>();
    form->setEndProgram([] {});
    // Where Window uses show(), this run starts as the program does: showAtStart() picks the
    // maximized or the remembered state.
    form->showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->isMaximized());
    QCOMPARE(form->size(), QSize(900, 700));
    QDockWidget* dock = form->outputWindow();
    QCOMPARE(form->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(dock->isVisible());
    QVERIFY(form->action("WindowOutputItem")->isChecked());
    QTRY_VERIFY2(qAbs(dock->height() - height) <= 8, qPrintable(QString::number(dock->height())));
    CommandPane* pane = form->commandPane();
    // History entries keep the line end they were sent with. The recall below puts the command
    // into the pane without it.
    QCOMPARE(pane->history().entries(), QStringList({"(first 1)\r\n", "(second 2)\r\n"}));
    QTest::keyClick(pane, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(pane->text(), QString("(second 2)"));

    // A floating output window stays floating.
    dock->setFloating(true);
    QTRY_VERIFY(form->interpreterReady());
    QVERIFY(form->close());
    // The old window goes before the next one is built, so that the two runs do not overlap.
    form.reset();
    // Window calls plain show(), so this also proves that the floating state comes back without
    // showAtStart().
    Window floated;
    QVERIFY(floated.form->outputWindow()->isFloating());
    QVERIFY(floated.form->outputWindow()->isVisible());
}

namespace {

// A run as the program starts it, ready at the interpreter's prompt.
std::unique_ptr<MainWindow> startRun() {
    auto form = std::make_unique<MainWindow>();
    form->setEndProgram([] {});
    form->showAtStart();
    // QVERIFY cannot be used in a function that returns a value, so a failure comes back as null
    // and the caller checks for it.
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    // A fixed pause, so that pending layout events are handled before the caller measures. A
    // caller that needs the prompt waits for interpreterReady() itself.
    QTest::qWait(100);
    return form;
}

} // namespace

// A session file that does not read whole changes nothing: the run starts as
// a first run does, and its close writes a good file over it.
void TestMainWindow::damagedSessionStartsAsAFirstRun() {
    DialogAnswerer answers;
    auto first = startRun();
    QVERIFY(first);
    QVERIFY(first->isMaximized());
    // A real first run supplies the expected geometry, so the test need not know how it is worked
    // out.
    const QRect firstDock = first->outputWindow()->geometry();
    first.reset();

    // init() removes only the file, and its folder may never have been made; open() would not
    // create it.
    QVERIFY(QDir().mkpath(QFileInfo(MainWindow::sessionFile()).absolutePath()));
    QFile file(MainWindow::sessionFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text is well formed up to the end, where the closing brackets are missing. Had any of it
    // been used, the dock would be on the right or the history would hold one entry, and the
    // checks below would fail.
    file.write("{\"format\": \"SorvIDE session\", \"version\": 1, \"geometry\": \"AAAA\", "
               "\"windowState\": \"AAAA\", \"output\": {\"area\": \"right\", \"size\": "
               "1}, \"history\": [\"(x)\"");
    // Closing flushes the bytes to disk before the next run reads them.
    file.close();
    auto form = startRun();
    QVERIFY(form);
    QVERIFY(form->isMaximized());
    QCOMPARE(form->dockWidgetArea(form->outputWindow()), Qt::LeftDockWidgetArea);
    QCOMPARE(form->outputWindow()->geometry(), firstDock);
    QCOMPARE(form->commandPane()->history().count(), 0);
    QTRY_VERIFY(form->interpreterReady());
    QVERIFY(form->close());
    // A file still damaged would give an empty area, so "left" proves that it was replaced.
    QVERIFY(SessionSettings::read(MainWindow::sessionFile()).outputArea == "left");
}

// Each file opens as a document, relative names from the current folder; one
// already open is not opened twice, and one not there yet opens empty.
void TestMainWindow::commandLineFilesOpenAsDocuments() {
    QTemporaryDir dir;
    QFile a(dir.filePath("a.lsp"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write("(print 'a)\n");
    a.close();
    // The window comes before the change of directory, because its interpreter is looked up in the
    // current one.
    Window w;
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // Three names make two documents: "./a.lsp" and "a.lsp" are the same file once resolved, and
    // "new.lsp" does not exist.
    w.form->openDocuments({"a.lsp", dir.filePath("new.lsp"), "./a.lsp"});
    // Changed back before any of the results are checked, since a failing check would leave later
    // tests in a directory without an interpreter.
    QVERIFY(QDir::setCurrent(here));
    const QList<QMdiSubWindow*> windows = w.form->clientArea()->subWindowList();
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows[0]->windowTitle(), dir.filePath("a.lsp"));
    QCOMPARE(windows[1]->windowTitle(), dir.filePath("new.lsp"));
    auto* editor = windows[0]->findChild<QsciScintilla*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QString("(print 'a)\n"));
    // The last name given is that of the document already open, so that window becomes active and
    // not the newest one.
    QCOMPARE(w.form->clientArea()->activeSubWindow(), windows[0]);
}

// The editor's own double-click takes only word characters, so a
// double-click on the left half of a "(" leaves the caret before it, and the
// whole expression is selected; on its right half the word after it is.
void TestMainWindow::doubleClickOnAParen() {
    Window w;
    CommandPane* pane = w.form->commandPane();
    QTRY_VERIFY(pane->hasFocus());
    pane->setText("(f (g 1) 2)");
    int width = int(pane->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, "("));
    // Half a line height puts the pointer in the middle of the first line.
    int y = int(pane->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL)) / 2;
    // Clicks at a pixel offset from the left edge of the character at the given position and
    // returns what is selected then. Events go to the viewport, the part of a scroll area that
    // receives the mouse.
    auto doubleClick = [&](long position, int offset) {
        int x = int(pane->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position));
        QPoint at(x + offset, y);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return pane->selectedText();
    };
    // In "(f (g 1) 2)" the parens open at positions 0 and 3. Offset 1 is in the left half of the
    // character; width - 1 is its last pixel, where the nearest caret place is 4, before "g".
    QCOMPARE(doubleClick(0, 1), QString("(f (g 1) 2)"));
    QCOMPARE(doubleClick(3, 1), QString("(g 1)"));
    QCOMPARE(doubleClick(3, width - 1), QString("g"));
    QCOMPARE(doubleClick(1, 1), QString("f"));
}

// Every key the IDE binds reaches it under a Linux desktop.
void TestMainWindow::noShortcutIsADesktopKey() {
    Window w;
    int keys = 0;
    for (const QAction* action : w.form->findChildren<QAction*>()) {
        // Takes in alternative shortcuts as well as an action's first one.
        for (const QKeySequence& key : action->shortcuts()) {
            QVERIFY2(!desktopKeepsKey(key[0]), qPrintable(key.toString()));
            ++keys;
        }
    }
    // Guards the loop itself: if it found no actions or shortcuts, it would pass without having
    // checked anything.
    QVERIFY(keys > 30);
}

void TestMainWindow::closeWithAnEndedInterpreterAsksNothing() {
    Window w;
    // Made before the command goes out, so that the end of the interpreter cannot be missed.
    QSignalSpy ended(&w.form->interpreter()->session(), &InterpreterSession::interpreterEnded);
    w.form->sendCommand("crash");
    QVERIFY(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    QVERIFY(w.form->panelText(0).contains("killed by signal 9"));
    // With no process there is nothing to load into or to break, so both items are off.
    QVERIFY(!w.form->action("ProcessLoadItem")->isEnabled());
    QVERIFY(!w.form->action("ProcessBreakItem")->isEnabled());
    QVERIFY(w.form->close()); // a question here would fail the test: nobody answers it
    QCOMPARE(w.ended, 1);
}

void TestMainWindow::endInOrderKillsTheGroupAndKeepsAutosaves() {
    Window w;
    w.form->sendCommand("spawn");
    QTRY_VERIFY(w.form->interpreterReady());
    const QStringList lines = w.form->interpreter()->session().lines().toList();
    // The session's last line is the prompt, and the process number stands on the line before it.
    // toInt() gives 0 for text that is no number, which the next check refuses.
    const pid_t grandchild = lines.at(lines.size() - 2).toInt();
    // kill() treats 0 and negative numbers as process groups, so the test for a single process
    // below needs a positive one.
    QVERIFY(grandchild > 0);
    w.form->action("FileNewItem")->trigger();
    auto* document =
        qobject_cast<sorvide::docs::DocumentWindow*>(w.form->clientArea()->currentSubWindow());
    document->editor()->setFocus();
    // Unsaved text, for which an autosave must be left behind.
    QTest::keyClicks(document->editor(), "(kept)");
    w.form->sendCommand("(busy");

    // No answer is prepared although a command has just been sent, so this way of ending must ask
    // nothing, unlike close().
    w.form->endInOrder();
    QCOMPARE(w.ended, 1);
    QVERIFY(!w.form->interpreter()->session().running());
    // Signal 0 sends nothing and only tells whether the process exists. A killed process still
    // counts until it has been reaped, so the check is repeated.
    QTRY_VERIFY(kill(grandchild, 0) != 0);
    const QString folder = w.form->recovery()->folder();
    const QStringList files = QDir(folder).entryList({"*.recovery"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(folder + '/' + files[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // No Enter was typed, yet the saved text ends with a line end. Only the end of the file is
    // compared.
    QVERIFY(file.readAll().endsWith("(kept)\r\n"));
}

void TestMainWindow::endingSignalsReachTheWindow_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestMainWindow::endingSignalsReachTheWindow() {
    QFETCH(int, signalNumber);
    // The watcher has to stand before the signal is raised: by default each of these signals ends
    // the process, and the test run with it.
    SignalWatcher watcher;
    QSignalSpy requests(&watcher, &SignalWatcher::endRequested);
    QCOMPARE(raise(signalNumber), 0);
    // The request is waited for with the event loop running, since it need not have been emitted
    // when raise() returns.
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toInt(), signalNumber);
}

// No two commands of the menus share a key, and the editors bind nothing to
// the one Restart Interpreter took.
void TestMainWindow::everyShortcutIsItsOwn() {
    Window w;
    QMap<int, QString> owners;
    QList<QMenu*> menus;
    for (QAction* top : w.form->menuBar()->actions())
        menus.append(top->menu());
    // Submenus are appended to the list as they are met, so nested menus of any depth are visited.
    while (!menus.isEmpty()) {
        for (QAction* action : menus.takeFirst()->actions()) {
            if (action->menu() != nullptr)
                menus.append(action->menu());
            // An entry that opens a submenu runs no command, so it owns no key.
            if (action->shortcut().isEmpty() || action->menu() != nullptr)
                continue;
            // Key and modifiers in one number, so that Ctrl+T and Ctrl+Shift+T count as different
            // keys.
            const int key = action->shortcut()[0].toCombined();
            QVERIFY2(!owners.contains(key),
                     qPrintable(action->objectName() + " and " + owners.value(key)));
            owners.insert(key, action->objectName());
        }
    }
    const QKeySequence restart = w.form->action("ProcessRestartItem")->shortcut();
    QCOMPARE(restart, QKeySequence("Ctrl+Shift+R"));
    for (const sorvide::editor::CodeEditor::KeyBinding& binding :
         sorvide::editor::CodeEditor::defaultKeyBindings())
        QVERIFY(binding.key != restart[0]);
}

// Creates the QApplication that widgets need before any test runs.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
