#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The modeless "Go To Line Number..." box. OK converts the typed text to a
// line number and hands it to the go-to callback; a text that is no integer
// is reported and the box stays open with the text as typed.
class TGotoBox : public QDialog {
    Q_OBJECT
public:
    TGotoBox(std::function<void(int)> gotoLine, QWidget* parent);

    // Shows the box, centred on the screen, with a line number to start from.
    void Execute(int line);

    void OkButtonClick();
    void CancelButtonClick();

    QFrame* GotoPanel;
    QLabel* GotoLabel;
    QComboBox* ComboBox;
    QPushButton* OkButton;
    QPushButton* CancelButton;

protected:
    void reject() override;

private:
    std::function<void(int)> gotoLine_;
};
