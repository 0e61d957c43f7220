#include "HelpCommands.h"

#include "AboutBox.h"
#include "DesktopOpener.h"
#include "HelpSettings.h"
#include "HelpWindow.h"
#include "MainWindowApi.h"
#include "XdgOpener.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace sorvide::help {

struct HelpCommands::Page {
    const char* localPage;  // in the help folder
    const char* onlinePage; // under the documentation site, or none
    const char* failure;    // shown when nothing opened
};

HelpCommands::HelpCommands(shell::MainWindowApi& main, QObject* parent,
                           std::unique_ptr<DesktopOpener> opener)
    : QObject(parent), main_(main),
      opener_(opener ? std::move(opener) : std::make_unique<XdgOpener>()) {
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

// The windows refer to the opener, so they go first.
HelpCommands::~HelpCommands() {
    delete about_;
    delete helpWindow_;
}

void HelpCommands::helpContentsItemClick() {
    openPage({"home.html", "root.html", QT_TR_NOOP("Can not find the Help Contents file!")});
}

void HelpCommands::helpIndexItemClick() {
    openPage({"indx.html", "indx.html", QT_TR_NOOP("Can not find the Help Index file!")});
}

void HelpCommands::helpTipsItemClick() {
    openPage({"Tips.htm", nullptr, QT_TR_NOOP("Can not find the SorvIDE Tips file!")});
}

AboutBox* HelpCommands::aboutBox() {
    if (!about_)
        about_ = new AboutBox(main_.dialogParent(), *opener_, HelpSettings::homePage());
    return about_;
}

void HelpCommands::helpAbout() {
    AboutBox* box = aboutBox();
    box->show();
    box->raise();
    box->activateWindow();
}

// The opener's answer decides; only once it has refused a page is the file
// looked at: one that is there opens in the help window, one that is not
// falls back to the documentation site.
void HelpCommands::openPage(const Page& page) {
    const QString folder =
        HelpSettings::helpFolder(QCoreApplication::applicationDirPath(), main_.startDir());
    const QUrl local =
        QUrl::fromLocalFile(QDir(folder).absoluteFilePath(QString::fromLatin1(page.localPage)));
    const QUrl online =
        page.onlinePage ? HelpSettings::onlinePage(QString::fromLatin1(page.onlinePage)) : QUrl();
    const QString failure = tr(page.failure);
    opener_->open(local, [this, local, online, failure](bool accepted) {
        if (accepted)
            return;
        if (QFileInfo(local.toLocalFile()).isFile()) {
            showInHelpWindow(local);
            return;
        }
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

void HelpCommands::showInHelpWindow(const QUrl& page) {
    if (helpWindow_.isNull())
        helpWindow_ = new HelpWindow(main_.dialogParent(), *opener_);
    helpWindow_->showPage(page);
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
