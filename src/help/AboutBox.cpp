/*
 * Lays out a fixed-size dialog once and then reuses it: hiding keeps the object, its labels and
 * its position for the next showing. The constructor builds two nested frames, fills the inner one
 * with labels and puts the OK button below. Clicks on the address label arrive through an event
 * filter and go to the opener, whose answer is dropped. The first show event centres the window,
 * and a flag keeps later ones from moving it.
 */
#include "AboutBox.h"

#include "DesktopOpener.h"
#include "Version.h"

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
// does not register by itself. Q_INIT_RESOURCE works outside namespaces only.
static void initHelpResources() {
    Q_INIT_RESOURCE(help);
}

namespace sorvide::help {

// The opener is held by reference and must outlive the dialog. The widgets have parents within the
// dialog, so Qt deletes them along with it.
AboutBox::AboutBox(QWidget* parent, DesktopOpener& opener, const QString& homePage)
    : QDialog(parent), opener_(opener) {
    // Registers the resources before the fallback icon is loaded from them further down.
    initHelpResources();
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About Sorvane"));

    // A lowered outer bevel around a raised inner one.
    auto* outer = new QFrame(this);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* panel = new QFrame(outer);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(2, 2, 2, 2);
    outerLayout->addWidget(panel);

    productName_ = new QLabel(
        tr("Sorvane, a language for music composition") + u'\n' + tr("and sound synthesis"), panel);
    productName_->setObjectName(QStringLiteral("ProductName"));
    productName_->setAlignment(Qt::AlignCenter);

    urlLabel_ = new QLabel(homePage, panel);
    urlLabel_->setObjectName(QStringLiteral("URLLabel"));
    urlLabel_->setAlignment(Qt::AlignCenter);
    // Without this, QLabel would guess the format from the text. The address has to show as it is,
    // since urlLabelClick reads it back as the URL.
    urlLabel_->setTextFormat(Qt::PlainText);
    // font() and palette() give values to change, so both are set on the label again after the
    // edit.
    QFont linkFont = urlLabel_->font();
    linkFont.setUnderline(true);
    urlLabel_->setFont(linkFont);
    QPalette linkPalette = urlLabel_->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    urlLabel_->setPalette(linkPalette);
    urlLabel_->setCursor(Qt::PointingHandCursor);
    // Lets this dialog see the label's mouse events without a subclass of QLabel.
    urlLabel_->installEventFilter(this);

    copyright_ = new QLabel(tr("Copyright (C) 2026 the Sorvane authors") + u'\n' +
                                tr("Free to use, study, change and share"),
                            panel);
    copyright_->setObjectName(QStringLiteral("Copyright"));
    copyright_->setAlignment(Qt::AlignCenter);

    // SORVIDE_VERSION must expand to a string literal, as QStringLiteral takes nothing else. The
    // placeholder keeps the number out of the translated text.
    version_ = new QLabel(tr("SorvIDE Version %1").arg(QStringLiteral(SORVIDE_VERSION)), panel);
    version_->setObjectName(QStringLiteral("Version"));
    version_->setAlignment(Qt::AlignCenter);

    programIcon_ = new QLabel(panel);
    programIcon_->setObjectName(QStringLiteral("ProgramIcon"));
    programIcon_->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon();
    // The icon compiled into the help resources stands in when the application has none.
    const QIcon icon = appIcon.isNull() ? QIcon(QStringLiteral(":/help/sorvide.png")) : appIcon;
    programIcon_->setPixmap(icon.pixmap(32, 32));

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 12, 16, 12);
    panelLayout->setSpacing(10);
    panelLayout->addWidget(productName_);
    panelLayout->addWidget(urlLabel_);
    panelLayout->addWidget(copyright_);
    panelLayout->addWidget(version_);
    panelLayout->addWidget(programIcon_);

    okButton_ = new QPushButton(tr("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &AboutBox::okButtonClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addWidget(okButton_, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutBox::okButtonClick() {
    // Hiding, not deleting, keeps placed_ set, so the box reappears where it was left.
    hide();
}

// Whether the address opened is not reported.
void AboutBox::urlLabelClick() {
    opener_.open(QUrl(urlLabel_->text()), [](bool) {});
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, because a QMouseEvent can be assumed for mouse events
    // but not for others.
    if (watched == urlLabel_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        urlLabelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Centred on the screen when first shown; afterwards it stays where the user put it.
void AboutBox::showEvent(QShowEvent* event) {
    if (!placed_) {
        // Show events also come when a hidden box is shown again; the flag makes those skip the
        // centring.
        placed_ = true;
        if (QScreen* screen = this->screen()) {
            // The frame's rectangle is used because move() places the window by its frame, and the
            // available area leaves out panels and docks.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace sorvide::help
