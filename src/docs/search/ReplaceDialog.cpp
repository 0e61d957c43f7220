#include "ReplaceDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReplaceDialog::ReplaceDialog(QWidget* parent)
    : QDialog(parent), FindTextEdit(new QLineEdit(this)), ReplaceTextEdit(new QLineEdit(this)),
      WholeWordCheck(new QCheckBox(tr("Match &whole word only"), this)),
      MatchCaseCheck(new QCheckBox(tr("Match &case"), this)),
      FindNextButton(new QPushButton(tr("&Find Next"), this)),
      ReplaceButton(new QPushButton(tr("&Replace"), this)),
      ReplaceAllButton(new QPushButton(tr("Replace &All"), this)),
      CancelButton(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Replace"));
    setModal(false);

    auto* findLabel = new QLabel(tr("Fi&nd what:"), this);
    findLabel->setBuddy(FindTextEdit);
    auto* replaceLabel = new QLabel(tr("Re&place with:"), this);
    replaceLabel->setBuddy(ReplaceTextEdit);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {FindNextButton, ReplaceButton, ReplaceAllButton, CancelButton})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(FindTextEdit, 0, 1);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(ReplaceTextEdit, 1, 1);
    layout->addWidget(WholeWordCheck, 2, 0, 1, 2);
    layout->addWidget(MatchCaseCheck, 3, 0, 1, 2);
    layout->addLayout(buttons, 0, 2, 5, 1);
    layout->setRowStretch(4, 1);

    FindNextButton->setDefault(true);
    for (QPushButton* button : {FindNextButton, ReplaceButton, ReplaceAllButton})
        button->setEnabled(false);
    connect(FindTextEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (QPushButton* button : {FindNextButton, ReplaceButton, ReplaceAllButton})
            button->setEnabled(!text.isEmpty());
    });
    connect(FindNextButton, &QPushButton::clicked, this, [this] { emit Find(Button::FindNext); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { emit Find(Button::Replace); });
    connect(ReplaceAllButton, &QPushButton::clicked, this,
            [this] { emit Find(Button::ReplaceAll); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString ReplaceDialog::FindText() const {
    return FindTextEdit->text();
}

QString ReplaceDialog::ReplaceText() const {
    return ReplaceTextEdit->text();
}

bool ReplaceDialog::MatchCase() const {
    return MatchCaseCheck->isChecked();
}

bool ReplaceDialog::WholeWord() const {
    return WholeWordCheck->isChecked();
}

void ReplaceDialog::Execute() {
    show();
    raise();
    activateWindow();
    FindTextEdit->setFocus();
    FindTextEdit->selectAll();
}
