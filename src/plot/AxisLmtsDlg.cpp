/*
 * Builds an axis limits dialog with whole number fields and runs it against a plot. The run
 * function fills the fields from the left and bottom axes, waits for the user and writes back only
 * after OK. A checked box makes its axis fit the data and disables the two fields beside it.
 */
#include "AxisLmtsDlg.h"

#include "AxisRules.h"
#include "SpinEdit.h"
#include "XYPlot.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the group and hands its widgets back through the reference parameters. They become
// children of the group through the form layout, so nothing here needs deleting by hand.
QGroupBox* AxisGroup(const QString& title, QCheckBox*& automatic, TSpinEdit*& max,
                     TSpinEdit*& min) {
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout(group);
    automatic = new QCheckBox(QObject::tr("Fit to data"));
    automatic->setChecked(true);
    max = new TSpinEdit;
    min = new TSpinEdit;
    form->addRow(automatic);
    form->addRow(QObject::tr("Max"), max);
    form->addRow(QObject::tr("Min"), min);
    return group;
}

// The limits are ints and widen to the axis' own type; they are ignored when the automatic box is
// checked.
void ApplyLimits(Axis& axis, bool automatic, int min, int max) {
    if (automatic) {
        axis.SetAutoMin(true);
        axis.SetAutoMax(true);
    } else {
        axis.SetMin(min);
        axis.SetMax(max);
    }
}

} // namespace

TFAxisLmtsDlg::TFAxisLmtsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Set Axis Limits"));
    YAxisGroupBox = AxisGroup(tr("Y Axis"), cbAutoY, rseMaxY, rseMinY);
    XAxisGroupBox = AxisGroup(tr("X Axis"), cbAutoX, rseMaxX, rseMinX);
    OKBtn = new QPushButton(tr("OK"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Only clicks run these handlers, not setChecked, hence the direct calls in
    // RunAxisLimitsDialog.
    connect(cbAutoY, &QCheckBox::clicked, this, &TFAxisLmtsDlg::cbAutoYClick);
    connect(cbAutoX, &QCheckBox::clicked, this, &TFAxisLmtsDlg::cbAutoXClick);

    auto* groups = new QHBoxLayout;
    groups->addWidget(YAxisGroupBox);
    groups->addWidget(XAxisGroupBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFAxisLmtsDlg::cbAutoYClick() {
    rseMinY->setEnabled(!cbAutoY->isChecked());
    rseMaxY->setEnabled(rseMinY->isEnabled());
}

void TFAxisLmtsDlg::cbAutoXClick() {
    rseMinX->setEnabled(!cbAutoX->isChecked());
    rseMaxX->setEnabled(rseMinX->isEnabled());
}

// Box states carry over when the same dialog is run again; only the fields are reloaded from the
// plot.
void RunAxisLimitsDialog(XYPlot& plot, TFAxisLmtsDlg& dialog) {
    Axis& left = plot.LeftAxis();
    Axis& bottom = plot.BottomAxis();
    // Brings the enabled state of the fields in line with the box before the dialog appears.
    dialog.cbAutoYClick();
    // The fields take whole numbers, so limits with a fraction are shown rounded.
    dialog.rseMinY->setValue(RoundHalfEven(left.Min()));
    dialog.rseMaxY->setValue(RoundHalfEven(left.Max()));
    dialog.cbAutoXClick();
    dialog.rseMinX->setValue(RoundHalfEven(bottom.Min()));
    dialog.rseMaxX->setValue(RoundHalfEven(bottom.Max()));
    // Without OK neither the ranges nor the automatic flags change.
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyLimits(left, dialog.cbAutoY->isChecked(), dialog.rseMinY->Value(),
                dialog.rseMaxY->Value());
    ApplyLimits(bottom, dialog.cbAutoX->isChecked(), dialog.rseMinX->Value(),
                dialog.rseMaxX->Value());
    // "Fit to data" fits once; the range found stays fixed.
    left.SetAutoMin(false);
    left.SetAutoMax(false);
    bottom.SetAutoMin(false);
    bottom.SetAutoMax(false);
}
