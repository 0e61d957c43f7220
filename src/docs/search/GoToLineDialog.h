#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace sorvide::docs {

// The modeless "Go To Line Number..." box. OK converts the typed text to a
// line number and hands it to the go-to callback; a text that is no integer
// is reported and the box stays open with the text as typed.
class GoToLineDialog : public QDialog {
    Q_OBJECT
public:
    GoToLineDialog(std::function<void(int)> gotoLine, QWidget* parent);

    // Shows the box, centred on the screen, with a line number to start from.
    void execute(int line);

    void okButtonClick();
    void cancelButtonClick();

private:
    QFrame* panel_;
    QLabel* label_;
    QComboBox* lineNumberBox_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;

public:
    QFrame* panel() const { return panel_; }
    QLabel* label() const { return label_; }
    QComboBox* lineNumberBox() const { return lineNumberBox_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void reject() override;

private:
    std::function<void(int)> gotoLine_;
};

} // namespace sorvide::docs
