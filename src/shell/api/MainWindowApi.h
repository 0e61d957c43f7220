#pragma once

#include <QString>
#include <functional>

class QAction;
class QMdiArea;
class QMenu;
class QWidget;
class QsciScintilla;

namespace sorvide::shell {

class InputRouter;

// The operations of the main window that other windows and components call.
// The main window implements it; subsystems depend on this header only, never
// on the main window's class, so each can be built and tested on its own.
class MainWindowApi {
public:
    virtual ~MainWindowApi() = default;

    // The main window itself, as parent of dialogs and message boxes.
    virtual QWidget* dialogParent() = 0;

    // The directory SorvIDE was started in; the interpreter and the help pages
    // are found under it.
    virtual QString startDir() const = 0;

    // True while the interpreter waits at its prompt.
    virtual bool interpreterReady() const = 0;

    // Echoes a text in the output pane and writes it to the interpreter.
    virtual void sendCommand(const QString& text) = 0;

    // Announces a directory to the interpreter unless it was the last one.
    virtual void changeDirectory(const QString& dir) = 0;

    // Switches the document commands together; Load also needs the prompt.
    virtual void setMenusEnabled(bool value) = 0;

    // Brings Load in line with interpreterReady while a document is active.
    virtual void updateLoadCommand() = 0;

    // Status bar: panel 1 (caret readout) and panel 2 ("Modified").
    virtual void setCaretText(const QString& text) = 0;
    virtual void setModified(bool modified) = 0;
    virtual bool isModified() const = 0;

    // The multiple-document area holding document and plot windows.
    virtual QMdiArea* documentArea() const = 0;

    // A command of the command tables, by its item name ("FileNewItem", ...).
    // Components connect their handlers to it and set its enabled state.
    virtual QAction* action(const QString& name) const = 0;

    // A menu of the main menu by name: "FileMenu", "EditMenu", "ProcessMenu",
    // "WindowMenu", "HelpMenu".
    virtual QMenu* menu(const QString& name) const = 0;

    // The editors' shared context menu.
    virtual QMenu* editorPopupMenu() const = 0;

    // Gives an editor the Lisp editing aids: paren flash, paragraph selection,
    // the caret clamp and the shared context menu.
    virtual void installEditorAids(QsciScintilla& editor) = 0;

    // The check mark of Edit > Paren Matching.
    virtual bool parenMatching() const = 0;

    // The one filter every key, click and focus change passes (shortcut
    // precedence, the paren flash's input hold, the editors' aids).
    virtual InputRouter& inputRouter() = 0;
};

// Connects an action to a command handler that runs behind the error guard.
void bindCommand(QAction* action, QWidget* parent, std::function<void()> handler);

} // namespace sorvide::shell
