/*
 * Declares a dialog that holds plain pointers to a plot and to the axis being edited, and writes
 * field changes through them. Bind sets the plot alone; AIndexChange then chooses the axis and
 * loads the fields.
 */
#pragma once

#include <QDialog>

class Axis;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFontChooser;
class TSpinEdit;
class XYPlot;

// Edits one axis of a plot at a time, and the plot's colour and font; every
// change applies at once.
class TFAxisPrptsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFAxisPrptsDlg(QWidget* parent);

    QComboBox* AIndex;
    QLineEdit* ACaption;
    TSpinEdit* TCount;
    TSpinEdit* Mrgn;
    QCheckBox* TLShow;
    QCheckBox* TShow;
    QCheckBox* GShow;
    QCheckBox* Invrs;
    QPushButton* BGCBtn;
    QPushButton* FontBtn;
    QPushButton* CloseBtn;
    QColorDialog* ColorDialog;
    TFontChooser* FontDialog;

    // Leaves axis_ as it was, so AIndexChange has to follow before the fields act on this plot.
    void Bind(XYPlot& plot) { plot_ = &plot; }
    XYPlot* Plot() const { return plot_; }
    Axis* CurrentAxis() const { return axis_; }

    void AIndexChange();
    void LoadAxisIntoDialog();
    void ACaptionChange();
    void TCountChange();
    void MrgnChange();
    void TLShowClick();
    void TShowClick();
    void GShowClick();
    void InvrsClick();
    void BGCBtnClick();
    void FontBtnClick();
    void FormActivate();
    void CloseBtnClick();

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate();

    // Borrowed, never deleted here; the plot has to outlive its use by the dialog.
    XYPlot* plot_ = nullptr;
    Axis* axis_ = nullptr;
};

void RunAxisPropertiesDialog(XYPlot& plot, TFAxisPrptsDlg& dialog);
