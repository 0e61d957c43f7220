#include "FileCommands.h"

#include "AppError.h"
#include "ChildWin.h"
#include "CommandTexts.h"
#include "MRUFileList.h"
#include "MainWindowApi.h"
#include "MessageBoxes.h"
#include "TextFile.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {

const QStringList FileFilters = {QStringLiteral("Sorvane files (*.lsp)"),
                                 QStringLiteral("All files (*)")};

QString DirectoryOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

QFileDialog* MakeFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(FileFilters);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

} // namespace

FileCommands::FileCommands(MainWindowApi& main, QObject* parent)
    : QObject(parent), Printer(new QPrinter(QPrinter::HighResolution)), main_(main) {
    MRUFileList = new TMRUFileList(main.Menu(QStringLiteral("FileMenu")),
                                   main.Action(QStringLiteral("FileOpenItem")), MRUIniFile(), this);
    connect(MRUFileList, &TMRUFileList::MRUItemClick, this, [this](const QString& path) {
        RunGuarded(main_.Window(), [this, path] { MRUFileListMRUItemClick(path); });
    });

    QWidget* window = main.Window();
    auto bind = [&](const char* name, void (FileCommands::*handler)()) {
        BindCommand(main.Action(QString::fromLatin1(name)), window,
                    [this, handler] { (this->*handler)(); });
    };
    bind("FileNewItem", &FileCommands::FileNew);
    bind("FileOpenItem", &FileCommands::FileOpen);
    bind("FileSaveItem", &FileCommands::FileSave);
    bind("FileSaveAsItem", &FileCommands::FileSaveAs);
    bind("FileCloseAllItem", &FileCommands::FileCloseAllItemClick);
    bind("FilePageSetupItem", &FileCommands::FilePrintSetup);
    bind("FilePrintItem", &FileCommands::FilePrint);
    bind("ProcessLoadItem", &FileCommands::LoadFile);

    connect(main.DocumentArea(), &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* window) {
        if (auto* document = qobject_cast<TMDIChild*>(window))
            document->FormActivate();
    });
}

FileCommands::~FileCommands() {
    delete Printer;
}

// The file dialogs are made on first use: each costs tens of milliseconds,
// which start-up need not pay.
QFileDialog* FileCommands::OpenDialog() {
    if (openDialog_ == nullptr)
        openDialog_ =
            MakeFileDialog(main_.Window(), QStringLiteral("OpenDialog"), QFileDialog::AcceptOpen);
    return openDialog_;
}

QFileDialog* FileCommands::SaveDialog() {
    if (saveDialog_ == nullptr) {
        saveDialog_ =
            MakeFileDialog(main_.Window(), QStringLiteral("SaveDialog"), QFileDialog::AcceptSave);
        saveDialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return saveDialog_;
}

QString FileCommands::MRUIniFile() {
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/SorvaneMRU.INI");
}

QList<QMdiSubWindow*> FileCommands::WindowList() const {
    QList<QMdiSubWindow*> list =
        main_.DocumentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(list.begin(), list.end());
    return list;
}

TMDIChild* FileCommands::ActiveDocument() const {
    return qobject_cast<TMDIChild*>(main_.DocumentArea()->currentSubWindow());
}

QsciScintilla* FileCommands::ActiveDocumentEditor() const {
    TMDIChild* document = ActiveDocument();
    return document ? document->SynEdit : nullptr;
}

TMDIChild* FileCommands::CreateMDIChild(const QString& name) {
    QMdiArea* area = main_.DocumentArea();
    auto* child = new TMDIChild(main_, *this);
    area->addSubWindow(child);
    child->show();
    area->setActiveSubWindow(child);
    child->setWindowTitle(name);
    if (QFileInfo::exists(name)) {
        child->LoadFromFile(name);
        main_.SetCaretText(child->PositionText());
    }
    area->setActiveSubWindow(child);
    child->raise();
    main_.Action(QStringLiteral("FileCloseItem"))->setEnabled(true);
    main_.Action(QStringLiteral("FileCloseAllItem"))->setEnabled(true);
    return child;
}

void FileCommands::FileNew() {
    int count = int(main_.DocumentArea()->subWindowList().size());
    CreateMDIChild(QStringLiteral("Untitled%1").arg(count + 1));
    main_.SetModified(false);
}

void FileCommands::FileOpen() {
    int result = OpenDialog()->exec();
    OpenDialogClose();
    if (result != QDialog::Accepted || OpenDialog()->selectedFiles().isEmpty())
        return;
    const QString name = OpenDialog()->selectedFiles().constFirst();
    // Least recently focused first, as the window list is walked from its end.
    const QList<QMdiSubWindow*> windows =
        main_.DocumentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (QMdiSubWindow* window : windows) {
        if (window->windowTitle() == name) {
            main_.DocumentArea()->setActiveSubWindow(window);
            window->raise();
            return;
        }
    }
    CreateMDIChild(name);
}

void FileCommands::OpenDialogClose() {
    main_.ChangeDirectory(OpenDialog()->directory().absolutePath());
}

void FileCommands::FileSave() {
    TMDIChild* document = ActiveDocument();
    if (document == nullptr)
        return;
    try {
        SaveDocument(*document);
    } catch (const EAppError& error) {
        ShowSaveError(error);
    }
}

void FileCommands::FileSaveAs() {
    if (TMDIChild* document = ActiveDocument())
        SaveDocumentAs(*document);
}

bool FileCommands::SaveDocument(TMDIChild& document) {
    if (document.IsUntitled())
        return SaveDocumentAs(document);
    if (!document.SynEdit->isModified())
        return true;
    WriteDocument(document, document.Caption());
    DocumentSaved(document);
    return true;
}

bool FileCommands::SaveDocumentAs(TMDIChild& document) {
    if (SaveDialog()->exec() != QDialog::Accepted || SaveDialog()->selectedFiles().isEmpty())
        return false;
    QString name = SaveDialog()->selectedFiles().constFirst();
    // The extension goes on before the checks, so that an existing name.lsp is
    // never overwritten without a question.
    if (!name.contains(u'.')) {
        name += QStringLiteral(".lsp");
        SaveDialog()->selectFile(name);
    }
    if (QFileInfo::exists(name)) {
        const QList<QMdiSubWindow*> windows =
            main_.DocumentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (QMdiSubWindow* window : windows) {
            if (window != &document && window->windowTitle() == name) {
                ShowWarningBox(main_.Window(),
                               name + u'\r' +
                                   tr("This file is open for editing and cannot be overwritten.") +
                                   u'\r' + tr("Please use a different name."));
                return false;
            }
        }
        if (AskConfirm(main_.Window(), tr("OK to overwrite %1").arg(name)) != QMessageBox::Yes)
            return false;
    }
    WriteDocument(document, name);
    document.setWindowTitle(name);
    DocumentSaved(document);
    return true;
}

void FileCommands::WriteDocument(TMDIChild& document, const QString& path) {
    TextFormat format = document.Format;
    QByteArray bytes = EncodeText(document.SynEdit->Utf8Text(), format);
    WriteFileReplacing(path, bytes);
    document.Format = format;
    document.SynEdit->setModified(false);
}

void FileCommands::DocumentSaved(TMDIChild& document) {
    if (ActiveDocument() == &document)
        main_.SetModified(false);
    main_.ChangeDirectory(DirectoryOf(document.Caption()));
}

void FileCommands::ShowSaveError(const EAppError& error) {
    ShowErrorMessage(main_.Window(),
                     error.message() + u'\r' +
                         tr("The file is still opened by Sorvane process, please use (Top) to "
                            "close the file(exit the error state)."));
}

bool FileCommands::FormCloseQueryAll() {
    for (QMdiSubWindow* window : WindowList()) {
        auto* document = qobject_cast<TMDIChild*>(window);
        if (document && !document->FormCloseQuery())
            return false;
    }
    return true;
}

void FileCommands::FileCloseAllItemClick() {
    const QList<QMdiSubWindow*> windows =
        main_.DocumentArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    QList<QPointer<QMdiSubWindow>> pending(windows.begin(), windows.end());
    for (const QPointer<QMdiSubWindow>& window : pending) {
        if (window.isNull())
            continue;
        if (auto* document = qobject_cast<TMDIChild*>(window.data())) {
            if (!document->FormCloseQuery())
                return;
            document->CloseWithoutQuery();
        } else {
            window->close();
        }
    }
}

void FileCommands::FilePrintSetup() {
    QPageSetupDialog dialog(Printer, main_.Window());
    dialog.exec();
}

void FileCommands::FilePrint() {
    TMDIChild* document = ActiveDocument();
    if (document == nullptr)
        return;
    QPrintDialog dialog(Printer, main_.Window());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // One page: the client area as shown, at its on-screen physical size.
    QWidget* client = document->widget();
    QPixmap image = client->grab();
    QPainter painter;
    if (!painter.begin(Printer))
        throw EAppError(tr("Printing failed"));
    double scaleX = double(Printer->logicalDpiX()) / client->logicalDpiX();
    double scaleY = double(Printer->logicalDpiY()) / client->logicalDpiY();
    painter.scale(scaleX, scaleY);
    painter.drawPixmap(QPoint(0, 0), image);
    if (!painter.end())
        throw EAppError(tr("Printing failed"));
}

void FileCommands::LoadFile() {
    TMDIChild* document = ActiveDocument();
    if (document == nullptr)
        return;
    FileSave();
    if (document->SynEdit->isModified() || document->IsUntitled())
        return;
    main_.SendCommand(CommandText::LoadCommandText(document->Caption()));
}

void FileCommands::MRUFileListMRUItemClick(const QString& path) {
    main_.ChangeDirectory(DirectoryOf(path));
    CreateMDIChild(path);
}

void FileCommands::SaveMRU() {
    QDir().mkpath(QFileInfo(MRUFileList->IniFile()).absolutePath());
    MRUFileList->Save();
}
