/*
 * Carries out the document commands, from the menu action to the file on disk. Opening goes
 * through a dialog or the recent files to createDocumentWindow, which makes the window, announces
 * it and reads the file. Saving goes through saveDocument or saveDocumentAs to writeDocument and,
 * once the bytes are written, to documentSaved. A document is found by its window title, which for
 * a named one is its path, so the title has to change before the steps that read it. The last
 * folder and proposed name are shared by the commands, as are the dialogs and the printer, each
 * made once and kept.
 */
#include "FileCommands.h"

#include "AppError.h"
#include "CommandTexts.h"
#include "DocumentFileWatcher.h"
#include "DocumentWindow.h"
#include "ErrorBox.h"
#include "MainWindowApi.h"
#include "MessageBoxes.h"
#include "RecentFilesMenu.h"
#include "TextFile.h"
#include "WindowPlacement.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStyle>

namespace sorvide::docs {

namespace {

const QStringList kFileFilters = {QStringLiteral("Sorvane files (*.lsp)"),
                                  QStringLiteral("All files (*)")};

QString directoryOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// A file dialog that takes a typed name whole, double quotes and all. The
// plain dialog reads double quotes in the name field as the marks around
// several names and keeps only what stands between them, so a typed
// q"uote.lsp would become uote.lsp.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The file the dialog was accepted with.
    QString chosen() const { return quoted_.isEmpty() ? selectedFiles().value(0) : quoted_; }

    // A name without a double quote takes the plain dialog's path. One with a quote is resolved
    // here: with the dialog in /src, q"uote.lsp becomes /src/q"uote.lsp, while a full path typed
    // in stays as it is.
    void accept() override {
        // The dialog is used again and again; a quoted name left from an earlier run would hide
        // the new choice from chosen().
        quoted_.clear();
        const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (typed == nullptr || !typed->text().contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = directory().absoluteFilePath(typed->text());
        // A folder is entered and the dialog stays open, as the plain dialog does.
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            return;
        }
        quoted_ = path;
        done(QDialog::Accepted);
    }

private:
    // Empty unless the last accept took a name with a double quote in it.
    QString quoted_;
};

QString chosenFile(const QFileDialog* dialog) {
    // FileDialog has no Q_OBJECT macro, so qobject_cast cannot tell it from QFileDialog.
    const auto* ours = dynamic_cast<const FileDialog*>(dialog);
    return ours != nullptr ? ours->chosen() : dialog->selectedFiles().value(0);
}

QFileDialog* makeFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode) {
    auto* dialog = new FileDialog(parent);
    dialog->setObjectName(name);
    // FileDialog::accept looks for the name field and runFileDialog for the completer among the
    // dialog's child widgets; a native dialog has neither.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    // Lets Open take a name that no file has yet, for which createDocumentWindow gives an empty
    // window.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(kFileFilters);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

// Runs a file dialog and closes its name field's completion list with it:
// left open, the list stays on the screen and takes the next click.
int runFileDialog(QFileDialog& dialog) {
    int result = dialog.exec();
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup()->isVisible())
            completer->popup()->hide();
    }
    return result;
}

} // namespace

// Members are initialised in the order of their declaration, which puts fileWatcher_ before main_;
// the watcher is therefore given the parameter and not the member.
FileCommands::FileCommands(shell::MainWindowApi& main, QObject* parent)
    : QObject(parent), fileWatcher_(new DocumentFileWatcher(main, this)), main_(main) {
    recentFilesMenu_ = new RecentFilesMenu(main.menu(QStringLiteral("FileMenu")),
                                           main.action(QStringLiteral("FileOpenItem")),
                                           recentFilesIniFile(), this);
    connect(recentFilesMenu_, &RecentFilesMenu::itemClicked, this, [this](const QString& path) {
        shell::runGuarded(main_.dialogParent(), [this, path] { recentFileClicked(path); });
    });

    QWidget* window = main.dialogParent();
    auto bind = [&](const char* name, void (FileCommands::*handler)()) {
        shell::bindCommand(main.action(QString::fromLatin1(name)), window,
                           [this, handler] { (this->*handler)(); });
    };
    bind("FileNewItem", &FileCommands::fileNew);
    bind("FileOpenItem", &FileCommands::fileOpen);
    bind("FileSaveItem", &FileCommands::fileSave);
    bind("FileSaveAsItem", &FileCommands::fileSaveAs);
    bind("FileCloseAllItem", &FileCommands::fileCloseAllItemClick);
    bind("FilePageSetupItem", &FileCommands::filePrintSetup);
    bind("FilePrintItem", &FileCommands::filePrint);
    bind("ProcessLoadItem", &FileCommands::loadFile);

    // The area sends null when no window is active, and other kinds of window can be activated
    // too; the cast turns both into null, and nothing is updated.
    connect(main.documentArea(), &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* window) {
        if (auto* document = qobject_cast<DocumentWindow*>(window))
            document->handleActivation();
    });
}

FileCommands::~FileCommands() {
    // QPrinter is not a QObject, so no parent deletes it. It is null if nothing was printed or set
    // up, which delete accepts.
    delete printer_;
}

QPrinter* FileCommands::printer() {
    if (printer_ == nullptr)
        printer_ = new QPrinter(QPrinter::HighResolution);
    return printer_;
}

// The file dialogs are made on first use: each costs tens of milliseconds,
// which start-up need not pay.
QFileDialog* FileCommands::openDialog() {
    if (openDialog_ == nullptr)
        openDialog_ = makeFileDialog(main_.dialogParent(), QStringLiteral("OpenDialog"),
                                     QFileDialog::AcceptOpen);
    return openDialog_;
}

QFileDialog* FileCommands::saveDialog() {
    if (saveDialog_ == nullptr) {
        saveDialog_ = makeFileDialog(main_.dialogParent(), QStringLiteral("SaveDialog"),
                                     QFileDialog::AcceptSave);
        // saveDocumentAs asks about overwriting itself, once the extension is on the name; the
        // dialog would ask too early and a second time.
        saveDialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return saveDialog_;
}

QString FileCommands::recentFilesIniFile() {
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/SorvaneMRU.INI");
}

QList<QMdiSubWindow*> FileCommands::windowList() const {
    QList<QMdiSubWindow*> list =
        main_.documentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Qt lists the window activated longest ago first; reversed, index 0 is the one focused last.
    std::reverse(list.begin(), list.end());
    return list;
}

DocumentWindow* FileCommands::activeDocument() const {
    return qobject_cast<DocumentWindow*>(main_.documentArea()->currentSubWindow());
}

QsciScintilla* FileCommands::activeDocumentEditor() const {
    DocumentWindow* document = activeDocument();
    return document ? document->editor() : nullptr;
}

DocumentWindow* FileCommands::createDocumentWindow(const QString& name) {
    QMdiArea* area = main_.documentArea();
    auto* child = new DocumentWindow(main_, *this);
    // Taken before the new window is added and shown, since that changes which window is active.
    QMdiSubWindow* previous = area->activeSubWindow();
    const QRect before = previous != nullptr ? previous->geometry() : QRect();
    area->addSubWindow(child);
    child->show();
    // The area's own placement can put a new window past its visible part.
    child->setGeometry(
        shell::placeNewWindow(child->geometry(), before, area->viewport()->rect(),
                              child->style()->pixelMetric(QStyle::PM_TitleBarHeight)));
    area->setActiveSubWindow(child);
    child->setWindowTitle(name);
    // Sent after the title is set, so receivers can read the caption, and before the text is
    // loaded.
    emit documentOpened(child);
    if (QFileInfo::exists(name)) {
        child->loadFromFile(name);
        main_.setCaretText(child->positionText());
    }
    fileWatcher_->track(*child);
    area->setActiveSubWindow(child);
    child->raise();
    main_.action(QStringLiteral("FileCloseItem"))->setEnabled(true);
    main_.action(QStringLiteral("FileCloseAllItem"))->setEnabled(true);
    return child;
}

void FileCommands::fileNew() {
    int count = int(main_.documentArea()->subWindowList().size());
    createDocumentWindow(QStringLiteral("Untitled%1").arg(count + 1));
    main_.setModified(false);
}

void FileCommands::fileOpen() {
    QFileDialog* dialog = openDialog();
    dialog->setDirectory(dialogFolder(activeDocument()));
    const int result = runFileDialog(*dialog);
    const QString name = chosenFile(dialog);
    if (result != QDialog::Accepted || name.isEmpty())
        return;
    // The folder is remembered before the file is read, so it holds even if the reading fails.
    openDialogClose(name);
    openDocument(name);
}

void FileCommands::openDocument(const QString& name) {
    // Least recently focused first, as the window list is walked from its end.
    const QList<QMdiSubWindow*> windows =
        main_.documentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (QMdiSubWindow* window : windows) {
        // Titles are compared exactly, so only a window opened under this very spelling of the
        // path counts.
        if (window->windowTitle() == name) {
            main_.documentArea()->setActiveSubWindow(window);
            window->raise();
            return;
        }
    }
    createDocumentWindow(name);
}

void FileCommands::openDialogClose(const QString& chosen) {
    // The folder of the file chosen, however it was chosen: a full path typed
    // into the name field leaves the dialog's own folder where it was.
    lastFolder_ = directoryOf(chosen);
    main_.changeDirectory(lastFolder_);
}

// The document's own folder comes first, then the last one used, then the process's current
// folder. For a document /src/a.lsp the answer is /src, whatever was opened since.
QString FileCommands::dialogFolder(const DocumentWindow* document) const {
    if (document != nullptr && !document->isUntitled())
        return directoryOf(document->caption());
    return lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_;
}

void FileCommands::fileSave() {
    DocumentWindow* document = activeDocument();
    if (document == nullptr)
        return;
    try {
        saveDocument(*document);
    } catch (const shell::AppError& error) {
        showSaveError(error);
    }
}

void FileCommands::fileSaveAs() {
    if (DocumentWindow* document = activeDocument())
        saveDocumentAs(*document);
}

bool FileCommands::saveDocument(DocumentWindow& document) {
    // Tested before the modified flag, so an untitled document goes to Save As even when nothing
    // was typed into it.
    if (document.isUntitled())
        return saveDocumentAs(document);
    if (!document.editor()->isModified())
        return true;
    writeDocument(document, document.caption());
    documentSaved(document);
    return true;
}

bool FileCommands::saveDocumentAs(DocumentWindow& document) {
    QFileDialog* dialog = saveDialog();
    // A named document proposes its own name in its own folder; an untitled
    // one the name proposed last, in the folder used last.
    dialog->setDirectory(dialogFolder(&document));
    if (!document.isUntitled())
        proposedName_ = QFileInfo(document.caption()).fileName();
    dialog->selectFile(proposedName_);
    if (runFileDialog(*dialog) != QDialog::Accepted)
        return false;
    QString name = chosenFile(dialog);
    if (name.isEmpty())
        return false;
    // The extension goes on before the checks, so that an existing name.lsp is
    // never overwritten without a question.
    if (!name.contains(u'.')) {
        name += QStringLiteral(".lsp");
        dialog->selectFile(name);
    }
    // Kept even if the save is refused below, so the next untitled document is offered this name
    // again.
    proposedName_ = QFileInfo(name).fileName();
    if (QFileInfo::exists(name)) {
        const QList<QMdiSubWindow*> windows =
            main_.documentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (QMdiSubWindow* window : windows) {
            // The document itself is passed over: saving it under its own name leads to the
            // overwrite question and not to this refusal.
            if (window != &document && window->windowTitle() == name) {
                showWarningBox(main_.dialogParent(),
                               name + u'\r' +
                                   tr("This file is open for editing and cannot be overwritten.") +
                                   u'\r' + tr("Please use a different name."));
                return false;
            }
        }
        if (askConfirm(main_.dialogParent(), tr("OK to overwrite %1").arg(name)) !=
            QMessageBox::Yes)
            return false;
    }
    writeDocument(document, name);
    // Only after the write, so a failed save leaves the old name; and before documentSaved, which
    // takes the folder from the caption.
    document.setWindowTitle(name);
    documentSaved(document);
    return true;
}

void FileCommands::writeDocument(DocumentWindow& document, const QString& path) {
    // A refusal leaves by exception, so callers do not go on to treat the document as saved.
    if (!fileWatcher_->confirmOverwrite(document, path))
        throw shell::SilentAbort();
    TextFormat format = document.format();
    QByteArray bytes = encodeText(document.editor()->utf8Text(), format);
    writeFileReplacing(path, bytes);
    // The window's format and modified flag change only once the file is written; an exception
    // from the encoding or the writing leaves the document modified, with its old format.
    document.setFormat(format);
    document.editor()->setModified(false);
}

void FileCommands::documentSaved(DocumentWindow& document) {
    fileWatcher_->track(document);
    // A document saved while the windows are being closed need not be the active one, whose
    // modified display must then stay as it is.
    if (activeDocument() == &document)
        main_.setModified(false);
    lastFolder_ = directoryOf(document.caption());
    main_.changeDirectory(lastFolder_);
}

void FileCommands::showSaveError(const shell::AppError& error) {
    QString text = error.message();
    // The hint only where the interpreter holding the file can be the cause.
    const auto* write = dynamic_cast<const FileWriteError*>(&error);
    if (write != nullptr && write->fileBusy())
        text += u'\r' + tr("The file is still opened by Sorvane process, please use (Top) to "
                           "close the file(exit the error state).");
    showErrorMessage(main_.dialogParent(), text);
}

// Only asks; no window is closed here. With A focused last, then B, then C, the questions run A,
// B, C, and prepending makes the recent files take C, B, A. If C refuses, the result is false, yet
// B and A are still added.
bool FileCommands::confirmCloseAll() {
    // Asked most recently focused first; the recent files then take them least
    // recently focused first, so that the list ends in the order of last use.
    QList<DocumentWindow*> agreed;
    bool all = true;
    for (QMdiSubWindow* window : windowList()) {
        auto* document = qobject_cast<DocumentWindow*>(window);
        if (document == nullptr)
            continue;
        if (!document->askToClose()) {
            all = false;
            break;
        }
        agreed.prepend(document);
    }
    for (DocumentWindow* document : std::as_const(agreed))
        document->rememberInRecentFiles();
    return all;
}

void FileCommands::fileCloseAllItemClick() {
    const QList<QMdiSubWindow*> windows =
        main_.documentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Closed windows are deleted, and the questions let other events run meanwhile; a QPointer
    // turns null where a plain pointer would be left dangling.
    QList<QPointer<QMdiSubWindow>> pending(windows.begin(), windows.end());
    for (const QPointer<QMdiSubWindow>& window : pending) {
        if (window.isNull())
            continue;
        if (auto* document = qobject_cast<DocumentWindow*>(window.data())) {
            // A refusal ends the command, but the windows closed before it stay closed.
            if (!document->confirmClose())
                return;
            document->closeWithoutQuery();
        } else {
            window->close();
        }
    }
}

void FileCommands::filePrintSetup() {
    // The same printer object serves filePrint, so the settings made here apply to the next print.
    QPageSetupDialog dialog(printer(), main_.dialogParent());
    dialog.exec();
}

void FileCommands::filePrint() {
    DocumentWindow* document = activeDocument();
    if (document == nullptr)
        return;
    QPrintDialog dialog(printer(), main_.dialogParent());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // One page: the client area as shown, at its on-screen physical size.
    QWidget* client = document->widget();
    QPixmap image = client->grab();
    QPainter painter;
    if (!painter.begin(printer()))
        throw shell::AppError(tr("Printing failed"));
    // Printer dots for each screen pixel. At 1200 dpi against 96 the scale is 12.5, so an area 600
    // pixels wide takes 7500 dots, 6.25 inches on paper as on the screen.
    double scaleX = double(printer_->logicalDpiX()) / client->logicalDpiX();
    double scaleY = double(printer_->logicalDpiY()) / client->logicalDpiY();
    painter.scale(scaleX, scaleY);
    painter.drawPixmap(QPoint(0, 0), image);
    if (!painter.end())
        throw shell::AppError(tr("Printing failed"));
}

void FileCommands::loadFile() {
    DocumentWindow* document = activeDocument();
    if (document == nullptr)
        return;
    fileSave();
    // fileSave shows a save error and returns normally, so the outcome is read from the document.
    // The untitled test catches a cancelled Save As on an empty document, which is not modified
    // but has no file to load.
    if (document->editor()->isModified() || document->isUntitled())
        return;
    main_.sendCommand(shell::CommandText::loadCommandText(document->caption()));
}

void FileCommands::recentFileClicked(const QString& path) {
    lastFolder_ = directoryOf(path);
    main_.changeDirectory(lastFolder_);
    createDocumentWindow(path);
}

void FileCommands::saveRecentFiles() {
    // The configuration folder may not exist yet, and the list cannot be written into a missing
    // one.
    QDir().mkpath(QFileInfo(recentFilesMenu_->iniFile()).absolutePath());
    recentFilesMenu_->save();
}

} // namespace sorvide::docs
