#include "HelpCommands.h"

#include "About.h"
#include "DesktopOpener.h"
#include "HelpSettings.h"
#include "MainWindowApi.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>

struct HelpCommands::Page {
    const char* localPath;  // under StartDir
    const char* onlinePage; // under the documentation site, or none
    const char* failure;    // shown when nothing opened
};

HelpCommands::HelpCommands(MainWindowApi& main, QObject* parent,
                           std::unique_ptr<DesktopOpener> opener)
    : QObject(parent), main_(main),
      opener_(opener ? std::move(opener) : std::make_unique<XdgOpener>()),
      about_(new TAboutBox(main.Window(), *opener_, HelpSettings::HomePage())) {
    QWidget* window = main.Window();
    BindCommand(main.Action(QStringLiteral("HelpContentsItem")), window,
                [this] { HelpContentsItemClick(); });
    BindCommand(main.Action(QStringLiteral("HelpIndexItem")), window,
                [this] { HelpIndexItemClick(); });
    BindCommand(main.Action(QStringLiteral("HelpTipsItem")), window,
                [this] { HelpTipsItemClick(); });
    BindCommand(main.Action(QStringLiteral("HelpAboutItem")), window, [this] { HelpAbout(); });
}

// The box refers to the opener, so it goes first.
HelpCommands::~HelpCommands() {
    delete about_;
}

void HelpCommands::HelpContentsItemClick() {
    OpenPage({"doc/home.html", "root.html", QT_TR_NOOP("Can not find the Help Contents file!")});
}

void HelpCommands::HelpIndexItemClick() {
    OpenPage({"doc/indx.html", "indx.html", QT_TR_NOOP("Can not find the Help Index file!")});
}

void HelpCommands::HelpTipsItemClick() {
    OpenPage({"doc/Tips.htm", nullptr, QT_TR_NOOP("Can not find the SorvIDE Tips file!")});
}

void HelpCommands::HelpAbout() {
    about_->show();
    about_->raise();
    about_->activateWindow();
}

// The opener's answer alone decides; nothing checks beforehand whether the
// file is there.
void HelpCommands::OpenPage(const Page& page) {
    const QUrl local = QUrl::fromLocalFile(
        QDir(main_.StartDir()).absoluteFilePath(QString::fromLatin1(page.localPath)));
    const QUrl online =
        page.onlinePage ? HelpSettings::OnlinePage(QString::fromLatin1(page.onlinePage)) : QUrl();
    const QString failure = tr(page.failure);
    opener_->Open(local, [this, online, failure](bool accepted) {
        if (accepted)
            return;
        if (online.isEmpty()) {
            ShowFailure(failure);
            return;
        }
        opener_->Open(online, [this, failure](bool accepted) {
            if (!accepted)
                ShowFailure(failure);
        });
    });
}

// The answer comes while the user works on, so the box is window-modal and
// does not hold the event loop.
void HelpCommands::ShowFailure(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Critical, tr("Error"), message, QMessageBox::Ok,
                                main_.Window());
    box->setObjectName(QStringLiteral("HelpErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
