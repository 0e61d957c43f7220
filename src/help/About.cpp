/*
 * Builds a small dialog of stacked labels over an OK button and reacts to a few events. The
 * constructor makes all the widgets and connects the button. A mouse release on the address label
 * passes through the event filter, which hands the label's text to the opener. OK hides the dialog
 * without destroying it, so the widgets and the flag that records the first placing last from one
 * showing to the next.
 */
#include "About.h"

#include "DesktopOpener.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

// The icon lives in this static library's resources, which a static link
// does not register by itself.
static void InitHelpResources() {
    Q_INIT_RESOURCE(help);
}

TAboutBox::TAboutBox(QWidget* parent, DesktopOpener& opener, const QString& homePage)
    : QDialog(parent), opener_(opener) {
    // Has to come before the icon is looked up below, or the fallback path under ":/help" would
    // find nothing.
    InitHelpResources();
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About Sorvane"));

    // A lowered outer bevel around a raised inner one.
    auto* outer = new QFrame(this);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* panel = new QFrame(outer);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outerLayout = new QVBoxLayout(outer);
    // The margin of 2 keeps the inner panel off the outer frame, so both bevels stay visible.
    outerLayout->setContentsMargins(2, 2, 2, 2);
    outerLayout->addWidget(panel);

    ProductName = new QLabel(
        tr("Sorvane, a language for music composition") + u'\n' + tr("and sound synthesis"), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setAlignment(Qt::AlignCenter);

    URLLabel = new QLabel(homePage, panel);
    URLLabel->setObjectName(QStringLiteral("URLLabel"));
    URLLabel->setAlignment(Qt::AlignCenter);
    // Plain text stops the label from reading the address as markup; the click handler takes its
    // URL from this same text.
    URLLabel->setTextFormat(Qt::PlainText);
    QFont linkFont = URLLabel->font();
    linkFont.setUnderline(true);
    URLLabel->setFont(linkFont);
    QPalette linkPalette = URLLabel->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    URLLabel->setPalette(linkPalette);
    URLLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse events are watched through eventFilter.
    URLLabel->installEventFilter(this);

    Copyright = new QLabel(tr("Copyright (C) 2026 the Sorvane authors") + u'\n' +
                               tr("Free to use, study, change and share"),
                           panel);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setAlignment(Qt::AlignCenter);

    Version = new QLabel(tr("SorvIDE Version 3.3"), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignCenter);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon();
    // The application's own icon wins; the built-in picture is used when none has been set.
    const QIcon icon = appIcon.isNull() ? QIcon(QStringLiteral(":/help/sorvide.png")) : appIcon;
    ProgramIcon->setPixmap(icon.pixmap(32, 32));

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 12, 16, 12);
    panelLayout->setSpacing(10);
    panelLayout->addWidget(ProductName);
    panelLayout->addWidget(URLLabel);
    panelLayout->addWidget(Copyright);
    panelLayout->addWidget(Version);
    panelLayout->addWidget(ProgramIcon);

    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // Ties the dialog to the size its contents ask for, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::OKButtonClick() {
    hide();
}

// Whether the address opened is not reported.
void TAboutBox::URLLabelClick() {
    opener_.Open(QUrl(URLLabel->text()), [](bool) {});
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // The click counts when the left button is let go. Returning true ends the event here; other
    // events take the normal path.
    if (watched == URLLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        URLLabelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Centred on the screen when first shown; afterwards it stays where the user put it.
void TAboutBox::showEvent(QShowEvent* event) {
    if (!placed_) {
        // Set before the screen is asked for, so centring is tried once even if there is no
        // screen.
        placed_ = true;
        if (QScreen* screen = this->screen()) {
            // With an available area of 1920x1040 at 0,0 and a frame of 300x240, the top left
            // corner lands at 810,400.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}
