/*
 * Builds the axis limits dialog and runs it against a plot. The run function copies the left and
 * bottom ranges into the fields, shows the dialog modally and writes back only after OK. For each
 * axis the check box decides whether the data or the two fields set the range, and the fields are
 * disabled while it is checked.
 */
#include "AxisLimitsDialog.h"

#include "AxisRules.h"
#include "DecimalSpinEdit.h"
#include "XYPlot.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvide::plot {

namespace {

// Hands the new widgets back through the reference parameters. The form layout makes them children
// of the group, and the group gets its own parent when the dialog's layout takes it in.
QGroupBox* axisGroup(const QString& title, QCheckBox*& automatic, DecimalSpinEdit*& max,
                     DecimalSpinEdit*& min) {
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout(group);
    automatic = new QCheckBox(QObject::tr("Fit to data"));
    automatic->setChecked(true);
    max = new DecimalSpinEdit;
    min = new DecimalSpinEdit;
    form->addRow(automatic);
    form->addRow(QObject::tr("Max"), max);
    form->addRow(QObject::tr("Min"), min);
    return group;
}

// Both fields show the axis' range with the places it needs.
void showRange(const Axis& axis, DecimalSpinEdit& min, DecimalSpinEdit& max) {
    const int places = limitDecimals(axis.min(), axis.max());
    min.showValue(axis.min(), places);
    max.showValue(axis.max(), places);
}

void applyLimits(Axis& axis, bool automatic, double min, double max) {
    if (automatic) {
        // Switching the flags on passes the current data extent to the range rules, which is how
        // the fit happens.
        axis.setAutoMin(true);
        axis.setAutoMax(true);
    } else {
        axis.setMin(min);
        axis.setMax(max);
    }
}

} // namespace

AxisLimitsDialog::AxisLimitsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Set Axis Limits"));
    yAxisGroup_ = axisGroup(tr("Y Axis"), autoYCheck_, maxYEdit_, minYEdit_);
    xAxisGroup_ = axisGroup(tr("X Axis"), autoXCheck_, maxXEdit_, minXEdit_);
    okButton_ = new QPushButton(tr("OK"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"));
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is not emitted by setChecked, so code that changes a box must call the handler
    // itself to bring the fields in line.
    connect(autoYCheck_, &QCheckBox::clicked, this, &AxisLimitsDialog::autoYClicked);
    connect(autoXCheck_, &QCheckBox::clicked, this, &AxisLimitsDialog::autoXClicked);

    auto* groups = new QHBoxLayout;
    groups->addWidget(yAxisGroup_);
    groups->addWidget(xAxisGroup_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AxisLimitsDialog::autoYClicked() {
    minYEdit_->setEnabled(!autoYCheck_->isChecked());
    // Taken from the other field so that the two agree.
    maxYEdit_->setEnabled(minYEdit_->isEnabled());
}

void AxisLimitsDialog::autoXClicked() {
    minXEdit_->setEnabled(!autoXCheck_->isChecked());
    maxXEdit_->setEnabled(minXEdit_->isEnabled());
}

// The check boxes are not reset here, so a dialog used again starts with the choices of its last
// run, while the fields are filled afresh.
void runAxisLimitsDialog(XYPlot& plot, AxisLimitsDialog& dialog) {
    Axis& left = plot.leftAxis();
    Axis& bottom = plot.bottomAxis();
    dialog.autoYClicked();
    showRange(left, *dialog.minYEdit(), *dialog.maxYEdit());
    dialog.autoXClicked();
    showRange(bottom, *dialog.minXEdit(), *dialog.maxXEdit());
    // Cancelling leaves before either axis is touched, so ranges and automatic flags stay as they
    // were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    applyLimits(left, dialog.autoYCheck()->isChecked(), dialog.minYEdit()->currentValue(),
                dialog.maxYEdit()->currentValue());
    applyLimits(bottom, dialog.autoXCheck()->isChecked(), dialog.minXEdit()->currentValue(),
                dialog.maxXEdit()->currentValue());
    // "Fit to data" fits once; the range found stays fixed.
    left.setAutoMin(false);
    left.setAutoMax(false);
    bottom.setAutoMin(false);
    bottom.setAutoMax(false);
}

} // namespace sorvide::plot
