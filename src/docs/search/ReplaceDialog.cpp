/*
 * Builds the replace window and turns its three search buttons into one signal that carries which
 * button was pressed. It changes no text itself: the receiver reads both texts and the options
 * through the getters when the signal arrives. The window is hidden rather than destroyed on
 * closing, so execute brings it back with its earlier contents.
 */
#include "ReplaceDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvide::docs {

ReplaceDialog::ReplaceDialog(QWidget* parent)
    : QDialog(parent), findTextEdit_(new QLineEdit(this)), replaceTextEdit_(new QLineEdit(this)),
      wholeWordCheck_(new QCheckBox(tr("Match &whole word only"), this)),
      matchCaseCheck_(new QCheckBox(tr("Match &case"), this)),
      findNextButton_(new QPushButton(tr("&Find Next"), this)),
      replaceButton_(new QPushButton(tr("&Replace"), this)),
      replaceAllButton_(new QPushButton(tr("Replace &All"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Replace"));
    setModal(false);

    auto* findLabel = new QLabel(tr("Fi&nd what:"), this);
    findLabel->setBuddy(findTextEdit_);
    auto* replaceLabel = new QLabel(tr("Re&place with:"), this);
    replaceLabel->setBuddy(replaceTextEdit_);

    auto* buttons = new QVBoxLayout;
    // The order in this list is the order from top to bottom.
    for (QPushButton* button : {findNextButton_, replaceButton_, replaceAllButton_, cancelButton_})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(findTextEdit_, 0, 1);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(replaceTextEdit_, 1, 1);
    layout->addWidget(wholeWordCheck_, 2, 0, 1, 2);
    layout->addWidget(matchCaseCheck_, 3, 0, 1, 2);
    // The button column spans five rows although the fields fill only four.
    layout->addLayout(buttons, 0, 2, 5, 1);
    // The fifth row takes all spare height, so the fields stay together at the top when the window
    // grows.
    layout->setRowStretch(4, 1);

    // Enter therefore finds and does not replace, so a stray key press changes no text.
    findNextButton_->setDefault(true);
    // Matches the empty find field at the start, for which no change signal has been sent.
    for (QPushButton* button : {findNextButton_, replaceButton_, replaceAllButton_})
        button->setEnabled(false);
    // Only the find text decides. The replacement may be empty, which deletes the occurrences
    // found.
    connect(findTextEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (QPushButton* button : {findNextButton_, replaceButton_, replaceAllButton_})
            button->setEnabled(!text.isEmpty());
    });
    // The clicked signal does not say which button sent it, so each connection adds its own value.
    // A new search button needs a connection here and an entry in the enabling lists above.
    connect(findNextButton_, &QPushButton::clicked, this,
            [this] { emit findRequested(Button::FindNext); });
    connect(replaceButton_, &QPushButton::clicked, this,
            [this] { emit findRequested(Button::Replace); });
    connect(replaceAllButton_, &QPushButton::clicked, this,
            [this] { emit findRequested(Button::ReplaceAll); });
    // Cancel stays enabled throughout and is left out of those lists.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QString ReplaceDialog::findText() const {
    return findTextEdit_->text();
}

// Returned exactly as typed, with spaces kept; an empty result is a valid replacement.
QString ReplaceDialog::replaceText() const {
    return replaceTextEdit_->text();
}

bool ReplaceDialog::matchCase() const {
    return matchCaseCheck_->isChecked();
}

bool ReplaceDialog::wholeWord() const {
    return wholeWordCheck_->isChecked();
}

// Used both for the first display and for an open window, which show alone would leave behind
// others. Focus goes to the find field with its text selected, ready to be overtyped; the
// replacement is left alone.
void ReplaceDialog::execute() {
    show();
    raise();
    activateWindow();
    findTextEdit_->setFocus();
    findTextEdit_->selectAll();
}

} // namespace sorvide::docs
