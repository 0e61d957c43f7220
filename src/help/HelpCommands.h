#pragma once

#include "About.h"
#include "DesktopOpener.h"

#include <QObject>
#include <QPointer>
#include <memory>

class MainWindowApi;

// The Help menu's commands: the three help pages, opened with the desktop's
// opener, and the About box, which this object owns.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // Binds HelpContentsItem, HelpIndexItem, HelpTipsItem and HelpAboutItem of
    // the main window. Without an opener, xdg-open is used.
    HelpCommands(MainWindowApi& main, QObject* parent,
                 std::unique_ptr<DesktopOpener> opener = nullptr);
    ~HelpCommands() override;

    TAboutBox* AboutBox() const { return about_; }

public slots:
    void HelpContentsItemClick();
    // Topic Search; the editors' context menu runs it too.
    void HelpIndexItemClick();
    void HelpTipsItemClick();
    void HelpAbout();

private:
    struct Page;
    void OpenPage(const Page& page);
    void ShowFailure(const QString& message);

    MainWindowApi& main_;
    std::unique_ptr<DesktopOpener> opener_;
    QPointer<TAboutBox> about_;
};
