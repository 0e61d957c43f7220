#pragma once

#include <QDialog>

class MainWindowApi;
class QLabel;
class QLineEdit;
class QPushButton;

// "(s-plot " + the text without leading and trailing blanks and control
// characters + ")".
QString SPlotExpression(const QString& text);

// Composes an s-plot expression for the interpreter. The main window creates
// it once; it keeps its text from one use to the next.
class TPlotDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPlotDataDlg(QWidget* parent);

    QLabel* LabelInfo;
    QLineEdit* EditData;
    QLabel* LabelExp;
    QLabel* LabelPlot;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void EditDataChange();
    void FormActivate();

protected:
    bool event(QEvent* event) override;
};

// The S-Plot command: shows the dialog and, only on OK, sends its expression.
void SpeedButtonPlotClick(MainWindowApi& main, TPlotDataDlg& dialog);

// Binds the S-Plot command to the main window's "ProcessSPlotItem" action.
void BindSPlotCommand(MainWindowApi& main, TPlotDataDlg& dialog);
