#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The modeless replace dialog: find text, replace text, whole word, match
// case, Find Next, Replace, Replace All and Cancel; it searches forward only.
// Enter runs Find Next, Esc closes; the texts and options stay for the next
// use.
class ReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Button { FindNext, Replace, ReplaceAll };

    explicit ReplaceDialog(QWidget* parent);

    QString FindText() const;
    QString ReplaceText() const;
    bool MatchCase() const;
    bool WholeWord() const;

    // Brings the dialog up, or to the front when it is open already.
    void Execute();

    QLineEdit* FindTextEdit;
    QLineEdit* ReplaceTextEdit;
    QCheckBox* WholeWordCheck;
    QCheckBox* MatchCaseCheck;
    QPushButton* FindNextButton;
    QPushButton* ReplaceButton;
    QPushButton* ReplaceAllButton;
    QPushButton* CancelButton;

signals:
    // Any of the three search buttons, told apart by `button`.
    void Find(ReplaceDialog::Button button);
};
