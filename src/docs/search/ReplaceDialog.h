#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sorvide::docs {

// The modeless replace dialog: find text, replace text, whole word, match
// case, Find Next, Replace, Replace All and Cancel; it searches forward only.
// Enter runs Find Next, Esc closes; the texts and options stay for the next
// use.
class ReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Button { FindNext, Replace, ReplaceAll };

    explicit ReplaceDialog(QWidget* parent);

    QString findText() const;
    QString replaceText() const;
    bool matchCase() const;
    bool wholeWord() const;

    // Brings the dialog up, or to the front when it is open already.
    void execute();

private:
    QLineEdit* findTextEdit_;
    QLineEdit* replaceTextEdit_;
    QCheckBox* wholeWordCheck_;
    QCheckBox* matchCaseCheck_;
    QPushButton* findNextButton_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
    QPushButton* cancelButton_;

public:
    QLineEdit* findTextEdit() const { return findTextEdit_; }
    QLineEdit* replaceTextEdit() const { return replaceTextEdit_; }
    QCheckBox* wholeWordCheck() const { return wholeWordCheck_; }
    QCheckBox* matchCaseCheck() const { return matchCaseCheck_; }
    QPushButton* findNextButton() const { return findNextButton_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QPushButton* replaceAllButton() const { return replaceAllButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    // Any of the three search buttons, told apart by `button`.
    void findRequested(ReplaceDialog::Button button);
};

} // namespace sorvide::docs
