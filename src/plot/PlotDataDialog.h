#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::plot {

// "(s-plot " + the text without leading and trailing blanks and control
// characters + ")".
QString sPlotExpression(const QString& text);

// Composes an s-plot expression for the interpreter. The main window creates
// it once; it keeps its text from one use to the next.
class PlotDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlotDataDialog(QWidget* parent);

private:
    QLabel* infoLabel_;
    QLineEdit* dataEdit_;
    QLabel* expressionLabel_;
    QLabel* plotLabel_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;

public:
    QLabel* infoLabel() const { return infoLabel_; }
    QLineEdit* dataEdit() const { return dataEdit_; }
    QLabel* expressionLabel() const { return expressionLabel_; }
    QLabel* plotLabel() const { return plotLabel_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    void dataEditChanged();
    void handleActivation();

protected:
    bool event(QEvent* event) override;
};

// The S-Plot command: shows the dialog and, only on OK, sends its expression.
void runSPlotCommand(shell::MainWindowApi& main, PlotDataDialog& dialog);

// Binds the S-Plot command to the main window's "ProcessSPlotItem" action.
void bindSPlotCommand(shell::MainWindowApi& main, PlotDataDialog& dialog);

} // namespace sorvide::plot
