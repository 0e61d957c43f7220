/*
 * Shows the settings of one plot axis and applies each edit as it is made. The plot is bound from
 * outside, the combo box then selects the axis, and the handlers pass values between the widgets
 * and that axis. runAxisPropertiesDialog performs these steps in the order they need.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace sorvide::plot {

class Axis;
class FontChooser;
class SpinEdit;
class XYPlot;

// Edits one axis of a plot at a time, and the plot's colour and font; every
// change applies at once.
class AxisPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit AxisPropertiesDialog(QWidget* parent);

private:
    // All of these widgets end up as children of the dialog, through its layouts or by being
    // created with it as parent, so Qt deletes them.
    QComboBox* axisIndexBox_;
    QLineEdit* captionEdit_;
    SpinEdit* ticksCountEdit_;
    SpinEdit* marginEdit_;
    QCheckBox* tickLabelsCheck_;
    QCheckBox* ticksCheck_;
    QCheckBox* gridCheck_;
    QCheckBox* inversedCheck_;
    QPushButton* backgroundColorButton_;
    QPushButton* fontButton_;
    QPushButton* closeButton_;
    QColorDialog* colorDialog_;
    FontChooser* fontChooser_;

public:
    QComboBox* axisIndexBox() const { return axisIndexBox_; }
    QLineEdit* captionEdit() const { return captionEdit_; }
    SpinEdit* ticksCountEdit() const { return ticksCountEdit_; }
    SpinEdit* marginEdit() const { return marginEdit_; }
    QCheckBox* tickLabelsCheck() const { return tickLabelsCheck_; }
    QCheckBox* ticksCheck() const { return ticksCheck_; }
    QCheckBox* gridCheck() const { return gridCheck_; }
    QCheckBox* inversedCheck() const { return inversedCheck_; }
    QPushButton* backgroundColorButton() const { return backgroundColorButton_; }
    QPushButton* fontButton() const { return fontButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QColorDialog* colorDialog() const { return colorDialog_; }
    FontChooser* fontChooser() const { return fontChooser_; }

    // Stores the address only. The current axis still belongs to the previous plot until
    // axisIndexChanged runs, so call that next.
    void bind(XYPlot& plot) { plot_ = &plot; }
    XYPlot* plot() const { return plot_; }
    Axis* currentAxis() const { return axis_; }

    void axisIndexChanged();
    // Also writes to the axis: the values loaded pass through the same handlers as a user's edits.
    void loadAxisIntoDialog();
    void captionChanged();
    void ticksCountChanged();
    void marginChanged();
    void tickLabelsClicked();
    void ticksClicked();
    void gridClicked();
    void inversedClicked();
    void backgroundColorClicked();
    void fontClicked();
    // Reads the tick count again, since the number of ticks that fit can change while another
    // window is active.
    void handleActivation();
    void closeClicked();

protected:
    bool event(QEvent* event) override;

private:
    void buildForm();

    // Not owned, and null until bind. The plot must outlive any use of the dialog that follows.
    XYPlot* plot_ = nullptr;
    // Points into the bound plot; null until an axis has been selected with a plot bound.
    Axis* axis_ = nullptr;
};

void runAxisPropertiesDialog(XYPlot& plot, AxisPropertiesDialog& dialog);

} // namespace sorvide::plot
