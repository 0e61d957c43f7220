/*
 * Asks for a line number in a small fixed-size box and hands it to the callback stored at
 * construction. Execute prepares the number, the position and the focus, then returns while the
 * box stays open. OkButtonClick ends the exchange with a valid number, and CancelButtonClick ends
 * it without one. No limit is applied to the number here; that is up to the callback.
 */
#include "GotoLN.h"

#include "AppError.h"
#include "SearchCore.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TGotoBox::TGotoBox(std::function<void(int)> gotoLine, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), GotoPanel(new QFrame(this)),
      GotoLabel(new QLabel(tr(" &Enter New Line Number:"), GotoPanel)),
      ComboBox(new QComboBox(GotoPanel)), OkButton(new QPushButton(tr("OK"), this)),
      CancelButton(new QPushButton(tr("Cancel"), this)), gotoLine_(std::move(gotoLine)) {
    setWindowTitle(tr("Go To Line Number..."));
    setModal(false);
    // The child widgets are placed by absolute pixels within this area, without a layout that
    // could adapt them.
    setFixedSize(279, 95);

    // A lowered outer and a raised inner bevel.
    GotoPanel->setGeometry(8, 8, 265, 49);
    GotoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* inner = new QFrame(GotoPanel);
    inner->setGeometry(1, 1, 263, 47);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Siblings stack in the order of creation, so this later frame has to go behind the label and
    // the combo box.
    inner->lower();

    // The sizes are fixed in pixels; where the system font is too wide for the
    // caption beside the combo box, the box takes a smaller size of it.
    GotoLabel->setGeometry(2, 2, 124, 45);
    QFont boxFont = font();
    // Measures the caption as drawn: the ampersand turns into an underline and takes no width.
    const QString caption = GotoLabel->text().remove(QLatin1Char('&'));
    // Takes half a point off per round while the caption is wider than its 124 pixels. The limit
    // of 6 points ends the loop even for a long translation.
    while (boxFont.pointSizeF() > 6 &&
           QFontMetrics(boxFont).horizontalAdvance(caption) > GotoLabel->width())
        boxFont.setPointSizeF(boxFont.pointSizeF() - 0.5);
    // The children take their font from the dialog, and the combo box height computed further down
    // depends on it.
    setFont(boxFont);
    GotoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GotoLabel->setBuddy(ComboBox);

    ComboBox->setEditable(true);
    // Enter in the edit field would otherwise add the typed number as a list entry.
    ComboBox->setInsertPolicy(QComboBox::NoInsert);
    ComboBox->move(128, 16);
    ComboBox->resize(129, ComboBox->sizeHint().height());

    OkButton->setGeometry(44, 65, 75, 25);
    OkButton->setDefault(true);
    CancelButton->setGeometry(148, 65, 75, 25);
    // Keeps OK as the button for Enter even while Cancel has the focus.
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &TGotoBox::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TGotoBox::CancelButtonClick);
}

void TGotoBox::Execute(int line) {
    ComboBox->setEditText(QString::number(line));
    // Centring is skipped while the box is visible, so calling this again does not pull it away
    // from where the user put it.
    if (!isVisible()) {
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The screen can still be null at this point; the box is then shown without being placed.
        if (screen) {
            QRect frame = frameGeometry();
            // The available area leaves out space reserved by the desktop, such as a task bar.
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
    ComboBox->setFocus();
    // With the number selected, the first key typed replaces it. The line edit is there only
    // because the combo box is editable.
    ComboBox->lineEdit()->selectAll();
}

void TGotoBox::OkButtonClick() {
    // Hiding comes last, so an exception from the check or from the callback leaves the box open
    // with its text unchanged.
    RunGuarded(this, [this] {
        const QString text = ComboBox->currentText();
        const auto line = SearchCore::ParseInteger(text);
        // Tests whether there is a value, not what it is: a parsed 0 still goes to the callback.
        if (!line)
            throw EAppError(tr("'%1' is not a valid integer value").arg(text));
        gotoLine_(*line);
        hide();
    });
}

void TGotoBox::CancelButtonClick() {
    hide();
}

// QDialog calls this for Esc and on closing the window. Going through CancelButtonClick gives
// these the same effect as the button.
void TGotoBox::reject() {
    CancelButtonClick();
}
