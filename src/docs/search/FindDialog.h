#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modeless find dialog: find text, whole word, match case, direction up
// or down (down at start), Find Next and Cancel. Enter runs Find Next, Esc
// closes; the texts and options stay for the next use.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);

    QString FindText() const;
    bool MatchCase() const;
    bool WholeWord() const;
    bool Down() const;

    // Brings the dialog up, or to the front when it is open already.
    void Execute();

    QLineEdit* FindTextEdit;
    QCheckBox* WholeWordCheck;
    QCheckBox* MatchCaseCheck;
    QRadioButton* UpRadio;
    QRadioButton* DownRadio;
    QPushButton* FindNextButton;
    QPushButton* CancelButton;

signals:
    void Find();
};
