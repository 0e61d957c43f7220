#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace sorvide::docs {

// A document kept by an autosave: the caption it had (its file's full path,
// or "Untitled" and a number) and the exact bytes a save would have written.
struct RecoveryEntry {
    QString file; // the recovery file holding it
    QString caption;
    QByteArray bytes;
};

// The recovery folders under one root: every running IDE claims a folder of
// its own and holds the lock on the lock file inside it as long as it runs.
// The kernel drops that lock when the process ends however it ends, so a
// folder whose lock can be taken was left by an IDE that is gone; its
// recovery files are the leftovers offered at the next start.
class RecoveryStore {
public:
    explicit RecoveryStore(QString root);
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;
    // Lets go of every lock; the files stay where they are.
    ~RecoveryStore();

    // $XDG_STATE_HOME/sorvide/recovery when that is set, else the
    // application's local data folder; test mode always takes the latter.
    static QString defaultRoot();

    // Makes this process's folder and locks it. Throws shell::AppError.
    void claim();
    const QString& folder() const { return folder_; }
    // A recovery file name in this process's folder not given out before.
    QString newEntryPath();

    // The recovery files in folders whose owner has ended, oldest folder
    // first. Their folders stay locked by this store, so that an IDE started
    // at the same time does not offer them too, until adoptLeftovers,
    // keepLeftovers or discardLeftovers. Folders with nothing in them are
    // removed on the way.
    QList<RecoveryEntry> takeLeftovers();
    // Moves the leftovers into this process's folder (each entry's file then
    // names its new place) and removes their old folders.
    QList<RecoveryEntry> adoptLeftovers();
    // Leaves the leftovers for the next start.
    void keepLeftovers();
    // Deletes them.
    void discardLeftovers();

    // A clean end: this process's folder goes, with whatever is in it.
    void removeFolder();

    // The recovery file's contents: a header line, the caption, the bytes.
    static QByteArray encodeEntry(const QString& caption, QByteArrayView bytes);
    static std::optional<RecoveryEntry> decodeEntry(QByteArrayView data);

private:
    struct Leftover {
        QString folder;
        int lockFd = -1;
        QList<RecoveryEntry> entries;
    };
    static int lockFolder(const QString& folder);
    static void removeLockedFolder(const QString& folder, int lockFd);

    QString root_;
    QString folder_;
    int lockFd_ = -1;
    int nextEntry_ = 1;
    QList<Leftover> leftovers_;
};

} // namespace sorvide::docs
