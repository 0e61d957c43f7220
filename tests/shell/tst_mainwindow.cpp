#include "CommandPane.h"
#include "InterpreterSession.h"
#include "Main.h"
#include "Output.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <memory>

namespace {

// Presses a button of the next modal message box, as a user would.
void AnswerNextBox(QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        box->button(button)->click();
    });
}

struct Window {
    Window() : form(std::make_unique<TMainForm>()) {
        form->EndProgram = [this] { ++ended; };
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->InterpreterReady());
    }
    QsciScintilla* AddEditor(const QString& text) {
        auto* editor = new QsciScintilla;
        editor->setText(text);
        QMdiSubWindow* sub = form->ClientArea->addSubWindow(editor);
        sub->setWindowTitle(text);
        sub->show();
        editor->setFocus();
        return editor;
    }
    std::unique_ptr<TMainForm> form;
    int ended = 0;
};

int LeftDockWidth(TMainForm& form) {
    return form.OutputForm->width();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startState();
    void menuEnabledSwitchesDocumentCommands();
    void longHintGoesToPanelZero();
    void menuShortcutsWinOverEditorBindings();
    void editActionsFollowTheFocus();
    void windowMenuListsChildren();
    void dockingAreasOpenToAThird();
    void closingTheOutputWindowAndBringingItBack();
    void closeQueryAsksWhileInterpreterBusy();
    void commandPaneBreaksLinesAndSendsOnEnter();
    void menuShortcutsWinInTheCommandPane();
};

// The IDE starts the interpreter it finds in its start directory: here the
// stand-in, in a directory of its own.
void TestMainWindow::initTestCase() {
    static QTemporaryDir startDir;
    QVERIFY(startDir.isValid());
    QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + "/sorvane-standin",
                        startDir.filePath("sorvane")));
    QVERIFY(QDir::setCurrent(startDir.path()));
    qputenv("SORVANE_STANDIN_LOG", startDir.path().toLocal8Bit());
}

namespace {

// What the stand-in interpreter has read from its input so far.
QByteArray InterpreterInput() {
    QFile log(QDir::current().filePath("stdin.bin"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace

void TestMainWindow::startState() {
    Window w;
    TMainForm& form = *w.form;
    QCOMPARE(form.windowTitle(), QString("Sorvane IDE"));
    QCOMPARE(form.PanelText(0), QString("Ready"));
    for (const char* name : {"FileSaveItem", "FileSaveAsItem", "FileCloseAllItem", "EditRedoItem",
                             "EditFindItem", "EditReplaceItem", "EditGoToItem", "ProcessLoadItem"})
        QVERIFY2(!form.Action(name)->isEnabled(), name);
    for (const char* name : {"FileNewItem", "FileOpenItem", "FilePrintItem", "ProcessBreakItem",
                             "KeysF7Item", "HelpAboutItem"})
        QVERIFY2(form.Action(name)->isEnabled(), name);
    QVERIFY(form.ParenMatching());
    QVERIFY(form.Action("WindowOutputItem")->isChecked());
    QCOMPARE(form.dockWidgetArea(form.OutputForm), Qt::LeftDockWidgetArea);
    QVERIFY2(qAbs(LeftDockWidth(form) - form.width() / 3) <= 8,
             qPrintable(QString("%1 of %2").arg(LeftDockWidth(form)).arg(form.width())));
    // The function-key buttons show their key names and run the menu items.
    auto* f5 = form.findChild<QToolButton*>("SpeedButtonF5");
    QCOMPARE(f5->text(), QString("F5"));
    QSignalSpy f5Runs(form.Action("KeysF5Item"), &QAction::triggered);
    f5->click();
    QCOMPARE(f5Runs.count(), 1);
    QCOMPARE(form.findChild<QToolButton*>("SpeedButtonPlot")->toolTip(), QString("Plot"));
}

void TestMainWindow::menuEnabledSwitchesDocumentCommands() {
    Window w;
    TMainForm& form = *w.form;
    form.MenuEnabled(true);
    for (const char* name : {"FileSaveItem", "FileSaveAsItem", "FilePrintItem", "EditFindItem",
                             "EditReplaceItem", "EditGoToItem"})
        QVERIFY2(form.Action(name)->isEnabled(), name);
    auto* save = form.findChild<QToolButton*>("SpeedButtonSave");
    QVERIFY(save->isEnabled());
    // Load also needs the interpreter at its prompt.
    QVERIFY(form.Action("ProcessLoadItem")->isEnabled());
    form.SendCommand("print busy");
    form.MenuEnabled(true);
    QVERIFY(!form.Action("ProcessLoadItem")->isEnabled());
    form.MenuEnabled(false);
    QVERIFY(!form.Action("FilePrintItem")->isEnabled());
    QVERIFY(!save->isEnabled());
}

void TestMainWindow::longHintGoesToPanelZero() {
    Window w;
    auto* button = w.form->findChild<QToolButton*>("SpeedButtonInfo");
    QCOMPARE(button->toolTip(), QString("Info"));
    QStatusTipEvent hover(button->statusTip());
    QApplication::sendEvent(button, &hover);
    QCOMPARE(w.form->PanelText(0), QString("Shows the system status"));
    QStatusTipEvent away{QString()};
    QApplication::sendEvent(button, &away);
    QCOMPARE(w.form->PanelText(0), QString());
}

void TestMainWindow::menuShortcutsWinOverEditorBindings() {
    Window w;
    QsciScintilla* editor = w.AddEditor("first\nsecond");
    QTRY_VERIFY(editor->hasFocus());
    QSignalSpy top(w.form->Action("ProcessTopItem"), &QAction::triggered);
    // Ctrl+T would swap the two lines in the editor; the Top command runs instead.
    QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(top.count(), 1);
    QCOMPARE(editor->text(), QString("first\nsecond"));
    // Ctrl+L would cut the line; Load is disabled, takes the key, and runs nothing.
    QSignalSpy load(w.form->Action("ProcessLoadItem"), &QAction::triggered);
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(load.count(), 0);
    QCOMPARE(editor->text(), QString("first\nsecond"));
    // Keys no menu item carries still reach the editor.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "!");
    QCOMPARE(editor->text(), QString("first\nsecond!"));
}

void TestMainWindow::editActionsFollowTheFocus() {
    Window w;
    TMainForm& form = *w.form;
    QsciScintilla* editor = w.AddEditor("hello world");
    QTRY_VERIFY(editor->hasFocus());
    editor->setSelection(0, 0, 0, 5);
    QVERIFY(form.Action("EditCopyItem")->isEnabled());
    QVERIFY(form.Action("EditCutItem")->isEnabled());
    form.Action("EditCutItem")->trigger();
    QCOMPARE(editor->text(), QString(" world"));
    QVERIFY(form.Action("EditUndoItem")->isEnabled());
    form.Action("EditUndoItem")->trigger();
    QCOMPARE(editor->text(), QString("hello world"));

    QPlainTextEdit* pane = form.OutputForm->OutputMemo;
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    QVERIFY(!form.Action("EditCopyItem")->isEnabled());
    QVERIFY(form.Action("EditSelectAllItem")->isEnabled());
    form.Action("EditSelectAllItem")->trigger();
    QVERIFY(form.Action("EditCopyItem")->isEnabled());
}

void TestMainWindow::windowMenuListsChildren() {
    Window w;
    w.AddEditor("one");
    w.AddEditor("two");
    QMenu* menu = w.form->Menu("WindowMenu");
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "&1 one")
            first = action;
    }
    QVERIFY(first != nullptr);
    first->trigger();
    QCOMPARE(w.form->ClientArea->activeSubWindow()->windowTitle(), QString("one"));
    w.form->Action("WindowTileVerticallyItem")->trigger();
    QList<QMdiSubWindow*> children = w.form->ClientArea->subWindowList();
    QCOMPARE(children[0]->height(), children[1]->height());
    QVERIFY(children[0]->x() != children[1]->x());
}

void TestMainWindow::dockingAreasOpenToAThird() {
    Window w;
    TMainForm& form = *w.form;
    QDockWidget* dock = form.OutputForm;
    form.addDockWidget(Qt::BottomDockWidgetArea, dock);
    QTRY_VERIFY(qAbs(dock->height() - (form.height() - form.menuBar()->height()) / 3) <= 8);
    QCOMPARE(form.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    // The left area has collapsed: the document area starts at the left edge.
    QTRY_COMPARE(form.ClientArea->x(), 0);
    // Below the document area and above the status bar.
    QVERIFY(dock->y() > form.ClientArea->y());
    QVERIFY(dock->geometry().bottom() < form.StatusLine->y());

    dock->setFloating(true);
    QTRY_VERIFY(form.ClientArea->geometry().bottom() + 20 > form.StatusLine->y());

    // Window > Output brings it back to the left, and a width set by hand is reset.
    form.Action("WindowOutputItem")->trigger();
    QCOMPARE(form.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QVERIFY(!dock->isFloating());
    form.resizeDocks({dock}, {form.width() / 2}, Qt::Horizontal);
    QTRY_VERIFY(dock->width() > form.width() / 2 - 10);
    form.Action("WindowOutputItem")->trigger();
    QTRY_VERIFY(qAbs(dock->width() - form.width() / 3) <= 8);
}

void TestMainWindow::closingTheOutputWindowAndBringingItBack() {
    Window w;
    TMainForm& form = *w.form;
    form.OutputForm->close();
    QVERIFY(!form.OutputForm->isVisible());
    QVERIFY(!form.Action("WindowOutputItem")->isChecked());
    QTRY_COMPARE(form.ClientArea->x(), 0);
    form.Action("WindowOutputItem")->trigger();
    QVERIFY(form.OutputForm->isVisible());
    QVERIFY(form.Action("WindowOutputItem")->isChecked());
    QCOMPARE(form.dockWidgetArea(form.OutputForm), Qt::LeftDockWidgetArea);
}

void TestMainWindow::closeQueryAsksWhileInterpreterBusy() {
    {
        // At the prompt nothing is asked.
        Window w;
        QVERIFY(w.form->close());
        QCOMPARE(w.ended, 1);
    }
    Window w;
    w.form->SendCommand("print busy");
    QVERIFY(!w.form->InterpreterReady());
    AnswerNextBox(QMessageBox::Cancel);
    QVERIFY(!w.form->close());
    QCOMPARE(w.ended, 0);
    AnswerNextBox(QMessageBox::Ok);
    QVERIFY(w.form->close());
    QCOMPARE(w.ended, 1);
}

// Plain Enter breaks nothing and sends on its release; Alt+Enter breaks the line.
void TestMainWindow::commandPaneBreaksLinesAndSendsOnEnter() {
    Window w;
    SynEditCommand* pane = w.form->CommandPane;
    QTRY_VERIFY(pane->hasFocus());
    QByteArray before = InterpreterInput();
    QTest::keyClicks(pane, "(list 1");
    QTest::keyClick(pane, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(pane, "2)");
    QCOMPARE(pane->lines(), 2);
    QTest::keyPress(pane, Qt::Key_Return);
    QCOMPARE(pane->text(), QString("(list 1\n2)"));
    // The ")" typed last flashes its "(": the Enter keys wait for it.
    QTest::keyRelease(pane, Qt::Key_Return);
    QTRY_COMPARE(pane->text(), QString());
    QTRY_COMPARE(InterpreterInput().mid(before.size()), QByteArray("(list 1\r\n2)\r\n"));
    // Shift+Ctrl+Z redoes in the pane itself.
    QTest::keyClicks(pane, "x");
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QString());
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pane->text(), QString("x"));
}

void TestMainWindow::menuShortcutsWinInTheCommandPane() {
    Window w;
    SynEditCommand* pane = w.form->CommandPane;
    QTRY_VERIFY(pane->hasFocus());
    QSignalSpy top(w.form->Action("ProcessTopItem"), &QAction::triggered);
    QTest::keyClicks(pane, "abc");
    QTest::keyClick(pane, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(top.count(), 1);
    QCOMPARE(pane->text(), QString("abc"));
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->text(), QString());
    QSignalSpy redo(w.form->Action("EditRedoItem"), &QAction::triggered);
    QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(redo.count(), 1);
    QCOMPARE(pane->text(), QString("abc"));
    QTest::keyClick(pane, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.form->ClientArea->subWindowList().size(), 1);
    QCOMPARE(pane->text(), QString("abc"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
