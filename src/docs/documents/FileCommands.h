#pragma once

#include <QObject>
#include <QString>

class QFileDialog;
class QMdiSubWindow;
class QPrinter;
class QsciScintilla;

namespace sorvide::shell {
class AppError;
class MainWindowApi;
} // namespace sorvide::shell

namespace sorvide::docs {

class DocumentFileWatcher;
class DocumentWindow;
class RecentFilesMenu;

// The File menu's document commands, the recent-files list and Load. The
// window list order used throughout: index 0 is the most recently focused
// child window, the last index the least recently focused.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(shell::MainWindowApi& main, QObject* parent);
    ~FileCommands() override;

private:
    RecentFilesMenu* recentFilesMenu_;
    DocumentFileWatcher* fileWatcher_;
    QPrinter* printer_ = nullptr;

public:
    RecentFilesMenu* recentFilesMenu() const { return recentFilesMenu_; }
    // Asks before a save overwrites a change another program made.
    DocumentFileWatcher* fileWatcher() const { return fileWatcher_; }
    // Made on first use, then kept. They open in the folder of the document
    // they are for, else in the folder a file was last opened or saved in.
    QFileDialog* openDialog();
    QFileDialog* saveDialog();
    // Made on first use: it loads the print system.
    QPrinter* printer();

    // A new document window named name; its file is read when it exists
    // (AppError "Cannot open file %s" when it cannot be read: the window stays).
    DocumentWindow* createDocumentWindow(const QString& name);
    // The main window's close query: every document asked, most recently
    // focused first, stopping at the first refusal. Other windows agree.
    bool confirmCloseAll();
    void saveRecentFiles();
    // The active document and its editor; null while none or a plot window is active.
    DocumentWindow* activeDocument() const;
    QsciScintilla* activeDocumentEditor() const;
    QList<QMdiSubWindow*> windowList() const;

    void fileNew();
    void fileOpen();
    // Open's step after the dialog: the window already showing name comes to
    // the front, else a new one opens.
    void openDocument(const QString& name);
    void fileSave();
    void fileSaveAs();
    void fileCloseAllItemClick();
    void filePrintSetup();
    void filePrint();
    void loadFile();
    void recentFileClicked(const QString& path);

    // The Save steps on one document (Save As for an untitled one); failures
    // raise an AppError. True when the document is saved afterwards.
    bool saveDocument(DocumentWindow& document);
    bool saveDocumentAs(DocumentWindow& document);
    void showSaveError(const shell::AppError& error);

    // The INI file of the recent-files list.
    static QString recentFilesIniFile();

signals:
    // A document window has been made (its file not yet read).
    void documentOpened(DocumentWindow* document);

private:
    void writeDocument(DocumentWindow& document, const QString& path);
    void documentSaved(DocumentWindow& document);
    void openDialogClose(const QString& chosen);
    QString dialogFolder(const DocumentWindow* document) const;

    shell::MainWindowApi& main_;
    QFileDialog* openDialog_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
    QString lastFolder_;
    QString proposedName_;
};

} // namespace sorvide::docs
