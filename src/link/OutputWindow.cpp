/*
 * Builds the dock around an OutputView and ties two main window commands to clearing and saving.
 * The window and its pane share one OutputLines, so a change to the lines reaches the screen only
 * after the pane is told of it. Saving reads the lines directly, without the pane.
 */
#include "OutputWindow.h"

#include "MainWindowApi.h"
#include "OutputLines.h"
#include "OutputView.h"
#include "TextFile.h"

#include <QAction>
#include <QFileDialog>

namespace sorvide::link {

OutputWindow::OutputWindow(shell::MainWindowApi& main, OutputLines& lines, QWidget* parent)
    : QDockWidget(parent), main_(main), lines_(lines) {
    setObjectName(QStringLiteral("OutputWindow"));
    setWindowTitle(tr("Output"));
    setToolTip(tr("Output information"));
    setStatusTip(tr("Output information"));
    pane_ = new OutputView(lines_, this);
    pane_->setObjectName(QStringLiteral("OutputPane"));
    setWidget(pane_);
    QWidget* window = main_.dialogParent();
    shell::bindCommand(main_.action(QStringLiteral("WindowClearOutputItem")), window,
                       [this] { clearOutput(); });
    shell::bindCommand(main_.action(QStringLiteral("WindowSaveOutputItem")), window,
                       [this] { saveOutputAs(); });
}

void OutputWindow::refreshPane(bool now) {
    if (!now) {
        // A flood's pieces are taken in once a paint.
        pane_->modelChanged();
        return;
    }
    pane_->linesChanged();
    // linesChanged alone leaves the paint to the pane's timer; this update requests it without
    // that pause.
    pane_->viewport()->update();
}

void OutputWindow::clearOutput() {
    lines_.clear();
    // The pane keeps row counts per line, so it must take in the cut after the lines are emptied.
    pane_->linesChanged();
}

void OutputWindow::saveOutputAs() {
    const QString path =
        QFileDialog::getSaveFileName(main_.dialogParent(), tr("Save Output As"), QString(),
                                     tr("Text files (*.txt);;All files (*)"));
    // A cancelled dialog returns an empty path.
    if (path.isEmpty())
        return;
    QByteArray bytes;
    // Each line ends in a newline, the last too: "a" and "b" become the four bytes "a\nb\n".
    for (qsizetype i = 0; i < lines_.count(); ++i)
        bytes.append(lines_.lineView(i).toUtf8()).append('\n');
    docs::writeFileReplacing(path, bytes);
}

} // namespace sorvide::link
