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

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent), FindTextEdit(new QLineEdit(this)),
      WholeWordCheck(new QCheckBox(tr("Match &whole word only"), this)),
      MatchCaseCheck(new QCheckBox(tr("Match &case"), this)), UpRadio(new QRadioButton(tr("&Up"))),
      DownRadio(new QRadioButton(tr("&Down"))),
      FindNextButton(new QPushButton(tr("&Find Next"), this)),
      CancelButton(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Find"));
    setModal(false);

    auto* label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(FindTextEdit);
    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpRadio);
    directionLayout->addWidget(DownRadio);
    DownRadio->setChecked(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(FindTextEdit, 0, 1, 1, 2);
    layout->addWidget(WholeWordCheck, 1, 0, 1, 2);
    layout->addWidget(MatchCaseCheck, 2, 0, 1, 2);
    layout->addWidget(direction, 1, 2, 2, 1);
    layout->addLayout(buttons, 0, 3, 3, 1);

    FindNextButton->setDefault(true);
    FindNextButton->setEnabled(false);
    connect(FindTextEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FindNextButton->setEnabled(!text.isEmpty()); });
    connect(FindNextButton, &QPushButton::clicked, this, &FindDialog::Find);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString FindDialog::FindText() const {
    return FindTextEdit->text();
}

bool FindDialog::MatchCase() const {
    return MatchCaseCheck->isChecked();
}

bool FindDialog::WholeWord() const {
    return WholeWordCheck->isChecked();
}

bool FindDialog::Down() const {
    return DownRadio->isChecked();
}

void FindDialog::Execute() {
    show();
    raise();
    activateWindow();
    FindTextEdit->setFocus();
    FindTextEdit->selectAll();
}
