// Document windows and file commands on a real main-window stand-in: real
// editors, real files, and dialogs answered from a timer as a user would.
#include "AppError.h"
#include "CodeEditor.h"
#include "DialogAnswerer.h"
#include "DocumentWindow.h"
#include "FakeMain.h"
#include "FileCommands.h"
#include "RecentFilesMenu.h"
#include "SorvaneLexer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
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
#include <cerrno>
#include <deque>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

using namespace sorvide::docs;
using namespace sorvide::editor;
using namespace sorvide::highlight;
using namespace sorvide::shell;

namespace {

// The marker text keeps a missing file apart from an empty one, and shows up plainly in the output
// of a failed comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncates an existing file. The bytes are on disk once the function returns, because the
// destructor closes the file. A failed QVERIFY returns from this helper only, not from the test
// that called it.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A user at the dialogs: the shared answerer, with the file dialog filled in
// as a user types a name.
class User : public DialogAnswerer {
public:
    void choose(const QString& path) {
        // Runs when the dialog appears, after choose() has returned, hence the copy of path.
        // Answers are used in the order they were queued, so a test lists them in the order the
        // dialogs will come up.
        expect([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // As typed into the name field, with nothing picked in the list.
            dialog->setDirectory(QFileInfo(path).absolutePath());
            // A selected list entry could otherwise take part in what the dialog returns.
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                view->clearSelection();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            // Typed with the name field focused, as a user types.
            QApplication::setActiveWindow(dialog);
            // Focus can be held only in the active window, so the dialog is activated first and
            // the result is checked before the text is set.
            name->setFocus();
            QVERIFY(name->hasFocus());
            name->setText(QFileInfo(path).fileName());
            // Called through the meta-object because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    // A full path typed into the name field, the dialog's folder left as it is.
    void typePath(const QString& path) {
        expect([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            // The dialog still shows its old folder, so a command that took the folder from the
            // dialog and not from the chosen file would announce the wrong one.
            name->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    // Cancels a file dialog, noting the folder it showed and the name it proposed.
    void look(QString& folder, QString& name) {
        // Both strings are captured by reference and filled when the dialog opens, so they must
        // outlive the command that opens it. They can be read as soon as that command returns.
        expect([&folder, &name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            folder = dialog->directory().absolutePath();
            name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            // Rejecting makes the command see a cancelled dialog, so looking changes no document
            // and no file.
            dialog->reject();
        });
    }
    void cancel() { reject(); }
};

// Keeps the order of windowList(), which puts the most recently focused window first. A test can
// therefore check names and focus order in one comparison.
QStringList captions(const FileCommands& commands) {
    QStringList captions;
    for (QMdiSubWindow* window : commands.windowList())
        captions.append(window->windowTitle());
    return captions;
}

void type(QWidget* editor, const QString& text) {
    editor->setFocus();
    QTest::keyClicks(editor, text);
    QApplication::processEvents(); // the editor reports its caret when it repaints
}

} // namespace

// Each slot starts with a new main window, new commands and an empty temporary folder, set up by
// init(). Answers to dialogs are queued on a User before the command that opens them, because the
// command does not return until its dialog is closed.
class TestDocsWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newNumbersByWindowCount();
    void activationFeedsTheStatusBar();
    void eachDocumentIsColoured();
    void editorFontFallsBackToTheSystemsFixedFont();
    void openOfAnOpenPath();
    void openOfAMissingOrUnreadableFile();
    void dialogsStartAtTheDocumentAndAnnounceItsFolder();
    void typedNameWithAQuoteIsOneName();
    void saveWritesOnlyWhenModified();
    void unchangedRoundTripsThroughTheEditor_data();
    void unchangedRoundTripsThroughTheEditor();
    void saveAsAddsLspUnlessTheNameHasADot();
    void saveAsDoesNotOverwriteSilently();
    void saveAsOntoAnotherOpenDocument();
    void failedSaveKeepsFileAndModifiedState();
    void saveHintOnlyWhereTheFileIsBusy();
    void closeAllAnsweredNoThenCancel();
    void yesSavesTheDocumentAsked();
    void failedSaveInCloseQuestionKeepsTheWindow();
    void closeQueryOfTheMainWindow();
    void closingAllListsTheRecentFilesByLastUse();
    void recentFiles();
    void loadSendsTheSavedFile();
    void loadRefusesAPathWithALineBreak();
    void keyBindings();
    void smartTabs();
    void menuShortcutsWinOverTheEditor();
    void printToPdf();

private:
    // The tests own main_ and dir_, and cleanup() deletes them; commands_ is not deleted there and
    // is replaced by the next init().
    FakeMain* main_ = nullptr;
    FileCommands* commands_ = nullptr;
    QTemporaryDir* dir_ = nullptr;

    QString filePath(const QString& name) const { return dir_->filePath(name); }
    DocumentWindow* activeDocument() const { return commands_->activeDocument(); }
};

void TestDocsWindows::init() {
    QStandardPaths::setTestModeEnabled(true);
    // The list of recent files is kept on disk, so a list saved by one test would otherwise show
    // up in the next.
    QFile::remove(FileCommands::recentFilesIniFile());
    dir_ = new QTemporaryDir;
    main_ = new FakeMain;
    QMenu* fileMenu = main_->menu("FileMenu");
    // Added before FileCommands is made: recentFiles() expects the submenu for reopening at a
    // fixed distance after FileOpenItem in this menu.
    for (const char* name : {"FileNewItem", "FileOpenItem", "FileSaveItem"})
        fileMenu->addAction(main_->action(name));
    main_->show();
    commands_ = new FileCommands(*main_, main_);
}

// The window goes before the folder, as its documents refer to files in there.
void TestDocsWindows::cleanup() {
    delete main_;
    main_ = nullptr;
    delete dir_;
}

void TestDocsWindows::newNumbersByWindowCount() {
    commands_->fileNew();
    commands_->fileNew();
    // Listed by focus, so the newer document comes first.
    QCOMPARE(captions(*commands_), (QStringList{"Untitled2", "Untitled1"}));
    // A plot window counts too.
    auto* plot = main_->documentArea()->addSubWindow(new QWidget);
    plot->setWindowTitle("plot");
    plot->show();
    commands_->fileNew();
    // The number is that of the open windows plus one: two documents and the plot make three, so
    // this is Untitled4, and Untitled3 is skipped.
    QCOMPARE(activeDocument()->caption(), "Untitled4");
    QVERIFY(main_->action("FileCloseAllItem")->isEnabled());

    // With Untitled1 closed out of three windows, the next name repeats one.
    for (QMdiSubWindow* window : main_->documentArea()->subWindowList()) {
        if (window->windowTitle() == "Untitled1")
            window->close();
    }
    // A closed window is deleted later, through the event loop. Deferred deletions are carried out
    // here, so that the closed one no longer counts when the next name is made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    commands_->fileNew();
    // Untitled2, the plot and the first Untitled4 are left, again three windows, so the same name
    // comes out twice.
    QCOMPARE(activeDocument()->caption(), "Untitled4");
    QCOMPARE(main_->documentArea()->subWindowList().size(), 4);
}

void TestDocsWindows::activationFeedsTheStatusBar() {
    commands_->fileNew();
    QCOMPARE(main_->caretText, "Ln 1, Col 1");
    QVERIFY(main_->menusEnabled);
    QVERIFY(!main_->modifiedPanel);
    DocumentWindow* first = activeDocument();
    type(first->editor(), "(a b)\rx");
    QCOMPARE(main_->caretText, "Ln 2, Col 2");
    QVERIFY(main_->modifiedPanel);

    commands_->fileNew(); // a fresh document shows its own state
    DocumentWindow* second = activeDocument();
    QCOMPARE(main_->caretText, "Ln 1, Col 1");
    QVERIFY(!main_->modifiedPanel);
    // Nothing is typed here: activation alone must bring back the caret position and modified
    // state of the first document.
    main_->documentArea()->setActiveSubWindow(first);
    QCOMPARE(main_->caretText, "Ln 2, Col 2");
    QVERIFY(main_->modifiedPanel);

    // Closing the last document while a plot window stays changes nothing.
    auto* plot = main_->documentArea()->addSubWindow(new QWidget);
    plot->show();
    User user;
    user.press(QMessageBox::No);
    first->close();
    second->close();
    // One question for two closed windows, because the second document was never changed.
    QCOMPARE(user.titledTexts().size(), 1);
    // The plot window still counts as an open window, so the commands for closing stay enabled.
    QVERIFY(main_->menusEnabled);
    QVERIFY(main_->action("FileCloseItem")->isEnabled());
    plot->close();
    commands_->fileNew();
    // This time the document is the last window of any kind, so the menus go off and the caret
    // text is emptied.
    activeDocument()->close();
    QVERIFY(!main_->menusEnabled);
    QCOMPARE(main_->caretText, QString());
    QVERIFY(!main_->action("FileCloseAllItem")->isEnabled());
    QVERIFY(!main_->action("FileCloseItem")->isEnabled());
}

void TestDocsWindows::eachDocumentIsColoured() {
    writeAll(filePath("c.lsp"), "; note\n(play 1)\n");
    DocumentWindow* first = commands_->createDocumentWindow(filePath("c.lsp"));
    // Opens a second window on the same path; createDocumentWindow() does not look for a window
    // that already has it, unlike fileOpen(). The two documents must not share a lexer.
    DocumentWindow* second = commands_->createDocumentWindow(filePath("c.lsp"));
    QVERIFY(first->lexer() != second->lexer());
    QCOMPARE(second->editor()->lexer(), second->lexer());
    QApplication::processEvents(); // styled as it is shown
    QsciScintilla* editor = second->editor();
    // Position 0 is the semicolon that starts the note, so its style must be that of a comment.
    long style = editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, 0UL);
    QCOMPARE(style, long(TokenKind::Comment));
    QCOMPARE(editor->SendScintilla(QsciScintilla::SCI_STYLEGETFORE, style), 0x008000L); // green
}

// "Courier New" only where it is installed; otherwise the system's fixed-width
// font, at the same size, and the documents use what was chosen.
void TestDocsWindows::editorFontFallsBackToTheSystemsFixedFont() {
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    // Set in pixels on purpose: the result must have the asked point size and not keep the size of
    // the font it was made from.
    fixed.setPixelSize(17);
    // The installed name is matched without regard to case, and the result bears the usual
    // spelling.
    const QFont with = CodeEditor::chooseEditorFont({"Arial", "courier new"}, fixed, 9.75);
    QCOMPARE(with.family(), QStringLiteral("Courier New"));
    QCOMPARE(with.pointSizeF(), 9.75);
    // Courier is not Courier New, so a name that matches in part does not count as installed and
    // the fixed font is taken.
    const QFont without = CodeEditor::chooseEditorFont({"Arial", "Courier"}, fixed, 9.75);
    QCOMPARE(without.family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(without.pointSizeF(), 9.75);
    QVERIFY(without.fixedPitch());

    const QFont chosen = CodeEditor::editorFont();
    // Which font is chosen depends on the machine, so the fallback is checked just where Courier
    // New is missing.
    if (!QFontDatabase::families().contains(QStringLiteral("Courier New"), Qt::CaseInsensitive))
        QCOMPARE(chosen.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // The file does not exist, which is enough here: the window opens empty and still gets its
    // lexer and font.
    DocumentWindow* document = commands_->createDocumentWindow(filePath("f.lsp"));
    QCOMPARE(document->lexer()->defaultFont().family(), chosen.family());
}

void TestDocsWindows::openOfAnOpenPath() {
    writeAll(filePath("a.lsp"), "(a)\n");
    // Needs a file system that tells letter case apart; otherwise this would overwrite a.lsp.
    writeAll(filePath("A.lsp"), "(A)\n");
    User user;
    user.choose(filePath("a.lsp"));
    commands_->fileOpen();
    QCOMPARE(activeDocument()->editor()->text(), "(a)\n");
    QCOMPARE(main_->directories, QStringList{dir_->path()});
    commands_->fileNew();
    user.choose(filePath("a.lsp"));
    commands_->fileOpen(); // brings the open window to the front
    // Still two windows: the second open found the path among them and moved that window to the
    // front.
    QCOMPARE(captions(*commands_), (QStringList{filePath("a.lsp"), "Untitled2"}));
    user.choose(filePath("A.lsp"));
    commands_->fileOpen(); // another letter case is another file
    QCOMPARE(captions(*commands_).size(), 3);
    user.cancel();
    commands_->fileOpen();
    QCOMPARE(captions(*commands_).size(), 3);
    // Three opens came from the same folder, and a folder that has not changed is not announced
    // again.
    QCOMPARE(main_->directories, QStringList{dir_->path()}); // announced once
}

// The file dialogs start in the active document's folder, else in the folder
// used last; setdir names the folder of the file opened or saved, also when
// its full path was typed into the name field.
void TestDocsWindows::dialogsStartAtTheDocumentAndAnnounceItsFolder() {
    QVERIFY(QDir(dir_->path()).mkpath("songs"));
    QVERIFY(QDir(dir_->path()).mkpath("takes"));
    writeAll(filePath("songs/a.lsp"), "(a)\n");
    User user;
    user.typePath(filePath("songs/a.lsp"));
    commands_->fileOpen();
    QCOMPARE(activeDocument()->caption(), filePath("songs/a.lsp"));
    // The full path was typed while the dialog stood elsewhere, so the folder must come from the
    // file itself.
    QCOMPARE(main_->directories, QStringList{filePath("songs")});

    QString folder;
    QString name;
    user.look(folder, name);
    commands_->fileOpen();
    QCOMPARE(folder, filePath("songs"));
    user.look(folder, name);
    commands_->fileSaveAs();
    QCOMPARE(folder, filePath("songs"));
    // Save As proposes the document's present name, without its folder.
    QCOMPARE(name, "a.lsp");

    type(activeDocument()->editor(), "x");
    user.typePath(filePath("takes/b.lsp"));
    commands_->fileSaveAs();
    // The x was typed at the start of the text, and the LF line end of the opened file is kept.
    QCOMPARE(readAll(filePath("takes/b.lsp")), "x(a)\n");
    QCOMPARE(main_->directories, (QStringList{filePath("songs"), filePath("takes")}));

    // An untitled document: the folder used last.
    commands_->fileNew();
    user.look(folder, name);
    commands_->fileSaveAs();
    QCOMPARE(folder, filePath("takes"));
    user.look(folder, name);
    commands_->fileOpen();
    QCOMPARE(folder, filePath("takes"));
    QCOMPARE(main_->directories.size(), 2); // a cancelled dialog announces nothing
}

void TestDocsWindows::typedNameWithAQuoteIsOneName() {
    writeAll(filePath("q\"uote.lsp"), "(q)\n");
    // Qt's file dialog treats quotes in the name field as marks around several names, and could
    // take the part after the quote for the name. This file exists so that such a mistake opens
    // the wrong text and is noticed.
    writeAll(filePath("uote.lsp"), "(wrong)\n");
    User user;
    user.choose(filePath("q\"uote.lsp"));
    commands_->fileOpen();
    QCOMPARE(activeDocument()->caption(), filePath("q\"uote.lsp"));
    QCOMPARE(activeDocument()->editor()->text(), "(q)\n");

    commands_->fileNew();
    type(activeDocument()->editor(), "(s)");
    user.choose(filePath("s\"ave.lsp"));
    commands_->fileSaveAs();
    QCOMPARE(activeDocument()->caption(), filePath("s\"ave.lsp"));
    QCOMPARE(readAll(filePath("s\"ave.lsp")), "(s)\r\n");
    // The part after the quote must not have become a file of its own.
    QVERIFY(!QFile::exists(filePath("ave.lsp")));
}

void TestDocsWindows::openOfAMissingOrUnreadableFile() {
    User user;
    user.choose(filePath("new.lsp"));
    commands_->fileOpen();
    // A missing file is no error: an empty document with its name opens, and the first save
    // creates the file.
    QCOMPARE(activeDocument()->caption(), filePath("new.lsp"));
    type(activeDocument()->editor(), "(new)");
    commands_->fileSave();
    QCOMPARE(readAll(filePath("new.lsp")), "(new)\r\n");

    // A folder with a file's name is a dependable way to make the reading fail, whatever the
    // rights of the user running the tests.
    QVERIFY(QDir(dir_->path()).mkdir("folder.lsp"));
    QString failure;
    // Caught by hand, since the message itself is to be compared; if nothing is thrown, failure
    // stays empty and the comparison fails.
    try {
        commands_->createDocumentWindow(filePath("folder.lsp"));
    } catch (const AppError& error) {
        failure = error.message();
    }
    QCOMPARE(failure, "Cannot open file " + filePath("folder.lsp"));
    QCOMPARE(activeDocument()->caption(), filePath("folder.lsp")); // the window stays, empty
    QCOMPARE(activeDocument()->editor()->length(), 0);
}

void TestDocsWindows::saveWritesOnlyWhenModified() {
    writeAll(filePath("a.lsp"), "(a)\n");
    DocumentWindow* document = commands_->createDocumentWindow(filePath("a.lsp"));
    // With the file gone, a save that wrote anything would make it appear again.
    QVERIFY(QFile::remove(filePath("a.lsp")));
    commands_->fileSave();
    QVERIFY(!QFile::exists(filePath("a.lsp"))); // nothing written
    QVERIFY(main_->directories.isEmpty());      // nothing announced

    type(document->editor(), "x");
    commands_->fileSave();
    QCOMPARE(readAll(filePath("a.lsp")), "x(a)\n");
    QVERIFY(!document->editor()->isModified());
    QVERIFY(!main_->modifiedPanel);
    type(document->editor(), "y");
    commands_->fileSave();
    // The caret stayed behind the x after the first save, so y lands between x and (a).
    QCOMPARE(readAll(filePath("a.lsp")), "xy(a)\n");
    QCOMPARE(main_->directories, QStringList{dir_->path()}); // setdir at most once
}

void TestDocsWindows::unchangedRoundTripsThroughTheEditor_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR") << QByteArray("(a)\r(b)\r");
    QTest::newRow("LF") << QByteArray("(a)\n\n(b)\n");
    QTest::newRow("CR LF") << QByteArray("(a)\r\n(b)\r\n");
    // The byte \xff never occurs in UTF-8, so this text cannot be decoded as such, and its bytes
    // must come through as they are.
    QTest::newRow("Latin-1") << QByteArray("; caf\xe9 \xff\r\n");
    // Valid UTF-8, with sequences of two and of three bytes.
    QTest::newRow("UTF-8") << QByteArray("; caf\xc3\xa9 \xe2\x99\xaa\n");
    // The length is given because the array would otherwise end at the first NUL; the eight bytes
    // include two of them.
    QTest::newRow("NUL bytes") << QByteArray("(a\0b)\n\0\n", 8);
    // Blanks at line ends, and a line with nothing but a tab, must not be trimmed by opening or
    // saving.
    QTest::newRow("trailing blanks") << QByteArray("(a)   \n\t\n");
}

void TestDocsWindows::unchangedRoundTripsThroughTheEditor() {
    QFETCH(QByteArray, bytes);
    writeAll(filePath("r.lsp"), bytes);
    DocumentWindow* document = commands_->createDocumentWindow(filePath("r.lsp"));
    // An edit undone by hand still counts as a change, so Save writes.
    QTest::keyClick(document->editor(), Qt::Key_End, Qt::ControlModifier);
    // Typed at the very end of the text and taken away again by the Backspace below, so the text
    // is the same as before.
    type(document->editor(), "x");
    QTest::keyClick(document->editor(), Qt::Key_Backspace);
    // Without the modified state, fileSave() would write nothing and the comparison below would
    // hold for the untouched file, proving nothing.
    QVERIFY(document->editor()->isModified());
    commands_->fileSave();
    // Each row already ends in a line end, so none is added to it as happens to a text typed
    // without one.
    QCOMPARE(readAll(filePath("r.lsp")), bytes);
}

void TestDocsWindows::saveAsAddsLspUnlessTheNameHasADot() {
    // A dot anywhere in the path counts, so one in the temporary folder's own name would spoil the
    // first half of this test.
    QVERIFY(!dir_->path().contains(u'.'));
    User user;
    commands_->fileNew();
    type(activeDocument()->editor(), "(n)");
    user.choose(filePath("notes"));
    commands_->fileSave(); // untitled: Save As
    QCOMPARE(activeDocument()->caption(), filePath("notes.lsp"));
    QCOMPARE(readAll(filePath("notes.lsp")), "(n)\r\n");
    QVERIFY(!QFile::exists(filePath("notes")));
    // The dialog, too, holds the completed name, not the one that was typed.
    QCOMPARE(commands_->saveDialog()->selectedFiles().value(0), filePath("notes.lsp"));

    QVERIFY(QDir(dir_->path()).mkdir("my.dir"));
    commands_->fileNew();
    user.choose(filePath("my.dir/notes"));
    commands_->fileSaveAs();
    // The dot is in the folder's name and not in the file's, yet it is enough to keep .lsp from
    // being added.
    QCOMPARE(activeDocument()->caption(), filePath("my.dir/notes"));
    QVERIFY(QFile::exists(filePath("my.dir/notes")));
    QCOMPARE(main_->directories, (QStringList{dir_->path(), filePath("my.dir")}));
    // Both targets were new, so no question about overwriting may have come up.
    QVERIFY(user.titledTexts().isEmpty());
}

void TestDocsWindows::saveAsDoesNotOverwriteSilently() {
    writeAll(filePath("notes.lsp"), "precious\n");
    User user;
    commands_->fileNew();
    type(activeDocument()->editor(), "(n)");
    user.choose(filePath("notes")); // becomes notes.lsp, which exists
    // Queued after the file name because the question follows the file dialog; it is about the
    // completed name and not about the typed one.
    user.press(QMessageBox::No);
    commands_->fileSaveAs();
    QCOMPARE(user.titledTexts(), QStringList{"Confirm: OK to overwrite " + filePath("notes.lsp")});
    QCOMPARE(readAll(filePath("notes.lsp")), "precious\n");
    // After No the document is as before: still untitled, still modified, and the file on disk
    // untouched.
    QCOMPARE(activeDocument()->caption(), "Untitled1");
    QVERIFY(activeDocument()->editor()->isModified());

    user.choose(filePath("notes.lsp"));
    user.press(QMessageBox::Yes);
    commands_->fileSaveAs();
    QCOMPARE(readAll(filePath("notes.lsp")), "(n)\r\n");
    QCOMPARE(activeDocument()->caption(), filePath("notes.lsp"));

    // Onto its own file: the overwrite question only.
    type(activeDocument()->editor(), "z");
    user.choose(filePath("notes.lsp"));
    user.press(QMessageBox::Yes);
    commands_->fileSaveAs();
    // The caret was left right after (n), before the line end that saving added, so z goes there.
    QCOMPARE(readAll(filePath("notes.lsp")), "(n)z\r\n");
    // One question for each of the three saves; the last had no warning about a file open for
    // editing, since the document itself has it open.
    QCOMPARE(user.titledTexts().size(), 3);
}

void TestDocsWindows::saveAsOntoAnotherOpenDocument() {
    writeAll(filePath("other.lsp"), "other\n");
    commands_->createDocumentWindow(filePath("other.lsp"));
    commands_->fileNew();
    type(activeDocument()->editor(), "(mine)");
    User user;
    user.choose(filePath("other.lsp"));
    user.press(QMessageBox::Ok);
    commands_->fileSaveAs();
    // The warning is the sole dialog after the file dialog: the save is refused without asking
    // about overwriting.
    QCOMPARE(user.titledTexts(), QStringList{"Warning: " + filePath("other.lsp") +
                                             "\rThis file is open for editing and cannot be "
                                             "overwritten.\rPlease use a different name."});
    QCOMPARE(readAll(filePath("other.lsp")), "other\n");
    QCOMPARE(activeDocument()->caption(), "Untitled2");
}

void TestDocsWindows::failedSaveKeepsFileAndModifiedState() {
    // The document names a folder: the write fails, the folder stays as it was.
    QVERIFY(QDir(dir_->path()).mkdir("d.lsp"));
    // Something inside the folder shows whether the failed save removed or replaced it.
    writeAll(filePath("d.lsp/inside"), "keep");
    DocumentWindow* document = commands_->createDocumentWindow(filePath("x.lsp"));
    // The title is what Save takes as the path, so changing it aims the document at the folder
    // without going through a dialog.
    document->setWindowTitle(filePath("d.lsp"));
    type(document->editor(), "(lost?)");
    User user;
    user.press(QMessageBox::Ok);
    commands_->fileSave();
    QCOMPARE(user.titledTexts().size(), 1);
    QVERIFY2(user.titledTexts()[0].startsWith("Error: Cannot create file " + filePath("d.lsp")),
             qPrintable(user.titledTexts()[0]));
    // Nothing holds the file: the hint about the interpreter would mislead.
    QVERIFY2(!user.titledTexts()[0].contains("still opened"), qPrintable(user.titledTexts()[0]));
    QVERIFY(document->editor()->isModified());
    // The panel must agree with the document: a failed save may not make the text look saved.
    QVERIFY(main_->modifiedPanel);
    QCOMPARE(readAll(filePath("d.lsp/inside")), "keep");
    QVERIFY(main_->directories.isEmpty());
}

void TestDocsWindows::saveHintOnlyWhereTheFileIsBusy() {
    // A file with another mounted over it cannot be replaced: it is busy, as
    // a file the interpreter held could be, and the hint is added.
    writeAll(filePath("busy.lsp"), "(old)\n");
    writeAll(filePath("cover"), "(cover)\n");
    // The user is checked first, so mount() is tried by root alone; either failure skips the test.
    if (geteuid() != 0 ||
        mount(QFile::encodeName(filePath("cover")).constData(),
              QFile::encodeName(filePath("busy.lsp")).constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("mounting over a file needs root");
    DocumentWindow* document = commands_->createDocumentWindow(filePath("busy.lsp"));
    type(document->editor(), "(new)");
    User user;
    user.press(QMessageBox::Ok);
    commands_->fileSave();
    // Comes before the checks, because a failed one returns at once and would leave the mount in
    // place. It also uncovers the real busy.lsp, which is read at the end.
    umount2(QFile::encodeName(filePath("busy.lsp")).constData(), MNT_DETACH);
    QCOMPARE(user.texts().size(), 1);
    // The text of the system error must be part of the message, which ties the hint to the busy
    // file and not to some other failure.
    QVERIFY2(user.texts()[0].contains(qt_error_string(EBUSY)), qPrintable(user.texts()[0]));
    QVERIFY(user.texts()[0].endsWith("\rThe file is still opened by Sorvane process, please use "
                                     "(Top) to close the file(exit the error state)."));
    // Compares the file that lay under the mount; it must not have been touched by the attempt.
    QCOMPARE(readAll(filePath("busy.lsp")), "(old)\n");
}

void TestDocsWindows::closeAllAnsweredNoThenCancel() {
    for (const char* name : {"1.lsp", "2.lsp", "3.lsp"}) {
        // None of these files exists, so each document opens empty and becomes modified by the
        // typing.
        commands_->createDocumentWindow(filePath(name));
        type(activeDocument()->editor(), name);
    }
    // Focus order, most recent first: 3, 1, 2.
    auto windows = main_->documentArea()->subWindowList();
    // After creation the order is 3, 2, 1. Activating the first window gives 1, 3, 2, and
    // activating the third gives 3, 1, 2.
    main_->documentArea()->setActiveSubWindow(windows[0]);
    main_->documentArea()->setActiveSubWindow(windows[2]);
    QCOMPARE(captions(*commands_),
             (QStringList{filePath("3.lsp"), filePath("1.lsp"), filePath("2.lsp")}));
    User user;
    user.press(QMessageBox::No);
    user.press(QMessageBox::Cancel);
    // Closing starts with the window used longest ago. No closes 2.lsp without saving, Cancel at
    // 1.lsp stops the run, and 3.lsp is not asked about.
    commands_->fileCloseAllItemClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(user.titledTexts(),
             (QStringList{"Confirm: Save changes to " + filePath("2.lsp") + "?",
                          "Confirm: Save changes to " + filePath("1.lsp") + "?"}));
    QCOMPARE(captions(*commands_), (QStringList{filePath("3.lsp"), filePath("1.lsp")}));
    // A closed document with a file name joins the recent files even though its changes were
    // dropped and no file was written.
    QCOMPARE(commands_->recentFilesMenu()->items(), QStringList{filePath("2.lsp")});
    QVERIFY(!QFile::exists(filePath("2.lsp")));
}

void TestDocsWindows::yesSavesTheDocumentAsked() {
    DocumentWindow* background = commands_->createDocumentWindow(filePath("b.lsp"));
    type(background->editor(), "(b)");
    commands_->fileNew();
    DocumentWindow* active = activeDocument();
    type(active->editor(), "(active)");
    User user;
    user.press(QMessageBox::Yes);
    // Closing a window that is not active must save that window's text; a save that went to the
    // active document would bring up a Save As dialog for Untitled2.
    background->close();
    QCOMPARE(readAll(filePath("b.lsp")), "(b)\r\n");
    QCOMPARE(activeDocument(), active);
    QCOMPARE(active->caption(), "Untitled2");
    QVERIFY(active->editor()->isModified());
    // The panel goes on showing the state of the active document, not that of the one just saved.
    QVERIFY(main_->modifiedPanel);
    QCOMPARE(main_->directories, QStringList{dir_->path()});
}

void TestDocsWindows::failedSaveInCloseQuestionKeepsTheWindow() {
    commands_->fileNew();
    type(activeDocument()->editor(), "(work)");
    User user;
    user.press(QMessageBox::Yes);
    user.cancel(); // the Save As dialog of the untitled document
    // Yes leads to Save As for an untitled document; cancelling that cancels the close as well, so
    // close() returns false and the text is not lost.
    QVERIFY(!activeDocument()->close());
    QCOMPARE(captions(*commands_), QStringList{"Untitled1"});
    QVERIFY(activeDocument()->editor()->isModified());
}

void TestDocsWindows::closeQueryOfTheMainWindow() {
    commands_->createDocumentWindow(filePath("a.lsp"));
    type(activeDocument()->editor(), "a");
    main_->documentArea()->addSubWindow(new QWidget)->show(); // a plot window
    commands_->createDocumentWindow(filePath("b.lsp"));
    type(activeDocument()->editor(), "b");
    commands_->fileNew(); // unmodified: no question
    User user;
    user.press(QMessageBox::No);
    user.press(QMessageBox::Cancel);
    // Asks from the most recently focused document down, b.lsp before a.lsp, the opposite of
    // fileCloseAllItemClick(). One Cancel makes the whole answer false.
    QVERIFY(!commands_->confirmCloseAll());
    QCOMPARE(user.titledTexts(),
             (QStringList{"Confirm: Save changes to " + filePath("b.lsp") + "?",
                          "Confirm: Save changes to " + filePath("a.lsp") + "?"}));
    // Even b.lsp, answered with No, stays open: two named documents, the plot and the untitled one
    // make four.
    QCOMPARE(main_->documentArea()->subWindowList().size(), 4); // nothing closed
    // The earlier No is not remembered, so the second attempt asks about both documents again.
    user.press(QMessageBox::No);
    user.press(QMessageBox::No);
    QVERIFY(commands_->confirmCloseAll());
}

// Exit asks the most recently focused document first, yet the recent files
// end in the order of last use, the one used last on top.
void TestDocsWindows::closingAllListsTheRecentFilesByLastUse() {
    for (const char* name : {"/music/a.lsp", "/music/b.lsp", "/music/c.lsp"})
        commands_->createDocumentWindow(QString::fromLatin1(name));
    // The documents are unmodified, so no question comes up and no User is needed. Were names put
    // on top in the order of asking, c first, then a.lsp would end on top instead.
    QVERIFY(commands_->confirmCloseAll());
    QCOMPARE(commands_->recentFilesMenu()->items(),
             (QStringList{"/music/c.lsp", "/music/b.lsp", "/music/a.lsp"}));
}

void TestDocsWindows::recentFiles() {
    QMenu* fileMenu = main_->menu("FileMenu");
    QMenu* reopen = commands_->recentFilesMenu()->reopenMenu();
    // With nothing to reopen, the submenu is hidden.
    QVERIFY(!reopen->menuAction()->isVisible());
    QList<QAction*> items = fileMenu->actions();
    // Two places on, because a separator stands between the open command and the submenu.
    QCOMPARE(items.indexOf(reopen->menuAction()), items.indexOf(main_->action("FileOpenItem")) + 2);
    QVERIFY(items[items.indexOf(reopen->menuAction()) - 1]->isSeparator());

    // One file more than the list holds: file1.lsp, the oldest, drops out and five remain.
    for (int i = 1; i <= 6; ++i) {
        QString name = QString("/music/file%1.lsp").arg(i);
        commands_->createDocumentWindow(name)->close();
    }
    commands_->fileNew();
    activeDocument()->close(); // untitled: not listed
    QStringList expected;
    for (int i = 6; i >= 2; --i)
        expected.append(QString("/music/file%1.lsp").arg(i));
    QCOMPARE(commands_->recentFilesMenu()->items(), expected);
    QVERIFY(reopen->menuAction()->isVisible());
    // The ampersand makes the entry's number its mnemonic, so 1 picks the newest file.
    QCOMPARE(reopen->actions().value(0)->text(), "&1 /music/file6.lsp");

    commands_->saveRecentFiles();
    // The newest file is stored first, as F0, which lets a later list be read back in the same
    // order.
    QVERIFY(readAll(FileCommands::recentFilesIniFile())
                .startsWith("[MRU Items]\nF0=/music/file6.lsp\n"));

    // A new list reads the file; choosing an entry removes it and opens it.
    FakeMain other;
    other.menu("FileMenu")->addAction(other.action("FileOpenItem"));
    other.show();
    // Declared after other, and so destroyed before the main window it refers to.
    FileCommands reread(other, &other);
    QCOMPARE(reread.recentFilesMenu()->items(), expected);
    // Entry 1 is the second from the top, file5.lsp; taking one from the middle shows that the
    // rest keep their order.
    reread.recentFilesMenu()->reopenMenu()->actions().value(1)->trigger();
    QCOMPARE(reread.activeDocument()->caption(), "/music/file5.lsp");
    QCOMPARE(other.directories, QStringList{"/music"});
    expected.removeAt(1);
    QCOMPARE(reread.recentFilesMenu()->items(), expected);
    reread.activeDocument()->close(); // back on top
    expected.prepend("/music/file5.lsp");
    QCOMPARE(reread.recentFilesMenu()->items(), expected);
}

void TestDocsWindows::loadSendsTheSavedFile() {
    // Blanks, quotes and backslashes in one name, to exercise the quoting of the path in the load
    // command.
    const QString path = filePath(R"(a "q" \b.lsp)");
    commands_->createDocumentWindow(path);
    type(activeDocument()->editor(), "(play)");
    commands_->loadFile();
    // Loading saves first, because the interpreter is sent a path and reads the text from disk.
    QCOMPARE(readAll(path), "(play)\r\n");
    QString escaped = path;
    // Backslashes are doubled first. In the other order, those put in front of the quotes would be
    // doubled too.
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    QCOMPARE(main_->sent, QStringList{"(load \"" + escaped + "\")"});

    // A cancelled Save As of an untitled document loads nothing, whether the
    // document was changed or not: there is no file of that name.
    for (const char* text : {"(x)", ""}) {
        commands_->fileNew();
        type(activeDocument()->editor(), text);
        User user;
        user.cancel(); // Save As of the untitled document
        commands_->loadFile();
        // The count stays at the one command sent above.
        QCOMPARE(main_->sent.size(), 1);
    }
}

void TestDocsWindows::loadRefusesAPathWithALineBreak() {
    const QString path = filePath("two\nlines.lsp");
    writeAll(path, "(x)\n");
    commands_->createDocumentWindow(path);
    User user;
    user.press(QMessageBox::Ok);
    // Started from the menu and not through loadFile(), so that the failure ends in a message box
    // the User can answer.
    main_->action("ProcessLoadItem")->trigger(); // through the command guard
    QCOMPARE(user.titledTexts().size(), 1);
    QVERIFY(user.titledTexts()[0].contains("Cannot load"));
    // The line break would split the command, so nothing at all may be sent.
    QVERIFY(main_->sent.isEmpty());
}

// Tab goes to where the next word starts on the nearest non-blank line above.
void TestDocsWindows::smartTabs() {
    commands_->fileNew();
    CodeEditor* editor = activeDocument()->editor();
    editor->setFocus();
    editor->setText("(defun name (x)\r\n\r\n");
    editor->setCursorPosition(2, 0);
    QTest::keyClick(editor, Qt::Key_Tab);
    // Counting from 0, name starts in column 7, after the parenthesis, defun and a blank.
    QCOMPARE(editor->text(2), QString("       "));
    QTest::keyClick(editor, Qt::Key_Tab);
    // The next word, (x), starts in column 12.
    QCOMPARE(editor->text(2), QString("            "));
    // Past the line above's last word: an ordinary tab to the next stop.
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab stops are four columns apart, so the one after column 12 is 16.
    QCOMPARE(editor->text(2), QString("                "));
}

void TestDocsWindows::keyBindings() {
    commands_->fileNew();
    CodeEditor* editor = activeDocument()->editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab puts in four blanks, not a tab character.
    QCOMPARE(editor->text(), "    ");
    // Tab must stay with the editor and not move the focus to the next widget.
    QCOMPARE(main_->focusWidget(), editor);
    QTest::keyClicks(editor, "(a b)  ");
    QTest::keyClick(editor, Qt::Key_Return);                    // trailing blanks trimmed
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier); // not bound
    QTest::keyClick(editor, Qt::Key_F1);
    QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
    // Two line ends would show that Shift+Return is bound. The new line begins with the four
    // blanks of the line before, and the two blanks after (a b) are gone.
    QCOMPARE(editor->text(), "    (a b)\r\n    ");

    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); // unbound
    // Deletes from the caret to the end of the line and leaves the line end, so the first line
    // stays as an empty one.
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->text(), "\r\n    ");
    // A single undo brings the whole text back, so the deletion was one step and the unbound key
    // before it changed nothing.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), "    (a b)\r\n    ");

    // Bookmarks: set 3 on line 2, go there from line 1.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(editor->caretLine(), 2);

    // The caret goes beyond the line's end, up to column 1024.
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor, Qt::Key_Right);
    QApplication::processEvents();
    QCOMPARE(main_->caretText, "Ln 2, Col 8");
    // Puts the caret far beyond the limit directly, which saves a thousand key presses; the anchor
    // moves along so that nothing is selected. The next key press must bring it back to the last
    // column allowed.
    editor->SendScintilla(QsciScintilla::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, 5000L);
    editor->SendScintilla(QsciScintilla::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, 5000L);
    QTest::keyClick(editor, Qt::Key_Right);
    QCOMPARE(editor->caretColumn(), CodeEditor::kMaxColumn);

    // Insert toggles overwrite, shown by a block caret.
    QTest::keyClick(editor, Qt::Key_Insert);
    QCOMPARE(editor->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE),
             long(QsciScintilla::CARETSTYLE_BLOCK));
    // The second press switches back, so the checks that follow run in insert mode.
    QTest::keyClick(editor, Qt::Key_Insert);
    QCOMPARE(editor->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE),
             long(QsciScintilla::CARETSTYLE_LINE));

    // Ctrl+Shift+I and U indent and un-indent the lines of the selection.
    editor->setText("(a)\n(b)\n");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // The empty line after the last line end gets no blanks.
    QCOMPARE(editor->text(), "    (a)\n    (b)\n");
    // The selection survives the indenting, so the same two lines are moved back.
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->text(), "(a)\n(b)\n");
}

void TestDocsWindows::menuShortcutsWinOverTheEditor() {
    QAction* newItem = main_->action("FileNewItem");
    newItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction* top = main_->action("ProcessTopItem");
    top->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    int tops = 0;
    connect(top, &QAction::triggered, [&] { ++tops; });
    commands_->fileNew();
    CodeEditor* editor = activeDocument()->editor();
    type(editor, "(a)");
    // Shortcuts act in the active window, so the main window has to be active and the editor
    // focused before keys are sent.
    QApplication::setActiveWindow(main_);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(tops, 1);
    // Neither shortcut may also reach the editor and change its text or put in a control
    // character.
    QCOMPARE(editor->text(), "(a)");
    // Ctrl+N ran the menu command once: a second document is active now, while the text checked
    // above is the first one's.
    QCOMPARE(activeDocument()->caption(), "Untitled2");
}

void TestDocsWindows::printToPdf() {
    commands_->fileNew();
    type(activeDocument()->editor(), "(print me)");
    const QString pdf = filePath("out.pdf");
    // The output is set on the printer before the dialog opens, and the dialog is just accepted,
    // so no real printer is needed.
    commands_->printer()->setOutputFormat(QPrinter::PdfFormat);
    commands_->printer()->setOutputFileName(pdf);
    User user;
    user.expect([](QWidget* w) {
        QVERIFY(qobject_cast<QPrintDialog*>(w));
        qobject_cast<QDialog*>(w)->accept();
    });
    commands_->filePrint();
    // Checks that a PDF was written, by the mark such files begin with; what is on the page is not
    // looked at.
    QVERIFY(readAll(pdf).startsWith("%PDF"));
}

// The main function is generated here with a QApplication, so the test mode for standard paths is
// set in init() instead.
QTEST_MAIN(TestDocsWindows)
#include "tst_docs_windows.moc"
