#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TSpinEdit;
class XYPlot;

// Sets the ranges of a plot's left (Y) and bottom (X) axes, or fits them to
// the data.
class TFAxisLmtsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFAxisLmtsDlg(QWidget* parent);

    QGroupBox* YAxisGroupBox;
    QCheckBox* cbAutoY;
    TSpinEdit* rseMaxY;
    TSpinEdit* rseMinY;
    QGroupBox* XAxisGroupBox;
    QCheckBox* cbAutoX;
    TSpinEdit* rseMaxX;
    TSpinEdit* rseMinX;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void cbAutoYClick();
    void cbAutoXClick();
};

void RunAxisLimitsDialog(XYPlot& plot, TFAxisLmtsDlg& dialog);
