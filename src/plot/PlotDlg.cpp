/*
 * Turns typed text into a finished s-plot expression and sends it to the main window when the
 * dialog is accepted. The preview label carries the result: a change in the edit field rewrites
 * it, and the command reads it back after OK.
 */
#include "PlotDlg.h"

#include "MainWindowApi.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString SPlotExpression(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    // Stopping at first matters for blank text: both ends meet and nothing is left, so "  " gives
    // "(s-plot )", while " x 1 " gives "(s-plot x 1)".
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return QStringLiteral("(s-plot ") + text.mid(first, last - first) + u')';
}

TPlotDataDlg::TPlotDataDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Plot Data Dialog"));
    LabelInfo = new QLabel(tr("Enter the data to be plotted"));
    EditData = new QLineEdit;
    LabelExp = new QLabel(tr("Expression: "));
    LabelPlot = new QLabel(SPlotExpression(QString()));
    // Typed text such as "<b>" must show as it is and not be taken for rich text.
    LabelPlot->setTextFormat(Qt::PlainText);
    OKBtn = new QPushButton(tr("OK"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"));
    connect(EditData, &QLineEdit::textChanged, this, &TPlotDataDlg::EditDataChange);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* expression = new QHBoxLayout;
    expression->addWidget(LabelExp);
    expression->addWidget(LabelPlot, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addWidget(EditData);
    layout->addLayout(expression);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TPlotDataDlg::event(QEvent* event) {
    // Each activation puts the cursor back in the edit field, even if a button had the focus when
    // the dialog was last closed.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TPlotDataDlg::EditDataChange() {
    LabelPlot->setText(SPlotExpression(EditData->text()));
}

void TPlotDataDlg::FormActivate() {
    EditData->setFocus();
}

void SpeedButtonPlotClick(MainWindowApi& main, TPlotDataDlg& dialog) {
    if (dialog.exec() == QDialog::Accepted)
        main.SendCommand(dialog.LabelPlot->text());
}

void BindSPlotCommand(MainWindowApi& main, TPlotDataDlg& dialog) {
    // The lambda holds references, so main and dialog must outlive the binding.
    BindCommand(main.Action(QStringLiteral("ProcessSPlotItem")), main.Window(),
                [&main, &dialog] { SpeedButtonPlotClick(main, dialog); });
}
