// Autosave and recovery of documents, and files changed by other programs,
// on a real main-window stand-in with real editors and files.
#include "AppError.h"
#include "CodeEditor.h"
#include "DialogAnswerer.h"
#include "DocumentFileWatcher.h"
#include "DocumentRecovery.h"
#include "DocumentWindow.h"
#include "FakeMain.h"
#include "FileCommands.h"
#include "RecoveryStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace sorvide::docs;
using namespace sorvide::shell;

namespace {

// A file that cannot be opened yields the text <missing>, so a comparison shows a lost file as
// such, while an empty file yields an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces what the file held, and makes the file if it is missing, though not its folder. The
// bytes are flushed when file goes out of scope, so the next step of a test can read them.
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
        // The path is captured by value because the answer runs later, when the dialog is up and
        // choose() has long returned. Tests therefore queue the answer before the command that
        // opens the dialog.
        expect([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // As typed into the name field, with nothing picked in the list.
            dialog->setDirectory(QFileInfo(path).absolutePath());
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                view->clearSelection();
            // This is the object name of the name field inside Qt's own file dialog widget; a
            // native platform dialog has no such child.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(QFileInfo(path).fileName());
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    void cancel() { reject(); }
};

void type(QWidget* editor, const QString& text) {
    editor->setFocus();
    QTest::keyClicks(editor, text);
    QApplication::processEvents();
}

// Replaces a file as editors and version control tools do: a new file
// renamed over the old one.
void replaceByRename(const QString& path, const QByteArray& bytes) {
    writeAll(path + QStringLiteral(".new"), bytes);
    // QFile::rename() refuses an existing target, so the first call succeeds only where path is
    // absent. Otherwise the old file is removed first, and for a moment no file of that name
    // exists.
    QVERIFY(QFile::rename(path + QStringLiteral(".new"), path) ||
            (QFile::remove(path) && QFile::rename(path + QStringLiteral(".new"), path)));
}

// Sorted by name, so that an index into the list means the same file on each call as long as the
// folder does not change.
QStringList recoveryFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.recovery")}, QDir::Files, QDir::Name);
}

// Gives nullopt if the folder has no file at that index. Tests that dereference the result at once
// depend on the file being there.
std::optional<RecoveryEntry> entryIn(const QString& folder, int index = 0) {
    const QStringList files = recoveryFiles(folder);
    if (index >= files.size())
        return std::nullopt;
    return RecoveryStore::decodeEntry(readAll(folder + u'/' + files[index]));
}

// What an IDE that died left: a folder with a lock file nobody holds.
void leaveFolder(const QString& root, const QList<std::pair<QString, QByteArray>>& entries) {
    const QString folder = root + QStringLiteral("/4242-dead");
    QVERIFY(QDir().mkpath(folder));
    // The file is written and closed again, so it names a process but no lock is held on it.
    writeAll(folder + QStringLiteral("/lock"), "4242");
    int n = 1;
    // The number is padded to six digits: the first entry becomes 000001.recovery, the second
    // 000002.recovery, and sorting by name keeps the order of entries.
    for (const auto& [caption, bytes] : entries)
        writeAll(folder + QStringLiteral("/%1.recovery").arg(n++, 6, 10, QLatin1Char('0')),
                 RecoveryStore::encodeEntry(caption, bytes));
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, so no test sees the files or
// windows of another. Slots that open dialogs queue their answers on a User first.
class TestDocsLifecycle : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void autosaveKeepsModifiedDocumentsUntilSavedOrClosed();
    void leftoversReopenAsModifiedDocumentsWithTheirBytes();
    void leftoversKeptOnNoAndGoneOnDiscard();
    void unmodifiedDocumentFollowsItsFileThroughRenames();
    void modifiedDocumentAsksBeforeOverwritingAChange();

private:
    QString pathOf(const QString& name) const { return dir_->filePath(name); }
    DocumentWindow* active() const;
    // The new object is the context of the connection, so destroying it also ends the tracking of
    // newly opened documents. Calling this again after a reset stands for a second start on the
    // same root_; without the reset, the new object would be built while the old one still lived.
    void makeRecovery() {
        recovery_ = std::make_unique<DocumentRecovery>(*main_, *commands_, root_, nullptr);
        QObject::connect(commands_, &FileCommands::documentOpened, recovery_.get(),
                         [this](DocumentWindow* document) { recovery_->track(*document); });
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
    std::unique_ptr<FakeMain> main_;
    // Not deleted by the tests themselves; it must not be used once main_ is gone.
    FileCommands* commands_ = nullptr;
    std::unique_ptr<DocumentRecovery> recovery_;
};

void TestDocsLifecycle::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = pathOf(QStringLiteral("state/recovery"));
    main_ = std::make_unique<FakeMain>(dir_->path());
    commands_ = new FileCommands(*main_, main_.get());
    makeRecovery();
    main_->show();
}

// The reverse of init(): the recovery goes first because it was given references to the main
// window and the commands, and the folder goes last because the others work on files in it.
void TestDocsLifecycle::cleanup() {
    recovery_.reset();
    main_.reset();
    dir_.reset();
}

DocumentWindow* TestDocsLifecycle::active() const {
    return commands_->activeDocument();
}

void TestDocsLifecycle::autosaveKeepsModifiedDocumentsUntilSavedOrClosed() {
    const QString folder = recovery_->folder();
    QVERIFY(QFileInfo(folder).isDir());
    commands_->fileNew();
    DocumentWindow* edited = active();
    type(edited->editor(), "(a)");
    // This second document stays unmodified and so gets no recovery file, which is why one file is
    // expected below, not two.
    commands_->fileNew(); // left alone
    recovery_->autosaveNow();
    // The folder is read after flush(), so that autosaved entries have reached the disk.
    recovery_->flush();
    QCOMPARE(recoveryFiles(folder).size(), 1);
    QCOMPARE(entryIn(folder)->caption, QStringLiteral("Untitled1"));
    // Only (a) was typed; the CR LF that ends the last line is added to the bytes.
    QCOMPARE(entryIn(folder)->bytes, QByteArray("(a)\r\n"));

    // Losing the focus autosaves too.
    type(edited->editor(), "(b)");
    // The signal is emitted by hand, so the test needs no real change of focus between programs.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    recovery_->flush();
    QCOMPARE(entryIn(folder)->bytes, QByteArray("(a)(b)\r\n"));

    // Saving removes it; a new change brings it back; closing without
    // saving removes it again.
    main_->documentArea()->setActiveSubWindow(edited);
    User user;
    // The document is still untitled, so fileSave() asks for a name.
    user.choose(pathOf(QStringLiteral("e.lsp")));
    commands_->fileSave();
    recovery_->flush();
    QVERIFY(recoveryFiles(folder).isEmpty());
    type(edited->editor(), "(c)");
    recovery_->autosaveNow();
    recovery_->flush();
    // Once saved, the entry carries the file's path as its caption in place of Untitled1.
    QCOMPARE(entryIn(folder)->caption, pathOf(QStringLiteral("e.lsp")));
    user.press(QMessageBox::No);
    edited->close();
    // Polled, because there is no flush() here and the removal may follow close().
    QTRY_VERIFY(recoveryFiles(folder).isEmpty());

    recovery_->endCleanly();
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDocsLifecycle::leftoversReopenAsModifiedDocumentsWithTheirBytes() {
    // The file on disk differs from the recovered bytes, so the checks can tell which of the two
    // the document shows.
    writeAll(pathOf(QStringLiteral("tune.lsp")), "(old)\r\n");
    const QByteArray tune("(new)\r\n(play)\r\n");
    leaveFolder(root_, {{pathOf(QStringLiteral("tune.lsp")), tune},
                        {QStringLiteral("Untitled7"), QByteArray("(draft)\n")}});
    User user;
    user.press(QMessageBox::Yes);
    recovery_->offerLeftovers();
    QVERIFY(user.titledTexts().at(0).contains(pathOf(QStringLiteral("tune.lsp"))));
    QVERIFY(user.titledTexts().at(0).contains(QStringLiteral("Untitled7")));

    QStringList captions;
    for (QMdiSubWindow* window : main_->documentArea()->subWindowList()) {
        auto* document = qobject_cast<DocumentWindow*>(window);
        captions.append(document->caption());
        // A recovered document must count as modified, since Save writes nothing for an unmodified
        // one.
        QVERIFY(document->editor()->isModified());
    }
    // Untitled7 gets a new name by the number of windows: it is the second to open, hence
    // Untitled2.
    QCOMPARE(captions, (QStringList{pathOf(QStringLiteral("tune.lsp")), "Untitled2"}));
    // Adopted: in this process's folder now, the dead one's folder gone.
    QCOMPARE(recoveryFiles(recovery_->folder()).size(), 2);
    QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("/4242-dead")));

    main_->documentArea()->setActiveSubWindow(main_->documentArea()->subWindowList().at(0));
    commands_->fileSave();
    QCOMPARE(readAll(pathOf(QStringLiteral("tune.lsp"))), tune);
    recovery_->flush();
    // Saving tune.lsp removes its entry; the one left belongs to the untitled draft.
    QCOMPARE(recoveryFiles(recovery_->folder()).size(), 1);
}

void TestDocsLifecycle::leftoversKeptOnNoAndGoneOnDiscard() {
    leaveFolder(root_, {{QStringLiteral("Untitled1"), QByteArray("x")}});
    {
        // Each round has its own User, so the count of questions further down covers the second
        // round alone.
        User user;
        user.press(QMessageBox::No);
        recovery_->offerLeftovers();
    }
    QVERIFY(main_->documentArea()->subWindowList().isEmpty());
    recovery_.reset(); // the next start
    makeRecovery();
    {
        User user;
        user.press(QMessageBox::Discard);
        recovery_->offerLeftovers();
        QCOMPARE(user.titledTexts().size(), 1);
    }
    QVERIFY(!QFileInfo::exists(root_ + QStringLiteral("/4242-dead")));
    // No User is alive at this point, so a question would find nobody to answer it.
    recovery_->offerLeftovers(); // nothing left to ask about
}

void TestDocsLifecycle::unmodifiedDocumentFollowsItsFileThroughRenames() {
    const QString path = pathOf(QStringLiteral("a.lsp"));
    writeAll(path, "(one)\n");
    DocumentWindow* document = commands_->createDocumentWindow(path);
    QSignalSpy notices(commands_->fileWatcher(), &DocumentFileWatcher::notice);
    // The second round shows that the document still follows its path after the file behind it has
    // been replaced once.
    for (const char* text : {"(two)\n", "(three)\n"}) {
        replaceByRename(path, text);
        QTRY_COMPARE(document->editor()->utf8Text().toByteArray(), QByteArray(text));
        QVERIFY(!document->editor()->isModified());
    }
    QCOMPARE(notices.count(), 2);
    // Removed, then made anew.
    QVERIFY(QFile::remove(path));
    // A removal is reported too, as the third notice after one for each of the two reloads.
    QTRY_COMPARE(notices.count(), 3);
    writeAll(path, "(four)\n");
    QTRY_COMPARE(document->editor()->utf8Text().toByteArray(), QByteArray("(four)\n"));
}

void TestDocsLifecycle::modifiedDocumentAsksBeforeOverwritingAChange() {
    const QString path = pathOf(QStringLiteral("b.lsp"));
    writeAll(path, "(theirs)\n");
    DocumentWindow* document = commands_->createDocumentWindow(path);
    QSignalSpy notices(commands_->fileWatcher(), &DocumentFileWatcher::notice);
    // Typed at the start of the text, so the document now holds (mine)(theirs).
    type(document->editor(), "(mine)");
    replaceByRename(path, "(theirs 2)\n");
    QTRY_COMPARE(notices.count(), 1);
    QVERIFY(document->editor()->isModified()); // not reloaded over the user's work

    User user;
    user.press(QMessageBox::Cancel);
    // Cancel ends the command with SilentAbort, leaving both the file and the modified state as
    // they were.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, commands_->fileSave());
    QCOMPARE(user.titledTexts().size(), 1);
    // The question gives the size of the file now on disk: (theirs 2) is 10 characters and the
    // line end makes 11.
    QVERIFY2(user.titledTexts()[0].contains(QStringLiteral("11 bytes")),
             qPrintable(user.titledTexts()[0]));
    QCOMPARE(readAll(path), "(theirs 2)\n");
    QVERIFY(document->editor()->isModified());

    // These buttons are found by label, which must match to the letter, including the ampersand of
    // the mnemonic; otherwise nothing is clicked and the box stays open.
    user.expect([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&Keep Mine"))
                button->click();
    });
    commands_->fileSave();
    // The user's text replaces the other program's whole file; nothing of (theirs 2) is merged in.
    QCOMPARE(readAll(path), "(mine)(theirs)\n");
    QVERIFY(!document->editor()->isModified());

    // Once more, now reloading: the other program's text wins.
    type(document->editor(), "x");
    replaceByRename(path, "(theirs 3)\n");
    QTRY_COMPARE(notices.count(), 2);
    user.expect([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("&Reload"))
                button->click();
    });
    // Reload aborts the save as well, since after it there is nothing of the user's left to write;
    // the typed x is gone.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, commands_->fileSave());
    QCOMPARE(readAll(path), "(theirs 3)\n");
    QCOMPARE(document->editor()->utf8Text().toByteArray(), QByteArray("(theirs 3)\n"));
    QVERIFY(!document->editor()->isModified());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SorvIDE"));
    // Set before the tests run, so that standard locations point to test folders and not to the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
    TestDocsLifecycle tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_docs_lifecycle.moc"
