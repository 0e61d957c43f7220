#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorvide::docs {

// The modeless find dialog: find text, whole word, match case, direction up
// or down (down at start), Find Next and Cancel. Enter runs Find Next, Esc
// closes; the texts and options stay for the next use.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);

    QString findText() const;
    bool matchCase() const;
    bool wholeWord() const;
    bool down() const;

    // Brings the dialog up, or to the front when it is open already.
    void execute();

private:
    QLineEdit* findTextEdit_;
    QCheckBox* wholeWordCheck_;
    QCheckBox* matchCaseCheck_;
    QRadioButton* upRadio_;
    QRadioButton* downRadio_;
    QPushButton* findNextButton_;
    QPushButton* cancelButton_;

public:
    QLineEdit* findTextEdit() const { return findTextEdit_; }
    QCheckBox* wholeWordCheck() const { return wholeWordCheck_; }
    QCheckBox* matchCaseCheck() const { return matchCaseCheck_; }
    QRadioButton* upRadio() const { return upRadio_; }
    QRadioButton* downRadio() const { return downRadio_; }
    QPushButton* findNextButton() const { return findNextButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    void findRequested();
};

} // namespace sorvide::docs
