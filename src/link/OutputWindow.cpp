#include "OutputWindow.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "OutputView.h"
#include "TextFile.h"

#include <QAction>
#include <QFileDialog>

namespace sorvide::link {

OutputWindow::OutputWindow(shell::MainWindowApi& main, QWidget* parent)
    : QDockWidget(parent), main_(main), session_(new InterpreterSession(main, this)) {
    setObjectName(QStringLiteral("OutputWindow"));
    setWindowTitle(tr("Output"));
    setToolTip(tr("Output information"));
    setStatusTip(tr("Output information"));
    pane_ = new OutputView(session_->lines(), this);
    pane_->setObjectName(QStringLiteral("OutputPane"));
    setWidget(pane_);
    session_->setRefreshHook([this](bool) { refreshPane(); });
    QWidget* window = main_.dialogParent();
    shell::bindCommand(main_.action(QStringLiteral("WindowClearOutputItem")), window,
                       [this] { clearOutput(); });
    shell::bindCommand(main_.action(QStringLiteral("WindowSaveOutputItem")), window,
                       [this] { saveOutputAs(); });
    buildForm();
}

OutputWindow::~OutputWindow() {
    // The session's end kills the interpreter's process group
    // and waits for the reader; queued units are dropped with it.
    delete session_;
}

void OutputWindow::buildForm() {
    shell::runGuarded(main_.dialogParent(),
                      [this] { session_->start(main_.startDir() + QStringLiteral("/sorvane")); });
}

void OutputWindow::refreshPane() {
    pane_->linesChanged();
}

void OutputWindow::clearOutput() {
    session_->lines().clear();
    pane_->linesChanged();
}

void OutputWindow::saveOutputAs() {
    const QString path =
        QFileDialog::getSaveFileName(main_.dialogParent(), tr("Save Output As"), QString(),
                                     tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    const OutputLines& lines = session_->lines();
    for (qsizetype i = 0; i < lines.count(); ++i)
        bytes.append(lines.lineView(i).toUtf8()).append('\n');
    docs::writeFileReplacing(path, bytes);
}

} // namespace sorvide::link
