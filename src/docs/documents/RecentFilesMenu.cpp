/*
 * Shows a stored list of paths as numbered menu entries. The constructor places the submenu and
 * loads the list; after that, add, load and a click on an entry each change files_ and call
 * rebuild, which makes the actions anew. Changes reach the INI file only through save.
 */
#include "RecentFilesMenu.h"

#include <QFontMetrics>
#include <QMenu>

namespace sorvide::docs {

RecentFilesMenu::RecentFilesMenu(QMenu* menu, QAction* after, QString iniFile, QObject* parent)
    : QObject(parent), iniFile_(std::move(iniFile)), reopen_(new QMenu(tr("Reopen"), menu)) {
    reopen_->setObjectName(QStringLiteral("ReopenMenu"));
    const QList<QAction*> actions = menu->actions();
    qsizetype at = actions.indexOf(after);
    // With two actions and after at index 0, before is actions[1]; with after at index 1 it is
    // null, which appends.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    separator_ = menu->insertSeparator(before);
    menu->insertMenu(before, reopen_);
    load();
}

void RecentFilesMenu::add(const QString& path) {
    files_.add(path);
    rebuild();
}

void RecentFilesMenu::load() {
    files_.load(iniFile_);
    rebuild();
}

void RecentFilesMenu::save() const {
    files_.save(iniFile_);
}

QString RecentFilesMenu::caption(int index) const {
    QFontMetrics metrics(reopen_->font());
    QString path = metrics.elidedText(files_.items()[index], Qt::ElideMiddle, 200);
    // A single & would be taken as a shortcut mark, so "a&b" becomes "a&&b".
    path.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

void RecentFilesMenu::rebuild() {
    // An entry may be rebuilt away from inside its own triggered signal.
    for (QAction* old : reopen_->actions()) {
        reopen_->removeAction(old);
        old->deleteLater();
    }
    const QStringList& items = files_.items();
    for (int i = 0; i < items.size(); ++i) {
        QString path = items[i];
        QAction* entry = reopen_->addAction(caption(i));
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, path] {
            // The path leaves the list before the signal, so a slot that adds it again puts it on
            // top.
            files_.remove(path);
            rebuild();
            emit itemClicked(path);
        });
    }
    separator_->setVisible(!items.isEmpty());
    reopen_->menuAction()->setVisible(!items.isEmpty());
}

} // namespace sorvide::docs
