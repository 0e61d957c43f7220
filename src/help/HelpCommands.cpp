#include "HelpCommands.h"

#include "AboutBox.h"
#include "DesktopOpener.h"
#include "HelpSettings.h"
#include "MainWindowApi.h"
#include "XdgOpener.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>

namespace sorvide::help {

struct HelpCommands::Page {
    const char* localPath;  // under startDir
    const char* onlinePage; // under the documentation site, or none
    const char* failure;    // shown when nothing opened
};

HelpCommands::HelpCommands(shell::MainWindowApi& main, QObject* parent,
                           std::unique_ptr<DesktopOpener> opener)
    : QObject(parent), main_(main),
      opener_(opener ? std::move(opener) : std::make_unique<XdgOpener>()),
      about_(new AboutBox(main.dialogParent(), *opener_, HelpSettings::homePage())) {
    QWidget* window = main.dialogParent();
    shell::bindCommand(main.action(QStringLiteral("HelpContentsItem")), window,
                       [this] { helpContentsItemClick(); });
    shell::bindCommand(main.action(QStringLiteral("HelpIndexItem")), window,
                       [this] { helpIndexItemClick(); });
    shell::bindCommand(main.action(QStringLiteral("HelpTipsItem")), window,
                       [this] { helpTipsItemClick(); });
    shell::bindCommand(main.action(QStringLiteral("HelpAboutItem")), window,
                       [this] { helpAbout(); });
}

// The box refers to the opener, so it goes first.
HelpCommands::~HelpCommands() {
    delete about_;
}

void HelpCommands::helpContentsItemClick() {
    openPage({"doc/home.html", "root.html", QT_TR_NOOP("Can not find the Help Contents file!")});
}

void HelpCommands::helpIndexItemClick() {
    openPage({"doc/indx.html", "indx.html", QT_TR_NOOP("Can not find the Help Index file!")});
}

void HelpCommands::helpTipsItemClick() {
    openPage({"doc/Tips.htm", nullptr, QT_TR_NOOP("Can not find the SorvIDE Tips file!")});
}

void HelpCommands::helpAbout() {
    about_->show();
    about_->raise();
    about_->activateWindow();
}

// The opener's answer alone decides; nothing checks beforehand whether the
// file is there.
void HelpCommands::openPage(const Page& page) {
    const QUrl local = QUrl::fromLocalFile(
        QDir(main_.startDir()).absoluteFilePath(QString::fromLatin1(page.localPath)));
    const QUrl online =
        page.onlinePage ? HelpSettings::onlinePage(QString::fromLatin1(page.onlinePage)) : QUrl();
    const QString failure = tr(page.failure);
    opener_->open(local, [this, online, failure](bool accepted) {
        if (accepted)
            return;
        if (online.isEmpty()) {
            showFailure(failure);
            return;
        }
        opener_->open(online, [this, failure](bool accepted) {
            if (!accepted)
                showFailure(failure);
        });
    });
}

// The answer comes while the user works on, so the box is window-modal and
// does not hold the event loop.
void HelpCommands::showFailure(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Critical, tr("Error"), message, QMessageBox::Ok,
                                main_.dialogParent());
    box->setObjectName(QStringLiteral("HelpErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace sorvide::help
