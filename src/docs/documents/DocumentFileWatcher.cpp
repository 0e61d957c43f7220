/*
 * Compares the state of open documents' files on disk with the state remembered in known_. track()
 * records that state after a read or write; signals from the system watcher lead to pathChanged(),
 * which reloads, reports or marks the file as removed. Because a modified document's remembered
 * state is left alone, confirmOverwrite() can still see the difference when a save comes. A save
 * must be followed by track(), or it would look like another program's change.
 */
#include "DocumentFileWatcher.h"

#include "DocumentWindow.h"
#include "ErrorBox.h"
#include "MainWindowApi.h"

#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <sys/stat.h>

namespace sorvide::docs {

// A file that cannot be read by stat keeps the default values, so two such states of one path
// compare equal. The inode tells a file renamed into place from the old one even when size and
// time agree.
DocumentFileWatcher::FileState DocumentFileWatcher::FileState::of(const QString& path) {
    FileState state;
    state.path = path;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.exists = true;
    state.size = info.st_size;
    state.inode = info.st_ino;
    // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
    state.modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                                    info.st_mtim.tv_nsec / 1000000);
    return state;
}

DocumentFileWatcher::DocumentFileWatcher(shell::MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentFileWatcher::pathChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &DocumentFileWatcher::folderChanged);
}

void DocumentFileWatcher::watch(const QString& path) {
    // The folder too: a file removed and made anew, or renamed into place,
    // shows only there.
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher_.directories().contains(folder))
        watcher_.addPath(folder);
    // The system watcher drops a path when its file is removed, so this is called again after
    // changes to pick up the new file.
    if (QFileInfo::exists(path) && !watcher_.files().contains(path))
        watcher_.addPath(path);
}

void DocumentFileWatcher::track(DocumentWindow& document) {
    if (document.isUntitled() || QFileInfo(document.caption()).isDir())
        return;
    DocumentWindow* key = &document;
    // Tracking a document again only refreshes its state; a second connection is not made. The
    // lambda uses the pointer as a key alone, since the window is already being destroyed when it
    // runs.
    if (!known_.contains(key))
        connect(&document, &QObject::destroyed, this, [this, key] { known_.remove(key); });
    known_.insert(key, FileState::of(document.caption()));
    watch(document.caption());
}

void DocumentFileWatcher::pathChanged(const QString& path) {
    // Collected first, because reload() and the removal case insert into known_, which must not
    // happen while it is being iterated.
    QList<DocumentWindow*> changed;
    const FileState now = FileState::of(path);
    for (auto it = known_.cbegin(); it != known_.cend(); ++it)
        if (it->path == path && !(now == it.value()))
            changed.append(it.key()); // not the IDE's own save
    for (DocumentWindow* document : changed) {
        if (!now.exists) {
            // Said once; a file made anew later counts as a change again.
            known_.insert(document, now);
            emit notice(tr("%1 was removed by another program").arg(path));
        } else if (!document->editor()->isModified()) {
            reload(*document);
            emit notice(tr("%1 was changed by another program and has been reloaded").arg(path));
        } else {
            // known_ keeps the old state here on purpose: confirmOverwrite() needs it to notice
            // the change.
            emit notice(tr("%1 was changed by another program").arg(path));
        }
    }
    watch(path);
}

void DocumentFileWatcher::folderChanged(const QString& folder) {
    QStringList paths;
    for (auto it = known_.cbegin(); it != known_.cend(); ++it) {
        const QString& path = it->path;
        // Files still watched report through pathChanged() themselves. This finds those that lost
        // their watch, such as one deleted and then made anew.
        if (QFileInfo(path).absolutePath() == folder && !watcher_.files().contains(path) &&
            !(FileState::of(path) == it.value()))
            paths.append(path);
    }
    for (const QString& path : paths)
        pathChanged(path);
}

void DocumentFileWatcher::reload(DocumentWindow& document) {
    int line = 0;
    int index = 0;
    // Loading replaces the text, so the caret's place is kept by line and index and set again
    // afterwards.
    document.editor()->getCursorPosition(&line, &index);
    shell::runGuarded(main_.dialogParent(), [&] { document.loadFromFile(document.caption()); });
    document.editor()->setCursorPosition(line, index);
    // Records the state just read, so that a further signal for the same change finds no
    // difference.
    track(document);
}

bool DocumentFileWatcher::confirmOverwrite(DocumentWindow& document, const QString& path) {
    auto found = known_.find(&document);
    // Only a file read or written before can have been changed since.
    if (found == known_.end() || found->path != path)
        return true;
    const FileState now = FileState::of(path);
    // A removed file holds nothing that a save could destroy.
    if (!now.exists || now == found.value() || QFileInfo(path).isDir())
        return true;
    const FileState& read = found.value();
    const QLocale locale;
    auto describe = [&](const FileState& state) {
        return tr("%1 bytes, changed %2")
            .arg(locale.toString(state.size), locale.toString(state.modified, QLocale::LongFormat));
    };
    QMessageBox question(
        QMessageBox::Warning, tr("Warning"),
        tr("%1 has been changed by another program since it was read.\n\n"
           "On disk now: %2\nWhen read: %3\n\n"
           "reload it and lose your changes, or keep your version and overwrite the other "
           "program's change?")
            .arg(path, describe(now), read.exists ? describe(read) : tr("no file")),
        QMessageBox::Cancel, main_.dialogParent());
    question.setObjectName(QStringLiteral("FileChangedQuestion"));
    QPushButton* reloadButton = question.addButton(tr("&Reload"), QMessageBox::DestructiveRole);
    QPushButton* keepButton = question.addButton(tr("&Keep Mine"), QMessageBox::AcceptRole);
    question.setDefaultButton(QMessageBox::Cancel);
    question.exec();
    // The remembered state is not updated here; that is left to track() after the write.
    if (question.clickedButton() == keepButton)
        return true;
    if (question.clickedButton() == reloadButton)
        reload(document);
    // Reload and Cancel both stop the save: after a reload the editor holds the other program's
    // text, and there is nothing of the user's left to write.
    return false;
}

} // namespace sorvide::docs
