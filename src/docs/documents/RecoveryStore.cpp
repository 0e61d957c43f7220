/*
 * Keeps autosaved documents where a later process can find them. claim() must succeed before
 * newEntryPath() is used, as it sets folder_ and lockFd_. takeLeftovers() gathers the folders of
 * ended processes in leftovers_, and adoptLeftovers(), keepLeftovers() or discardLeftovers() then
 * empties that list and gives up the locks. An flock lock belongs to the open descriptor, so
 * holding a descriptor here means owning its folder. encodeEntry() and decodeEntry() define the
 * file format; nothing here writes an entry file.
 */
#include "RecoveryStore.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvide::docs {

namespace {

// decodeEntry requires these exact bytes, newline included, so changing them makes existing
// recovery files unreadable.
constexpr QByteArrayView kHeader = "SorvIDE recovery 1\n";
const QString kLockName = QStringLiteral("lock");
const QString kEntrySuffix = QStringLiteral(".recovery");

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString RandomTag() {
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Every file of a folder but the given one, dot files included.
QStringList FilesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

RecoveryStore::RecoveryStore(QString root) : root_(std::move(root)) {}

RecoveryStore::~RecoveryStore() {
    keepLeftovers();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString RecoveryStore::defaultRoot() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is not absolute, so unset and relative
    // values both fall through to the default.
    if (!QStandardPaths::isTestModeEnabled() && QDir::isAbsolutePath(state))
        return state + QStringLiteral("/sorvide/recovery");
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

void RecoveryStore::claim() {
    auto failure = [this](int code) {
        return shell::AppError(
            QCoreApplication::translate("RecoveryStore", "Cannot create folder %1: %2")
                .arg(root_, qt_error_string(code)));
    };
    if (!QDir().mkpath(root_))
        throw failure(errno);
    // The folder is made and locked under a dot name that the search for
    // leftovers skips, and only then given its real name: no other IDE can
    // find it unlocked.
    const QString tag = QString::number(::getpid()) + u'-' + RandomTag();
    const QString staging = root_ + QStringLiteral("/.claim-") + tag;
    if (::mkdir(Native(staging).constData(), 0700) != 0)
        throw failure(errno);
    const int fd = ::open(Native(staging + u'/' + kLockName).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The cleanup makes system calls that may overwrite errno, so the code is saved first.
        const int code = errno;
        removeLockedFolder(staging, fd);
        throw failure(code);
    }
    // The lock follows the open file, not its path, so it survives the rename.
    const QString final = root_ + u'/' + tag;
    if (::rename(Native(staging).constData(), Native(final).constData()) != 0) {
        const int code = errno;
        removeLockedFolder(staging, fd);
        throw failure(code);
    }
    // Set only after every step has worked, so a failed claim leaves the store without a folder.
    folder_ = final;
    lockFd_ = fd;
}

// The first call gives 000001.recovery. The zero padding makes name order match creation order,
// which takeLeftovers relies on. Without a claimed folder the path would start at the file
// system's root.
QString RecoveryStore::newEntryPath() {
    return folder_ + u'/' + QStringLiteral("%1").arg(nextEntry_++, 6, 10, QLatin1Char('0')) +
           kEntrySuffix;
}

// Returns a locked descriptor that the caller must close, or -1. Without O_CREAT, a folder that
// has no lock file is passed over.
int RecoveryStore::lockFolder(const QString& folder) {
    const QByteArray lock = Native(folder + u'/' + kLockName);
    const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    // A lock taken on a file that another IDE has just removed with its
    // folder guards nothing.
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(lock.constData(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void RecoveryStore::removeLockedFolder(const QString& folder, int lockFd) {
    // The lock file goes last, so the folder is never unlocked while it still
    // holds something.
    for (const QString& name : FilesOf(folder))
        if (name != kLockName)
            QFile::remove(folder + u'/' + name);
    ::unlink(Native(folder + u'/' + kLockName).constData());
    ::rmdir(Native(folder).constData());
    // claim passes -1 when the lock file could not be opened.
    if (lockFd >= 0)
        ::close(lockFd);
}

QList<RecoveryEntry> RecoveryStore::takeLeftovers() {
    const QString own = folder_.mid(folder_.lastIndexOf(u'/') + 1);
    // Leaving out QDir::Hidden is what skips the .claim- folders still being set up. QDir::Time
    // puts the newest first, hence Reversed.
    const QStringList folders =
        QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    QList<RecoveryEntry> found;
    for (const QString& name : folders) {
        if (name == own)
            continue;
        const QString folder = root_ + u'/' + name;
        // A second call skips folders already in leftovers_, since their locks are still held
        // through the earlier descriptors.
        const int fd = lockFolder(folder);
        if (fd < 0)
            continue; // its IDE still runs, or another one is looking at it
        Leftover leftover{folder, fd, {}};
        QStringList files = QDir(folder).entryList({u'*' + kEntrySuffix}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            QFile in(folder + u'/' + file);
            if (!in.open(QIODevice::ReadOnly))
                continue;
            if (std::optional<RecoveryEntry> entry = decodeEntry(in.readAll())) {
                entry->file = in.fileName();
                leftover.entries.append(*entry);
            }
        }
        if (leftover.entries.isEmpty()) {
            removeLockedFolder(folder, fd);
            continue;
        }
        // The entries are copied to found before the move empties leftover.
        found += leftover.entries;
        leftovers_.append(std::move(leftover));
    }
    return found;
}

QList<RecoveryEntry> RecoveryStore::adoptLeftovers() {
    QList<RecoveryEntry> adopted;
    for (Leftover& leftover : leftovers_) {
        bool allMoved = true;
        for (RecoveryEntry& entry : leftover.entries) {
            // A fresh name is needed because folders number their files alike: two of them may
            // each hold 000001.recovery.
            const QString moved = newEntryPath();
            if (::rename(Native(entry.file).constData(), Native(moved).constData()) == 0)
                entry.file = moved;
            else
                allMoved = false;
            // An entry that could not be moved is still returned, with file naming its old place.
            adopted.append(entry);
        }
        // What could not be moved stays in its folder for the next start.
        if (allMoved)
            removeLockedFolder(leftover.folder, leftover.lockFd);
        else
            ::close(leftover.lockFd);
    }
    leftovers_.clear();
    return adopted;
}

void RecoveryStore::keepLeftovers() {
    for (const Leftover& leftover : std::as_const(leftovers_))
        ::close(leftover.lockFd);
    // The destructor calls this again, so a list left filled would have its descriptors closed
    // twice.
    leftovers_.clear();
}

void RecoveryStore::discardLeftovers() {
    for (const Leftover& leftover : std::as_const(leftovers_))
        removeLockedFolder(leftover.folder, leftover.lockFd);
    leftovers_.clear();
}

void RecoveryStore::removeFolder() {
    if (folder_.isEmpty())
        return;
    removeLockedFolder(folder_, lockFd_);
    // Clearing both fields stops the destructor from closing the descriptor again and makes a
    // second call do nothing.
    lockFd_ = -1;
    folder_.clear();
}

QByteArray RecoveryStore::encodeEntry(const QString& caption, QByteArrayView bytes) {
    QByteArray data;
    // Percent encoding turns a newline in the caption into %0A, so the first raw newline after the
    // header always ends the caption. "Untitled 1" is stored as Untitled%201.
    const QByteArray name = caption.toUtf8().toPercentEncoding();
    data.reserve(kHeader.size() + name.size() + 1 + bytes.size());
    data.append(kHeader).append(name).append('\n').append(bytes);
    return data;
}

std::optional<RecoveryEntry> RecoveryStore::decodeEntry(QByteArrayView data) {
    if (!data.startsWith(kHeader))
        return std::nullopt;
    // The search starts past the header, which has a newline of its own. Later newlines belong to
    // the document.
    const qsizetype end = data.indexOf('\n', kHeader.size());
    if (end < 0)
        return std::nullopt;
    RecoveryEntry entry;
    entry.caption = QString::fromUtf8(QByteArray::fromPercentEncoding(
        data.sliced(kHeader.size(), end - kHeader.size()).toByteArray()));
    // An empty document is valid: end + 1 then equals the size and the slice is empty.
    entry.bytes = data.sliced(end + 1).toByteArray();
    return entry;
}

} // namespace sorvide::docs
