#pragma once

#include "MainWindowApi.h"

#include <QMainWindow>
#include <QMap>
#include <functional>

class CommandChannel;
class DockPanels;
class SynEditCommand;
class TOutputForm;
class EditActions;
class EditingAids;
class FileCommands;
class HelpCommands;
class PlotCapture;
class QDockWidget;
class TPlotDataDlg;
class QLabel;
class QMdiArea;
class QsciScintilla;
class QStatusBar;
class QToolBar;
class SearchCommands;
class ShortcutPrecedence;
class WindowCommands;

// The main window: menus, tool bars and status bar built from the command
// tables, the document area, and the components of the other subsystems,
// which it owns and wires to their commands.
class TMainForm : public QMainWindow, public MainWindowApi {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QWidget* Window() override { return this; }
    QString StartDir() const override { return startDir_; }
    bool InterpreterReady() const override;
    void SendCommand(const QString& text) override;
    void ChangeDirectory(const QString& dir) override;
    void MenuEnabled(bool value) override;
    void UpdateLoadCommand() override;
    void SetCaretText(const QString& text) override;
    void SetModified(bool modified) override;
    bool GetModified() const override;
    QMdiArea* DocumentArea() const override { return ClientArea; }
    QAction* Action(const QString& name) const override;
    QMenu* Menu(const QString& name) const override;
    QMenu* EditorPopupMenu() const override { return PopupMenu; }
    bool ParenMatching() const override;
    void InstallEditorAids(QsciScintilla& editor) override;

    // The status bar's panel texts, for the hint display and the tests.
    QString PanelText(int panel) const;

    // Ends the program once the main window has closed; tests replace it.
    std::function<void()> EndProgram;

    QToolBar* ControlBar = nullptr;
    QStatusBar* StatusLine = nullptr;
    QMdiArea* ClientArea = nullptr;
    QMenu* PopupMenu = nullptr;
    TOutputForm* OutputForm = nullptr;
    SynEditCommand* CommandPane = nullptr;
    TPlotDataDlg* PlotDataDlg = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildControlBar();
    void BuildStatusBar();
    void WindowOutputItemClick();
    bool FormCloseQuery();
    void FormClose();
    bool ActiveChildIsDocument() const;
    QsciScintilla* ActiveDocumentEditor() const;

    QString startDir_;
    QMap<QString, QAction*> actions_;
    QMap<QString, QMenu*> menus_;
    QLabel* panels_[4] = {};
    ShortcutPrecedence* shortcuts_ = nullptr;
    EditActions* editActions_ = nullptr;
    WindowCommands* windowCommands_ = nullptr;
    DockPanels* docking_ = nullptr;
    FileCommands* fileCommands_ = nullptr;
    EditingAids* editingAids_ = nullptr;
    SearchCommands* searchCommands_ = nullptr;
    CommandChannel* channel_ = nullptr;
    PlotCapture* plotCapture_ = nullptr;
    HelpCommands* helpCommands_ = nullptr;
};
