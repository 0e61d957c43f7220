/*
 * Asks for plot data in a line edit and shows, as the user types, the s-plot expression made from
 * it. The label holding that preview is also the source of the command: on acceptance its text is
 * sent to the interpreter, so what was shown is what runs.
 */
#include "PlotDataDialog.h"

#include "MainWindowApi.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvide::plot {

// Trims characters up to code 32 at both ends and keeps those inside: "  (1 2 3) " becomes
// "(s-plot (1 2 3))". Blank input gives "(s-plot )".
QString sPlotExpression(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return QStringLiteral("(s-plot ") + text.mid(first, last - first) + u')';
}

PlotDataDialog::PlotDataDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Plot Data Dialog"));
    infoLabel_ = new QLabel(tr("Enter the data to be plotted"));
    dataEdit_ = new QLineEdit;
    expressionLabel_ = new QLabel(tr("Expression: "));
    plotLabel_ = new QLabel(sPlotExpression(QString()));
    // By default a label guesses the format, and typed text that looks like HTML would be rendered
    // as markup instead of shown literally.
    plotLabel_->setTextFormat(Qt::PlainText);
    okButton_ = new QPushButton(tr("OK"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"));
    connect(dataEdit_, &QLineEdit::textChanged, this, &PlotDataDialog::dataEditChanged);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* expression = new QHBoxLayout;
    expression->addWidget(expressionLabel_);
    expression->addWidget(plotLabel_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel_);
    layout->addWidget(dataEdit_);
    layout->addLayout(expression);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // Ties the dialog to its layout's size hint, so it grows with the expression and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool PlotDataDialog::event(QEvent* event) {
    // Runs at each activation, so the edit also regains the focus when the user comes back from
    // another window.
    if (event->type() == QEvent::WindowActivate)
        handleActivation();
    return QDialog::event(event);
}

void PlotDataDialog::dataEditChanged() {
    plotLabel_->setText(sPlotExpression(dataEdit_->text()));
}

void PlotDataDialog::handleActivation() {
    dataEdit_->setFocus();
}

void runSPlotCommand(shell::MainWindowApi& main, PlotDataDialog& dialog) {
    if (dialog.exec() == QDialog::Accepted)
        main.sendCommand(dialog.plotLabel()->text());
}

void bindSPlotCommand(shell::MainWindowApi& main, PlotDataDialog& dialog) {
    // The lambda captures both by reference, so they must outlive the command. The same dialog
    // serves each run and nothing here clears it, so the earlier input is still there.
    shell::bindCommand(main.action(QStringLiteral("ProcessSPlotItem")), main.dialogParent(),
                       [&main, &dialog] { runSPlotCommand(main, dialog); });
}

} // namespace sorvide::plot
