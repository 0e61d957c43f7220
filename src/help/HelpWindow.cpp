/*
 * Shows local pages in a text browser with history buttons and a text search. A page set by
 * showPage or by a followed local link becomes the browser's source, whose change signal refreshes
 * the title; other links go to the opener. The window's own shortcuts are claimed in event() and
 * then run from keyPressEvent, both by way of ownAction.
 */
#include "HelpWindow.h"

#include "DesktopOpener.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>

namespace sorvide::help {

HelpWindow::HelpWindow(QWidget* parent, DesktopOpener& opener)
    : QMainWindow(parent, Qt::Window), opener_(opener) {
    setObjectName(QStringLiteral("HelpWindow"));

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Links are followed here, so that a web address never loads as a page.
    browser_->setOpenLinks(false);
    setCentralWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);

    auto* bar = new QToolBar(tr("Help navigation"), this);
    bar->setObjectName(QStringLiteral("HelpBar"));
    bar->setMovable(false);
    addToolBar(bar);
    back_ = bar->addAction(tr("Back"), browser_, &QTextBrowser::backward);
    back_->setObjectName(QStringLiteral("HelpBack"));
    back_->setShortcuts(QKeySequence::Back);
    // Back and Forward start disabled, as there is no history yet; the browser's signals below
    // switch them.
    back_->setEnabled(false);
    forward_ = bar->addAction(tr("Forward"), browser_, &QTextBrowser::forward);
    forward_->setObjectName(QStringLiteral("HelpForward"));
    forward_->setShortcuts(QKeySequence::Forward);
    forward_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);

    bar->addSeparator();
    bar->addWidget(new QLabel(tr("Find:"), bar));
    findField_ = new QLineEdit(bar);
    findField_->setObjectName(QStringLiteral("HelpFind"));
    findField_->setClearButtonEnabled(true);
    findField_->setMaximumWidth(240);
    bar->addWidget(findField_);
    connect(findField_, &QLineEdit::returnPressed, this, [this] { findInPage(); });
    QAction* next = bar->addAction(tr("Next"), this, [this] { findInPage(); });
    next->setShortcut(QKeySequence::FindNext);
    QAction* previous = bar->addAction(tr("Previous"), this, [this] { findInPage(true); });
    previous->setShortcut(QKeySequence::FindPrevious);
    findStatus_ = new QLabel(bar);
    findStatus_->setObjectName(QStringLiteral("HelpFindStatus"));
    bar->addWidget(findStatus_);
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        findField_->setFocus();
        findField_->selectAll();
    });
    // This action has no button, so it is added to the window itself for its shortcut to work.
    addAction(find);
    // The actions whose keys this window claims for itself; a new one with a shortcut belongs here
    // too.
    own_ = {back_, forward_, next, previous, find};

    // Three fifths of the parent's screen: 1920x1040 gives 1152x624.
    if (QScreen* screen = parent != nullptr ? parent->screen() : nullptr)
        resize(screen->availableGeometry().size() * 3 / 5);
    else
        resize(800, 600);
    // No page has been loaded yet, so this sets the plain title.
    updateTitle();
}

QAction* HelpWindow::ownAction(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (QAction* action : own_) {
        // A disabled action is passed over, so its key goes on to the normal handling.
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return action;
    }
    return nullptr;
}

bool HelpWindow::event(QEvent* event) {
    // Qt sends this event before it matches shortcuts. Accepting it makes the key arrive as an
    // ordinary key press, which keyPressEvent turns into the action, so a shortcut elsewhere on
    // the same key doesn't take it.
    if (event->type() == QEvent::ShortcutOverride &&
        ownAction(*static_cast<QKeyEvent*>(event)) != nullptr) {
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (QAction* action = ownAction(*event)) {
        action->trigger();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void HelpWindow::showPage(const QUrl& page) {
    browser_->setSource(page);
    show();
    raise();
    activateWindow();
}

void HelpWindow::followLink(const QUrl& link) {
    // Relative links count from the current page: "indx.html" on /doc/home.html becomes
    // /doc/indx.html.
    const QUrl target = browser_->source().resolved(link);
    if (target.isLocalFile())
        browser_->setSource(target);
    else
        opener_.open(target, [](bool) {});
}

bool HelpWindow::findInPage(bool backwards) {
    const QString text = findField_->text();
    findStatus_->clear();
    // An empty search returns false but leaves the status blank, not "Not found".
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The search starts at the cursor and selects what it finds, so repeating it moves to the next
    // match.
    if (browser_->find(text, flags))
        return true;
    // Round the end once: from the other end of the page.
    QTextCursor cursor = browser_->textCursor();
    // A copy of the old position and selection, put back if the second search fails too, so that a
    // failed search doesn't move the reader.
    const QTextCursor kept = cursor;
    cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(cursor);
    if (browser_->find(text, flags))
        return true;
    browser_->setTextCursor(kept);
    findStatus_->setText(tr("Not found"));
    return false;
}

void HelpWindow::updateTitle() {
    const QString page = browser_->documentTitle();
    setWindowTitle(page.isEmpty() ? tr("SorvIDE Help") : tr("SorvIDE Help - %1").arg(page));
}

} // namespace sorvide::help
