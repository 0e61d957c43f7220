/*
 * Keeps a submenu of recent paths in step with the list behind it. Add, Load and a click on an
 * entry each change the list and then rebuild the submenu from it. Writing the INI file is left to
 * whoever calls Save.
 */
#include "MRUFileList.h"

#include <QFontMetrics>
#include <QMenu>

TMRUFileList::TMRUFileList(QMenu* menu, QAction* after, QString iniFile, QObject* parent)
    : QObject(parent), iniFile_(std::move(iniFile)), reopen_(new QMenu(tr("Reopen"), menu)) {
    reopen_->setObjectName(QStringLiteral("ReopenMenu"));
    const QList<QAction*> actions = menu->actions();
    qsizetype at = actions.indexOf(after);
    // If after is missing or last, before is null and Qt appends both items at the end.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    separator_ = menu->insertSeparator(before);
    menu->insertMenu(before, reopen_);
    Load();
}

void TMRUFileList::Add(const QString& path) {
    files_.Add(path);
    Rebuild();
}

void TMRUFileList::Load() {
    files_.Load(iniFile_);
    Rebuild();
}

void TMRUFileList::Save() const {
    files_.Save(iniFile_);
}

QString TMRUFileList::Caption(int index) const {
    QFontMetrics metrics(reopen_->font());
    QString path = metrics.elidedText(files_.Items()[index], Qt::ElideMiddle, 200);
    // Doubling after the shortening keeps the elision from splitting an && pair.
    path.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

void TMRUFileList::Rebuild() {
    // An entry may be rebuilt away from inside its own triggered signal.
    for (QAction* old : reopen_->actions()) {
        reopen_->removeAction(old);
        old->deleteLater();
    }
    const QStringList& items = files_.Items();
    for (int i = 0; i < items.size(); ++i) {
        QString path = items[i];
        QAction* entry = reopen_->addAction(Caption(i));
        entry->setToolTip(path);
        // The lambda's own copy of path outlives the list item that Remove drops.
        connect(entry, &QAction::triggered, this, [this, path] {
            files_.Remove(path);
            Rebuild();
            emit MRUItemClick(path);
        });
    }
    separator_->setVisible(!items.isEmpty());
    reopen_->menuAction()->setVisible(!items.isEmpty());
}
