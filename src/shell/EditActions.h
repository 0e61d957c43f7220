#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace sorvide::shell {

class MainWindowApi;

// Points the standard edit actions (Undo, Cut, Copy, Paste, Delete, Select
// All) at the text control that has the keyboard focus, or had it when the
// menu bar took the keyboard, and keeps their enabled state in line with
// what that control can do.
class EditActions : public QObject {
    Q_OBJECT
public:
    EditActions(MainWindowApi& main, QObject* parent);

    // Re-reads what the focused control can do.
    void update();

private:
    void focusChanged(QWidget* now);

    MainWindowApi& main_;
    QPointer<QWidget> target_;
    bool clipboardHasText_ = false;
};

} // namespace sorvide::shell
