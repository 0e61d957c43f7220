/*
 * Builds the find window and announces a search through findRequested, without searching itself.
 * The receiver of that signal reads the text and options through the getters at that moment.
 * Closing only hides the window, so its fields keep their contents until execute shows it again.
 */
#include "FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sorvide::docs {

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent), findTextEdit_(new QLineEdit(this)),
      wholeWordCheck_(new QCheckBox(tr("Match &whole word only"), this)),
      matchCaseCheck_(new QCheckBox(tr("Match &case"), this)),
      upRadio_(new QRadioButton(tr("&Up"))), downRadio_(new QRadioButton(tr("&Down"))),
      findNextButton_(new QPushButton(tr("&Find Next"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Find"));
    setModal(false);

    auto* label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(findTextEdit_);
    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    // The radio buttons were created without a parent; the layout hands them to the group box.
    // Sharing that parent is what makes them exclude each other.
    directionLayout->addWidget(upRadio_);
    directionLayout->addWidget(downRadio_);
    // One direction has to be checked from the start, as down() reads this button alone.
    downRadio_->setChecked(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNextButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(findTextEdit_, 0, 1, 1, 2);
    layout->addWidget(wholeWordCheck_, 1, 0, 1, 2);
    layout->addWidget(matchCaseCheck_, 2, 0, 1, 2);
    layout->addWidget(direction, 1, 2, 2, 1);
    layout->addLayout(buttons, 0, 3, 3, 1);

    // As the default button it is pressed by Enter from the text field.
    findNextButton_->setDefault(true);
    // The field starts empty and has sent no change signal yet, so the button is disabled by hand
    // to match.
    findNextButton_->setEnabled(false);
    // Follows typed and programmatic changes alike, so a search cannot be requested from this
    // button with an empty text.
    connect(findTextEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNextButton_->setEnabled(!text.isEmpty()); });
    connect(findNextButton_, &QPushButton::clicked, this, &FindDialog::findRequested);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QString FindDialog::findText() const {
    return findTextEdit_->text();
}

bool FindDialog::matchCase() const {
    return matchCaseCheck_->isChecked();
}

bool FindDialog::wholeWord() const {
    return wholeWordCheck_->isChecked();
}

// Asking one button is enough: as the pair is exclusive, false means up.
bool FindDialog::down() const {
    return downRadio_->isChecked();
}

// Returns at once, since the window is modeless. Showing does not bring an open window forward,
// hence raise and activateWindow. The old text is selected so that typing replaces it.
void FindDialog::execute() {
    show();
    raise();
    activateWindow();
    findTextEdit_->setFocus();
    findTextEdit_->selectAll();
}

} // namespace sorvide::docs
