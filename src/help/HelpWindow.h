#pragma once

#include <QMainWindow>
#include <QUrl>

class QAction;
class QLabel;
class QLineEdit;
class QTextBrowser;

namespace sorvide::help {

class DesktopOpener;

// The help pages in a window of the IDE's own, for a desktop where no browser
// takes them: links between the local pages, Back and Forward, and find in
// the page. Links to anything but a local file go to the desktop's opener.
class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    HelpWindow(QWidget* parent, DesktopOpener& opener);

    // Shows a local page (its fragment, if any, scrolled to) and brings the
    // window to the front.
    void showPage(const QUrl& page);

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* findField() const { return findField_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QLabel* findStatus() const { return findStatus_; }

    // Finds the field's text from the cursor on, backwards when asked, going
    // round the page's end once; false (and "Not found") when it is nowhere.
    bool findInPage(bool backwards = false);

protected:
    // The window's own keys win over the main window's application-wide
    // shortcuts (F3 is a function key there) while it has the focus.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* ownAction(const QKeyEvent& key) const;
    void followLink(const QUrl& link);
    void updateTitle();

    DesktopOpener& opener_;
    QTextBrowser* browser_;
    QAction* back_;
    QAction* forward_;
    QLineEdit* findField_;
    QLabel* findStatus_;
    QList<QAction*> own_;
};

} // namespace sorvide::help
