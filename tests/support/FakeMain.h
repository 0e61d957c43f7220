#pragma once

#include "InputRouter.h"
#include "MainWindowApi.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>

class QMdiArea;

// A main window for tests of one subsystem: a real QMainWindow with a real
// QMdiArea, actions made on first request, and a record of what was sent to
// the interpreter and shown in the status bar.
class FakeMain : public QMainWindow, public sorvide::shell::MainWindowApi {
    Q_OBJECT
public:
    explicit FakeMain(QString startDir = QString());

    QWidget* dialogParent() override { return this; }
    QString startDir() const override { return startDir_; }
    bool interpreterReady() const override { return ready; }
    void sendCommand(const QString& text) override { sent.append(text); }
    void changeDirectory(const QString& dir) override;
    void setMenusEnabled(bool value) override;
    void updateLoadCommand() override { ++loadUpdates; }
    void setCaretText(const QString& text) override { caretText = text; }
    void setModified(bool modified) override { modifiedPanel = modified; }
    bool isModified() const override { return modifiedPanel; }
    QMdiArea* documentArea() const override { return area_; }
    QAction* action(const QString& name) const override;
    QMenu* menu(const QString& name) const override;
    QMenu* editorPopupMenu() const override { return popup_; }
    bool parenMatching() const override { return parenMatchingChecked; }
    void installEditorAids(QsciScintilla&) override {}
    sorvide::shell::InputRouter& inputRouter() override { return router_; }

    bool ready = true;
    bool parenMatchingChecked = true;
    bool modifiedPanel = false;
    bool menusEnabled = false;
    int loadUpdates = 0;
    QString caretText;
    QStringList sent;        // texts given to sendCommand, in order
    QStringList directories; // directories announced (changeDirectory that sent)
    QString reportedDir;

private:
    sorvide::shell::InputRouter router_;
    QString startDir_;
    QMdiArea* area_;
    QMenu* popup_;
    mutable QMap<QString, QAction*> actions_;
    mutable QMap<QString, QMenu*> menus_;
};
