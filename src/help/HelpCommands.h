#pragma once

#include "AboutBox.h"
#include "DesktopOpener.h"
#include "HelpWindow.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::help {

// The Help menu's commands: the three help pages, opened with the desktop's
// opener or, when it takes none, in the IDE's own help window, and the About
// box. This object owns both windows.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // Binds HelpContentsItem, HelpIndexItem, HelpTipsItem and HelpAboutItem of
    // the main window. Without an opener, xdg-open is used.
    HelpCommands(shell::MainWindowApi& main, QObject* parent,
                 std::unique_ptr<DesktopOpener> opener = nullptr);
    ~HelpCommands() override;

    // Made on first use: the window is not needed to start.
    AboutBox* aboutBox();
    // The window pages open in when no browser takes them; null until then.
    HelpWindow* helpWindow() const { return helpWindow_; }

public slots:
    void helpContentsItemClick();
    // Topic Search; the editors' context menu runs it too.
    void helpIndexItemClick();
    void helpTipsItemClick();
    void helpAbout();

private:
    struct Page;
    void openPage(const Page& page);
    void showFailure(const QString& message);
    void showInHelpWindow(const QUrl& page);

    shell::MainWindowApi& main_;
    std::unique_ptr<DesktopOpener> opener_;
    QPointer<AboutBox> about_;
    QPointer<HelpWindow> helpWindow_;
};

} // namespace sorvide::help
