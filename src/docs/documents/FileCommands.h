#pragma once

#include <QObject>
#include <QString>

class EAppError;
class MainWindowApi;
class QFileDialog;
class QMdiSubWindow;
class QPrinter;
class QsciScintilla;
class TMDIChild;
class TMRUFileList;

// The File menu's document commands, the recent-files list and Load. The
// window list order used throughout: index 0 is the most recently focused
// child window, the last index the least recently focused.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(MainWindowApi& main, QObject* parent);
    ~FileCommands() override;

    TMRUFileList* MRUFileList;
    // Made on first use, then kept, with the folder they showed last.
    QFileDialog* OpenDialog();
    QFileDialog* SaveDialog();
    QPrinter* Printer;

    // A new document window named name; its file is read when it exists
    // (EAppError "Cannot open file %s" when it cannot be read: the window stays).
    TMDIChild* CreateMDIChild(const QString& name);
    // The main window's close query: every document asked, most recently
    // focused first, stopping at the first refusal. Other windows agree.
    bool FormCloseQueryAll();
    void SaveMRU();
    // The active document and its editor; null while none or a plot window is active.
    TMDIChild* ActiveDocument() const;
    QsciScintilla* ActiveDocumentEditor() const;
    QList<QMdiSubWindow*> WindowList() const;

    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void FileCloseAllItemClick();
    void FilePrintSetup();
    void FilePrint();
    void LoadFile();
    void MRUFileListMRUItemClick(const QString& path);

    // The Save steps on one document (Save As for an untitled one); failures
    // raise an EAppError. True when the document is saved afterwards.
    bool SaveDocument(TMDIChild& document);
    bool SaveDocumentAs(TMDIChild& document);
    void ShowSaveError(const EAppError& error);

    // The INI file of the recent-files list.
    static QString MRUIniFile();

private:
    void WriteDocument(TMDIChild& document, const QString& path);
    void DocumentSaved(TMDIChild& document);
    void OpenDialogClose();

    MainWindowApi& main_;
    QFileDialog* openDialog_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
};
