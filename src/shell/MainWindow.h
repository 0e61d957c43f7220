#pragma once

#include "MainWindowApi.h"

#include <QMainWindow>
#include <QMap>
#include <functional>

class QDockWidget;
class QLabel;
class QMdiArea;
class QStatusBar;
class QToolBar;
class QsciScintilla;

namespace sorvide::docs {
class DocumentRecovery;
class EditingAids;
class FileCommands;
class SearchCommands;
} // namespace sorvide::docs

namespace sorvide::help {
class HelpCommands;
}

namespace sorvide::link {
class CommandChannel;
class CommandPane;
class InterpreterLink;
class OutputWindow;
} // namespace sorvide::link

namespace sorvide::plot {
class PlotCapture;
class PlotDataDialog;
} // namespace sorvide::plot

namespace sorvide::shell {

class DockPanels;
class EditActions;
class ShortcutPrecedence;
class WindowCommands;

// The main window: menus, tool bars and status bar built from the command
// tables, the document area, and the components of the other subsystems,
// which it owns and wires to their commands.
class MainWindow : public QMainWindow, public MainWindowApi {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QWidget* dialogParent() override { return this; }
    QString startDir() const override { return startDir_; }
    bool interpreterReady() const override;
    void sendCommand(const QString& text) override;
    void changeDirectory(const QString& dir) override;
    void setMenusEnabled(bool value) override;
    void updateLoadCommand() override;
    void setCaretText(const QString& text) override;
    void setModified(bool modified) override;
    bool isModified() const override;
    QMdiArea* documentArea() const override { return clientArea_; }
    QAction* action(const QString& name) const override;
    QMenu* menu(const QString& name) const override;
    QMenu* editorPopupMenu() const override { return popupMenu_; }
    bool parenMatching() const override;
    void installEditorAids(QsciScintilla& editor) override;
    InputRouter& inputRouter() override { return *router_; }

    // Shows the window as the last run left it, or maximized on a first run.
    void showAtStart();
    // Opens files named on the command line as documents, each as File > Open
    // would; a file that cannot be read shows its error and the rest open.
    void openDocuments(const QStringList& files);
    // The file the session is kept in between runs.
    static QString sessionFile();

    // The status bar's panel texts, for the hint display and the tests.
    QString panelText(int panel) const;

    // Ends the program once the main window has closed; tests replace it.
    void setEndProgram(std::function<void()> endProgram) { endProgram_ = std::move(endProgram); }
    // The end on SIGTERM, SIGHUP or SIGINT: the interpreter's group killed,
    // the recent files written, every modified document autosaved and its
    // recovery file kept for the next start; then the program ends.
    void endInOrder();

private:
    QToolBar* controlBar_ = nullptr;
    QStatusBar* statusLine_ = nullptr;
    QMdiArea* clientArea_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    link::InterpreterLink* interpreter_ = nullptr;
    link::OutputWindow* outputWindow_ = nullptr;
    link::CommandPane* commandPane_ = nullptr;
    plot::PlotDataDialog* plotDataDialog_ = nullptr;
    std::function<void()> endProgram_;

public:
    QToolBar* controlBar() const { return controlBar_; }
    QStatusBar* statusLine() const { return statusLine_; }
    QMdiArea* clientArea() const { return clientArea_; }
    QMenu* popupMenu() const { return popupMenu_; }
    link::InterpreterLink* interpreter() const { return interpreter_; }
    link::OutputWindow* outputWindow() const { return outputWindow_; }
    link::CommandPane* commandPane() const { return commandPane_; }
    plot::PlotDataDialog* plotDataDialog() const { return plotDataDialog_; }
    docs::DocumentRecovery* recovery() const { return recovery_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildControlBar();
    void buildStatusBar();
    void showStatusNotice(const QString& text);
    void showOutputWindow();
    bool confirmClose();
    void restoreSession();
    void saveSession();
    void handleClose();
    bool activeChildIsDocument() const;
    QsciScintilla* activeDocumentEditor() const;
    // Find follows the document commands, and also searches the output pane
    // while the pane has the focus.
    void updateFindEnabled();

    QString startDir_;
    bool geometryRestored_ = false;
    QMap<QString, QAction*> actions_;
    QMap<QString, QMenu*> menus_;
    QLabel* panels_[4] = {};
    bool menusEnabled_ = false; // as the last setMenusEnabled left them
    InputRouter* router_ = nullptr;
    ShortcutPrecedence* shortcuts_ = nullptr;
    EditActions* editActions_ = nullptr;
    WindowCommands* windowCommands_ = nullptr;
    DockPanels* docking_ = nullptr;
    docs::FileCommands* fileCommands_ = nullptr;
    docs::EditingAids* editingAids_ = nullptr;
    docs::SearchCommands* searchCommands_ = nullptr;
    link::CommandChannel* channel_ = nullptr;
    plot::PlotCapture* plotCapture_ = nullptr;
    help::HelpCommands* helpCommands_ = nullptr;
    docs::DocumentRecovery* recovery_ = nullptr;
};

} // namespace sorvide::shell
