/*
 * Offers fields for the limits of two axes, with a box per axis to fit the data instead. The
 * dialog itself only manages its widgets; runAxisLimitsDialog moves the values between them and
 * the plot through the accessors.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace sorvide::plot {

class DecimalSpinEdit;
class XYPlot;

// Sets the ranges of a plot's left (Y) and bottom (X) axes, or fits them to
// the data.
class AxisLimitsDialog : public QDialog {
    Q_OBJECT
public:
    explicit AxisLimitsDialog(QWidget* parent);

private:
    // The layouts make these widgets children of the dialog, directly or through a group, so Qt
    // deletes them with it.
    QGroupBox* yAxisGroup_;
    QCheckBox* autoYCheck_;
    DecimalSpinEdit* maxYEdit_;
    DecimalSpinEdit* minYEdit_;
    QGroupBox* xAxisGroup_;
    QCheckBox* autoXCheck_;
    DecimalSpinEdit* maxXEdit_;
    DecimalSpinEdit* minXEdit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;

public:
    QGroupBox* yAxisGroup() const { return yAxisGroup_; }
    QCheckBox* autoYCheck() const { return autoYCheck_; }
    DecimalSpinEdit* maxYEdit() const { return maxYEdit_; }
    DecimalSpinEdit* minYEdit() const { return minYEdit_; }
    QGroupBox* xAxisGroup() const { return xAxisGroup_; }
    QCheckBox* autoXCheck() const { return autoXCheck_; }
    DecimalSpinEdit* maxXEdit() const { return maxXEdit_; }
    DecimalSpinEdit* minXEdit() const { return minXEdit_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // Public because the run function calls both handlers before showing the dialog.
    void autoYClicked();
    void autoXClicked();
};

void runAxisLimitsDialog(XYPlot& plot, AxisLimitsDialog& dialog);

} // namespace sorvide::plot
