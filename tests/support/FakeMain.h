#pragma once

#include "MainWindowApi.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>

class QMdiArea;

// A main window for tests of one subsystem: a real QMainWindow with a real
// QMdiArea, actions made on first request, and a record of what was sent to
// the interpreter and shown in the status bar.
class FakeMain : public QMainWindow, public MainWindowApi {
    Q_OBJECT
public:
    explicit FakeMain(QString startDir = QString());

    QWidget* Window() override { return this; }
    QString StartDir() const override { return startDir_; }
    bool InterpreterReady() const override { return ready; }
    void SendCommand(const QString& text) override { sent.append(text); }
    void ChangeDirectory(const QString& dir) override;
    void MenuEnabled(bool value) override;
    void UpdateLoadCommand() override { ++loadUpdates; }
    void SetCaretText(const QString& text) override { caretText = text; }
    void SetModified(bool modified) override { modifiedPanel = modified; }
    bool GetModified() const override { return modifiedPanel; }
    QMdiArea* DocumentArea() const override { return area_; }
    QAction* Action(const QString& name) const override;
    QMenu* Menu(const QString& name) const override;
    QMenu* EditorPopupMenu() const override { return popup_; }
    bool ParenMatching() const override { return parenMatching; }
    void InstallEditorAids(QsciScintilla&) override {}

    bool ready = true;
    bool parenMatching = true;
    bool modifiedPanel = false;
    bool menuEnabled = false;
    int loadUpdates = 0;
    QString caretText;
    QStringList sent;        // texts given to SendCommand, in order
    QStringList directories; // directories announced (ChangeDirectory that sent)
    QString reportedDir;

private:
    QString startDir_;
    QMdiArea* area_;
    QMenu* popup_;
    mutable QMap<QString, QAction*> actions_;
    mutable QMap<QString, QMenu*> menus_;
};
