// Document windows and file commands on a real main-window stand-in: real
// editors, real files, and dialogs answered from a timer as a user would.
#include "AppError.h"
#include "ChildWin.h"
#include "FakeMain.h"
#include "FileCommands.h"
#include "MRUFileList.h"
#include "SynEdit.h"
#include "SynHighlighterSorvane.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Answers the modal dialogs that come up, one queued answer each, and records
// what every message box said.
class User : public QObject {
public:
    User() {
        connect(&timer_, &QTimer::timeout, this, &User::Poll);
        timer_.start(5);
    }
    ~User() override { QVERIFY2(answers_.empty(), "a dialog that was expected never came"); }

    void Answer(std::function<void(QWidget*)> answer) { answers_.push_back(std::move(answer)); }
    void Press(QMessageBox::StandardButton button) {
        Answer([button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            box->button(button)->click();
        });
    }
    void Choose(const QString& path) {
        Answer([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // As typed into the name field, with nothing picked in the list.
            dialog->setDirectory(QFileInfo(path).absolutePath());
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                view->clearSelection();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    void Cancel() {
        Answer([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    }

    QStringList boxes; // "caption: text" of every message box answered

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            watched->setProperty("answered", false);
        return false;
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->property("answered").toBool())
            return;
        // The shared dialogs come back: they are answered anew once hidden.
        modal->setProperty("answered", true);
        modal->installEventFilter(this);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes.append(box->windowTitle() + ": " + box->text());
        if (answers_.empty()) {
            qWarning("unexpected dialog %s", qPrintable(modal->objectName()));
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        answer(modal);
    }

    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> answers_;
};

QStringList Captions(const FileCommands& commands) {
    QStringList captions;
    for (QMdiSubWindow* window : commands.WindowList())
        captions.append(window->windowTitle());
    return captions;
}

void Type(QWidget* editor, const QString& text) {
    editor->setFocus();
    QTest::keyClicks(editor, text);
    QApplication::processEvents(); // the editor reports its caret when it repaints
}

} // namespace

class TestDocsWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newNumbersByWindowCount();
    void activationFeedsTheStatusBar();
    void eachDocumentIsColoured();
    void openOfAnOpenPath();
    void openOfAMissingOrUnreadableFile();
    void saveWritesOnlyWhenModified();
    void unchangedRoundTripsThroughTheEditor_data();
    void unchangedRoundTripsThroughTheEditor();
    void saveAsAddsLspUnlessTheNameHasADot();
    void saveAsDoesNotOverwriteSilently();
    void saveAsOntoAnotherOpenDocument();
    void failedSaveKeepsFileAndModifiedState();
    void closeAllAnsweredNoThenCancel();
    void yesSavesTheDocumentAsked();
    void failedSaveInCloseQuestionKeepsTheWindow();
    void closeQueryOfTheMainWindow();
    void recentFiles();
    void loadSendsTheSavedFile();
    void loadRefusesAPathWithALineBreak();
    void keyBindings();
    void smartTabs();
    void menuShortcutsWinOverTheEditor();
    void printToPdf();

private:
    FakeMain* main_ = nullptr;
    FileCommands* commands_ = nullptr;
    QTemporaryDir* dir_ = nullptr;

    QString Path(const QString& name) const { return dir_->filePath(name); }
    TMDIChild* Active() const { return commands_->ActiveDocument(); }
};

void TestDocsWindows::init() {
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(FileCommands::MRUIniFile());
    dir_ = new QTemporaryDir;
    main_ = new FakeMain;
    QMenu* fileMenu = main_->Menu("FileMenu");
    for (const char* name : {"FileNewItem", "FileOpenItem", "FileSaveItem"})
        fileMenu->addAction(main_->Action(name));
    main_->show();
    commands_ = new FileCommands(*main_, main_);
}

void TestDocsWindows::cleanup() {
    delete main_;
    main_ = nullptr;
    delete dir_;
}

void TestDocsWindows::newNumbersByWindowCount() {
    commands_->FileNew();
    commands_->FileNew();
    QCOMPARE(Captions(*commands_), (QStringList{"Untitled2", "Untitled1"}));
    // A plot window counts too.
    auto* plot = main_->DocumentArea()->addSubWindow(new QWidget);
    plot->setWindowTitle("plot");
    plot->show();
    commands_->FileNew();
    QCOMPARE(Active()->Caption(), "Untitled4");
    QVERIFY(main_->Action("FileCloseAllItem")->isEnabled());

    // With Untitled1 closed out of three windows, the next name repeats one.
    for (QMdiSubWindow* window : main_->DocumentArea()->subWindowList()) {
        if (window->windowTitle() == "Untitled1")
            window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    commands_->FileNew();
    QCOMPARE(Active()->Caption(), "Untitled4");
    QCOMPARE(main_->DocumentArea()->subWindowList().size(), 4);
}

void TestDocsWindows::activationFeedsTheStatusBar() {
    commands_->FileNew();
    QCOMPARE(main_->caretText, "Ln 1, Col 1");
    QVERIFY(main_->menuEnabled);
    QVERIFY(!main_->modifiedPanel);
    TMDIChild* first = Active();
    Type(first->SynEdit, "(a b)\rx");
    QCOMPARE(main_->caretText, "Ln 2, Col 2");
    QVERIFY(main_->modifiedPanel);

    commands_->FileNew(); // a fresh document shows its own state
    TMDIChild* second = Active();
    QCOMPARE(main_->caretText, "Ln 1, Col 1");
    QVERIFY(!main_->modifiedPanel);
    main_->DocumentArea()->setActiveSubWindow(first);
    QCOMPARE(main_->caretText, "Ln 2, Col 2");
    QVERIFY(main_->modifiedPanel);

    // Closing the last document while a plot window stays changes nothing.
    auto* plot = main_->DocumentArea()->addSubWindow(new QWidget);
    plot->show();
    User user;
    user.Press(QMessageBox::No);
    first->close();
    second->close();
    QCOMPARE(user.boxes.size(), 1);
    QVERIFY(main_->menuEnabled);
    QVERIFY(main_->Action("FileCloseItem")->isEnabled());
    plot->close();
    commands_->FileNew();
    Active()->close();
    QVERIFY(!main_->menuEnabled);
    QCOMPARE(main_->caretText, QString());
    QVERIFY(!main_->Action("FileCloseAllItem")->isEnabled());
    QVERIFY(!main_->Action("FileCloseItem")->isEnabled());
}

void TestDocsWindows::eachDocumentIsColoured() {
    WriteAll(Path("c.lsp"), "; note\n(play 1)\n");
    TMDIChild* first = commands_->CreateMDIChild(Path("c.lsp"));
    TMDIChild* second = commands_->CreateMDIChild(Path("c.lsp"));
    QVERIFY(first->SynSorvaneSyn != second->SynSorvaneSyn);
    QCOMPARE(second->SynEdit->lexer(), second->SynSorvaneSyn);
    QApplication::processEvents(); // styled as it is shown
    QsciScintilla* editor = second->SynEdit;
    long style = editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, 0UL);
    QCOMPARE(style, long(TokenKind::Comment));
    QCOMPARE(editor->SendScintilla(QsciScintilla::SCI_STYLEGETFORE, style), 0x008000L); // green
}

void TestDocsWindows::openOfAnOpenPath() {
    WriteAll(Path("a.lsp"), "(a)\n");
    WriteAll(Path("A.lsp"), "(A)\n");
    User user;
    user.Choose(Path("a.lsp"));
    commands_->FileOpen();
    QCOMPARE(Active()->SynEdit->text(), "(a)\n");
    QCOMPARE(main_->directories, QStringList{dir_->path()});
    commands_->FileNew();
    user.Choose(Path("a.lsp"));
    commands_->FileOpen(); // brings the open window to the front
    QCOMPARE(Captions(*commands_), (QStringList{Path("a.lsp"), "Untitled2"}));
    user.Choose(Path("A.lsp"));
    commands_->FileOpen(); // another letter case is another file
    QCOMPARE(Captions(*commands_).size(), 3);
    user.Cancel();
    commands_->FileOpen();
    QCOMPARE(Captions(*commands_).size(), 3);
    QCOMPARE(main_->directories, QStringList{dir_->path()}); // announced once
}

void TestDocsWindows::openOfAMissingOrUnreadableFile() {
    User user;
    user.Choose(Path("new.lsp"));
    commands_->FileOpen();
    QCOMPARE(Active()->Caption(), Path("new.lsp"));
    Type(Active()->SynEdit, "(new)");
    commands_->FileSave();
    QCOMPARE(ReadAll(Path("new.lsp")), "(new)\r\n");

    QVERIFY(QDir(dir_->path()).mkdir("folder.lsp"));
    QString failure;
    try {
        commands_->CreateMDIChild(Path("folder.lsp"));
    } catch (const EAppError& error) {
        failure = error.message();
    }
    QCOMPARE(failure, "Cannot open file " + Path("folder.lsp"));
    QCOMPARE(Active()->Caption(), Path("folder.lsp")); // the window stays, empty
    QCOMPARE(Active()->SynEdit->length(), 0);
}

void TestDocsWindows::saveWritesOnlyWhenModified() {
    WriteAll(Path("a.lsp"), "(a)\n");
    TMDIChild* document = commands_->CreateMDIChild(Path("a.lsp"));
    QVERIFY(QFile::remove(Path("a.lsp")));
    commands_->FileSave();
    QVERIFY(!QFile::exists(Path("a.lsp"))); // nothing written
    QVERIFY(main_->directories.isEmpty());  // nothing announced

    Type(document->SynEdit, "x");
    commands_->FileSave();
    QCOMPARE(ReadAll(Path("a.lsp")), "x(a)\n");
    QVERIFY(!document->SynEdit->isModified());
    QVERIFY(!main_->modifiedPanel);
    Type(document->SynEdit, "y");
    commands_->FileSave();
    QCOMPARE(ReadAll(Path("a.lsp")), "xy(a)\n");
    QCOMPARE(main_->directories, QStringList{dir_->path()}); // setdir at most once
}

void TestDocsWindows::unchangedRoundTripsThroughTheEditor_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR") << QByteArray("(a)\r(b)\r");
    QTest::newRow("LF") << QByteArray("(a)\n\n(b)\n");
    QTest::newRow("CR LF") << QByteArray("(a)\r\n(b)\r\n");
    QTest::newRow("Latin-1") << QByteArray("; caf\xe9 \xff\r\n");
    QTest::newRow("UTF-8") << QByteArray("; caf\xc3\xa9 \xe2\x99\xaa\n");
    QTest::newRow("NUL bytes") << QByteArray("(a\0b)\n\0\n", 8);
    QTest::newRow("trailing blanks") << QByteArray("(a)   \n\t\n");
}

void TestDocsWindows::unchangedRoundTripsThroughTheEditor() {
    QFETCH(QByteArray, bytes);
    WriteAll(Path("r.lsp"), bytes);
    TMDIChild* document = commands_->CreateMDIChild(Path("r.lsp"));
    // An edit undone by hand still counts as a change, so Save writes.
    QTest::keyClick(document->SynEdit, Qt::Key_End, Qt::ControlModifier);
    Type(document->SynEdit, "x");
    QTest::keyClick(document->SynEdit, Qt::Key_Backspace);
    QVERIFY(document->SynEdit->isModified());
    commands_->FileSave();
    QCOMPARE(ReadAll(Path("r.lsp")), bytes);
}

void TestDocsWindows::saveAsAddsLspUnlessTheNameHasADot() {
    QVERIFY(!dir_->path().contains(u'.'));
    User user;
    commands_->FileNew();
    Type(Active()->SynEdit, "(n)");
    user.Choose(Path("notes"));
    commands_->FileSave(); // untitled: Save As
    QCOMPARE(Active()->Caption(), Path("notes.lsp"));
    QCOMPARE(ReadAll(Path("notes.lsp")), "(n)\r\n");
    QVERIFY(!QFile::exists(Path("notes")));
    QCOMPARE(commands_->SaveDialog()->selectedFiles().value(0), Path("notes.lsp"));

    QVERIFY(QDir(dir_->path()).mkdir("my.dir"));
    commands_->FileNew();
    user.Choose(Path("my.dir/notes"));
    commands_->FileSaveAs();
    QCOMPARE(Active()->Caption(), Path("my.dir/notes"));
    QVERIFY(QFile::exists(Path("my.dir/notes")));
    QCOMPARE(main_->directories, (QStringList{dir_->path(), Path("my.dir")}));
    QVERIFY(user.boxes.isEmpty());
}

void TestDocsWindows::saveAsDoesNotOverwriteSilently() {
    WriteAll(Path("notes.lsp"), "precious\n");
    User user;
    commands_->FileNew();
    Type(Active()->SynEdit, "(n)");
    user.Choose(Path("notes")); // becomes notes.lsp, which exists
    user.Press(QMessageBox::No);
    commands_->FileSaveAs();
    QCOMPARE(user.boxes, QStringList{"Confirm: OK to overwrite " + Path("notes.lsp")});
    QCOMPARE(ReadAll(Path("notes.lsp")), "precious\n");
    QCOMPARE(Active()->Caption(), "Untitled1");
    QVERIFY(Active()->SynEdit->isModified());

    user.Choose(Path("notes.lsp"));
    user.Press(QMessageBox::Yes);
    commands_->FileSaveAs();
    QCOMPARE(ReadAll(Path("notes.lsp")), "(n)\r\n");
    QCOMPARE(Active()->Caption(), Path("notes.lsp"));

    // Onto its own file: the overwrite question only.
    Type(Active()->SynEdit, "z");
    user.Choose(Path("notes.lsp"));
    user.Press(QMessageBox::Yes);
    commands_->FileSaveAs();
    QCOMPARE(ReadAll(Path("notes.lsp")), "(n)z\r\n");
    QCOMPARE(user.boxes.size(), 3);
}

void TestDocsWindows::saveAsOntoAnotherOpenDocument() {
    WriteAll(Path("other.lsp"), "other\n");
    commands_->CreateMDIChild(Path("other.lsp"));
    commands_->FileNew();
    Type(Active()->SynEdit, "(mine)");
    User user;
    user.Choose(Path("other.lsp"));
    user.Press(QMessageBox::Ok);
    commands_->FileSaveAs();
    QCOMPARE(user.boxes, QStringList{"Warning: " + Path("other.lsp") +
                                     "\rThis file is open for editing and cannot be "
                                     "overwritten.\rPlease use a different name."});
    QCOMPARE(ReadAll(Path("other.lsp")), "other\n");
    QCOMPARE(Active()->Caption(), "Untitled2");
}

void TestDocsWindows::failedSaveKeepsFileAndModifiedState() {
    // The document names a folder: the write fails, the folder stays as it was.
    QVERIFY(QDir(dir_->path()).mkdir("d.lsp"));
    WriteAll(Path("d.lsp/inside"), "keep");
    TMDIChild* document = commands_->CreateMDIChild(Path("x.lsp"));
    document->setWindowTitle(Path("d.lsp"));
    Type(document->SynEdit, "(lost?)");
    User user;
    user.Press(QMessageBox::Ok);
    commands_->FileSave();
    QCOMPARE(user.boxes.size(), 1);
    QVERIFY2(user.boxes[0].startsWith("Error: Cannot create file " + Path("d.lsp")),
             qPrintable(user.boxes[0]));
    QVERIFY(user.boxes[0].endsWith("\rThe file is still opened by Sorvane process, please use "
                                   "(Top) to close the file(exit the error state)."));
    QVERIFY(document->SynEdit->isModified());
    QVERIFY(main_->modifiedPanel);
    QCOMPARE(ReadAll(Path("d.lsp/inside")), "keep");
    QVERIFY(main_->directories.isEmpty());
}

void TestDocsWindows::closeAllAnsweredNoThenCancel() {
    for (const char* name : {"1.lsp", "2.lsp", "3.lsp"}) {
        commands_->CreateMDIChild(Path(name));
        Type(Active()->SynEdit, name);
    }
    // Focus order, most recent first: 3, 1, 2.
    auto windows = main_->DocumentArea()->subWindowList();
    main_->DocumentArea()->setActiveSubWindow(windows[0]);
    main_->DocumentArea()->setActiveSubWindow(windows[2]);
    QCOMPARE(Captions(*commands_), (QStringList{Path("3.lsp"), Path("1.lsp"), Path("2.lsp")}));
    User user;
    user.Press(QMessageBox::No);
    user.Press(QMessageBox::Cancel);
    commands_->FileCloseAllItemClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(user.boxes, (QStringList{"Confirm: Save changes to " + Path("2.lsp") + "?",
                                      "Confirm: Save changes to " + Path("1.lsp") + "?"}));
    QCOMPARE(Captions(*commands_), (QStringList{Path("3.lsp"), Path("1.lsp")}));
    QCOMPARE(commands_->MRUFileList->Items(), QStringList{Path("2.lsp")});
    QVERIFY(!QFile::exists(Path("2.lsp")));
}

void TestDocsWindows::yesSavesTheDocumentAsked() {
    TMDIChild* background = commands_->CreateMDIChild(Path("b.lsp"));
    Type(background->SynEdit, "(b)");
    commands_->FileNew();
    TMDIChild* active = Active();
    Type(active->SynEdit, "(active)");
    User user;
    user.Press(QMessageBox::Yes);
    background->close();
    QCOMPARE(ReadAll(Path("b.lsp")), "(b)\r\n");
    QCOMPARE(Active(), active);
    QCOMPARE(active->Caption(), "Untitled2");
    QVERIFY(active->SynEdit->isModified());
    QVERIFY(main_->modifiedPanel);
    QCOMPARE(main_->directories, QStringList{dir_->path()});
}

void TestDocsWindows::failedSaveInCloseQuestionKeepsTheWindow() {
    commands_->FileNew();
    Type(Active()->SynEdit, "(work)");
    User user;
    user.Press(QMessageBox::Yes);
    user.Cancel(); // the Save As dialog of the untitled document
    QVERIFY(!Active()->close());
    QCOMPARE(Captions(*commands_), QStringList{"Untitled1"});
    QVERIFY(Active()->SynEdit->isModified());
}

void TestDocsWindows::closeQueryOfTheMainWindow() {
    commands_->CreateMDIChild(Path("a.lsp"));
    Type(Active()->SynEdit, "a");
    main_->DocumentArea()->addSubWindow(new QWidget)->show(); // a plot window
    commands_->CreateMDIChild(Path("b.lsp"));
    Type(Active()->SynEdit, "b");
    commands_->FileNew(); // unmodified: no question
    User user;
    user.Press(QMessageBox::No);
    user.Press(QMessageBox::Cancel);
    QVERIFY(!commands_->FormCloseQueryAll());
    QCOMPARE(user.boxes, (QStringList{"Confirm: Save changes to " + Path("b.lsp") + "?",
                                      "Confirm: Save changes to " + Path("a.lsp") + "?"}));
    QCOMPARE(main_->DocumentArea()->subWindowList().size(), 4); // nothing closed
    user.Press(QMessageBox::No);
    user.Press(QMessageBox::No);
    QVERIFY(commands_->FormCloseQueryAll());
}

void TestDocsWindows::recentFiles() {
    QMenu* fileMenu = main_->Menu("FileMenu");
    QMenu* reopen = commands_->MRUFileList->ReopenMenu();
    QVERIFY(!reopen->menuAction()->isVisible());
    QList<QAction*> items = fileMenu->actions();
    QCOMPARE(items.indexOf(reopen->menuAction()), items.indexOf(main_->Action("FileOpenItem")) + 2);
    QVERIFY(items[items.indexOf(reopen->menuAction()) - 1]->isSeparator());

    for (int i = 1; i <= 6; ++i) {
        QString name = QString("/music/file%1.lsp").arg(i);
        commands_->CreateMDIChild(name)->close();
    }
    commands_->FileNew();
    Active()->close(); // untitled: not listed
    QStringList expected;
    for (int i = 6; i >= 2; --i)
        expected.append(QString("/music/file%1.lsp").arg(i));
    QCOMPARE(commands_->MRUFileList->Items(), expected);
    QVERIFY(reopen->menuAction()->isVisible());
    QCOMPARE(reopen->actions().value(0)->text(), "&1 /music/file6.lsp");

    commands_->SaveMRU();
    QVERIFY(ReadAll(FileCommands::MRUIniFile()).startsWith("[MRU Items]\nF0=/music/file6.lsp\n"));

    // A new list reads the file; choosing an entry removes it and opens it.
    FakeMain other;
    other.Menu("FileMenu")->addAction(other.Action("FileOpenItem"));
    other.show();
    FileCommands reread(other, &other);
    QCOMPARE(reread.MRUFileList->Items(), expected);
    reread.MRUFileList->ReopenMenu()->actions().value(1)->trigger();
    QCOMPARE(reread.ActiveDocument()->Caption(), "/music/file5.lsp");
    QCOMPARE(other.directories, QStringList{"/music"});
    expected.removeAt(1);
    QCOMPARE(reread.MRUFileList->Items(), expected);
    reread.ActiveDocument()->close(); // back on top
    expected.prepend("/music/file5.lsp");
    QCOMPARE(reread.MRUFileList->Items(), expected);
}

void TestDocsWindows::loadSendsTheSavedFile() {
    const QString path = Path(R"(a "q" \b.lsp)");
    commands_->CreateMDIChild(path);
    Type(Active()->SynEdit, "(play)");
    commands_->LoadFile();
    QCOMPARE(ReadAll(path), "(play)\r\n");
    QString escaped = path;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    QCOMPARE(main_->sent, QStringList{"(load \"" + escaped + "\")"});

    commands_->FileNew();
    Type(Active()->SynEdit, "(x)");
    User user;
    user.Cancel(); // Save As of the untitled document
    commands_->LoadFile();
    QCOMPARE(main_->sent.size(), 1);
}

void TestDocsWindows::loadRefusesAPathWithALineBreak() {
    const QString path = Path("two\nlines.lsp");
    WriteAll(path, "(x)\n");
    commands_->CreateMDIChild(path);
    User user;
    user.Press(QMessageBox::Ok);
    main_->Action("ProcessLoadItem")->trigger(); // through the command guard
    QCOMPARE(user.boxes.size(), 1);
    QVERIFY(user.boxes[0].contains("Cannot load"));
    QVERIFY(main_->sent.isEmpty());
}

// Tab goes to where the next word starts on the nearest non-blank line above.
void TestDocsWindows::smartTabs() {
    commands_->FileNew();
    TSynEdit* editor = Active()->SynEdit;
    editor->setFocus();
    editor->setText("(defun name (x)\r\n\r\n");
    editor->setCursorPosition(2, 0);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(2), QString("       "));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(2), QString("            "));
    // Past the line above's last word: an ordinary tab to the next stop.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(2), QString("                "));
}

void TestDocsWindows::keyBindings() {
    commands_->FileNew();
    TSynEdit* editor = Active()->SynEdit;
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(), "    ");
    QCOMPARE(main_->focusWidget(), editor);
    QTest::keyClicks(editor, "(a b)  ");
    QTest::keyClick(editor, Qt::Key_Return);                    // trailing blanks trimmed
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier); // not bound
    QTest::keyClick(editor, Qt::Key_F1);
    QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(editor->text(), "    (a b)\r\n    ");

    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); // unbound
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->text(), "\r\n    ");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), "    (a b)\r\n    ");

    // Bookmarks: set 3 on line 2, go there from line 1.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(editor->CaretLine(), 2);

    // The caret goes beyond the line's end, up to column 1024.
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor, Qt::Key_Right);
    QApplication::processEvents();
    QCOMPARE(main_->caretText, "Ln 2, Col 8");
    editor->SendScintilla(QsciScintilla::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, 5000L);
    editor->SendScintilla(QsciScintilla::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, 5000L);
    QTest::keyClick(editor, Qt::Key_Right);
    QCOMPARE(editor->CaretColumn(), TSynEdit::MaxColumn);

    // Insert toggles overwrite, shown by a block caret.
    QTest::keyClick(editor, Qt::Key_Insert);
    QCOMPARE(editor->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE),
             long(QsciScintilla::CARETSTYLE_BLOCK));
    QTest::keyClick(editor, Qt::Key_Insert);
    QCOMPARE(editor->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE),
             long(QsciScintilla::CARETSTYLE_LINE));

    // Ctrl+Shift+I and U indent and un-indent the lines of the selection.
    editor->setText("(a)\n(b)\n");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->text(), "    (a)\n    (b)\n");
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->text(), "(a)\n(b)\n");
}

void TestDocsWindows::menuShortcutsWinOverTheEditor() {
    QAction* newItem = main_->Action("FileNewItem");
    newItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction* top = main_->Action("ProcessTopItem");
    top->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    int tops = 0;
    connect(top, &QAction::triggered, [&] { ++tops; });
    commands_->FileNew();
    TSynEdit* editor = Active()->SynEdit;
    Type(editor, "(a)");
    QApplication::setActiveWindow(main_);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(tops, 1);
    QCOMPARE(editor->text(), "(a)");
    QCOMPARE(Active()->Caption(), "Untitled2");
}

void TestDocsWindows::printToPdf() {
    commands_->FileNew();
    Type(Active()->SynEdit, "(print me)");
    const QString pdf = Path("out.pdf");
    commands_->Printer->setOutputFormat(QPrinter::PdfFormat);
    commands_->Printer->setOutputFileName(pdf);
    User user;
    user.Answer([](QWidget* w) {
        QVERIFY(qobject_cast<QPrintDialog*>(w));
        qobject_cast<QDialog*>(w)->accept();
    });
    commands_->FilePrint();
    QVERIFY(ReadAll(pdf).startsWith("%PDF"));
}

QTEST_MAIN(TestDocsWindows)
#include "tst_docs_windows.moc"
