/*
 * Shows a small box of fixed size that asks for a line number and passes it to a callback given at
 * construction. execute fills in a starting number and places the box; OK parses the text, calls
 * the callback and hides the box, in that order. Cancel and Esc share one path that only hides it.
 * The box knows nothing of the editor and leaves the range of the number to the callback.
 */
#include "GoToLineDialog.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "SearchCore.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace sorvide::docs {

GoToLineDialog::GoToLineDialog(std::function<void(int)> gotoLine, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), panel_(new QFrame(this)),
      label_(new QLabel(tr(" &Enter New Line Number:"), panel_)),
      lineNumberBox_(new QComboBox(panel_)), okButton_(new QPushButton(tr("OK"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)), gotoLine_(std::move(gotoLine)) {
    setWindowTitle(tr("Go To Line Number..."));
    setModal(false);
    // The coordinates below are absolute and fit this size, so they have to change together.
    setFixedSize(279, 95);

    // A lowered outer and a raised inner bevel.
    panel_->setGeometry(8, 8, 265, 49);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* inner = new QFrame(panel_);
    inner->setGeometry(1, 1, 263, 47);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // This frame was created after the label and the combo box, so it would cover them if it were
    // not moved to the back.
    inner->lower();

    // The sizes are fixed in pixels; where the system font is too wide for the
    // caption beside the combo box, the box takes a smaller size of it.
    label_->setGeometry(2, 2, 124, 45);
    QFont boxFont = font();
    // The ampersand only marks the shortcut letter and is not drawn, so it must not count in the
    // width.
    const QString caption = label_->text().remove(QLatin1Char('&'));
    // Shrinks in half-point steps, such as 9, 8.5, 8, until the caption fits, and stops at 6
    // points even if it does not. A font sized in pixels reports -1 here and is left as it is.
    while (boxFont.pointSizeF() > 6 &&
           QFontMetrics(boxFont).horizontalAdvance(caption) > label_->width())
        boxFont.setPointSizeF(boxFont.pointSizeF() - 0.5);
    // Set on the dialog so that the children inherit it, and before the combo box below asks for
    // its preferred height.
    setFont(boxFont);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setBuddy(lineNumberBox_);

    lineNumberBox_->setEditable(true);
    // Keeps typed numbers from being added to the drop-down list when Enter is pressed.
    lineNumberBox_->setInsertPolicy(QComboBox::NoInsert);
    lineNumberBox_->move(128, 16);
    lineNumberBox_->resize(129, lineNumberBox_->sizeHint().height());

    okButton_->setGeometry(44, 65, 75, 25);
    okButton_->setDefault(true);
    cancelButton_->setGeometry(148, 65, 75, 25);
    // Without this, Cancel would become the default button when focused, and Enter would press it
    // instead of OK.
    cancelButton_->setAutoDefault(false);
    connect(okButton_, &QPushButton::clicked, this, &GoToLineDialog::okButtonClick);
    connect(cancelButton_, &QPushButton::clicked, this, &GoToLineDialog::cancelButtonClick);
}

void GoToLineDialog::execute(int line) {
    lineNumberBox_->setEditText(QString::number(line));
    // Only a hidden box is centred; an open one stays where the user has moved it.
    if (!isVisible()) {
        // The parent's screen comes first, then the primary one. With neither, the box is shown
        // without being moved.
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
    lineNumberBox_->setFocus();
    // The line edit exists because the combo box was made editable in the constructor.
    lineNumberBox_->lineEdit()->selectAll();
}

void GoToLineDialog::okButtonClick() {
    // The order matters: a text that does not parse throws before the callback, and a failing
    // callback skips hide, so the box stays open in both cases.
    shell::runGuarded(this, [this] {
        const QString text = lineNumberBox_->currentText();
        const auto line = SearchCore::parseInteger(text);
        if (!line)
            throw shell::AppError(tr("'%1' is not a valid integer value").arg(text));
        gotoLine_(*line);
        hide();
    });
}

void GoToLineDialog::cancelButtonClick() {
    hide();
}

// Esc and the window's close button arrive here. The base version is not called, so the box hides
// without emitting finished or rejected.
void GoToLineDialog::reject() {
    cancelButtonClick();
}

} // namespace sorvide::docs
