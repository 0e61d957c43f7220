#include "TextFile.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sorvide::docs {

namespace {

// A descriptor that is closed, and a temporary file that is removed, unless
// the write went through to the end.
class TemporaryFile {
public:
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }

    // Creates a new file beside `target`; the umask applies as to any new file.
    int create(const QByteArray& target) {
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name =
                prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                name_ = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // Writes every byte, then forces them to the disk: a full disk or a failing
    // device shows here, never later as a silently short file.
    int write(QByteArrayView bytes) const {
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += written;
            left -= written;
        }
        return ::fsync(fd_) == 0 ? 0 : errno;
    }

    // The old file's permissions and, where we may, its owner.
    void copyModeOf(const struct stat& old) const {
        ::fchmod(fd_, old.st_mode & 07777);
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Someone else's file becomes ours; its mode is what matters.
        }
    }

    int finish(const QByteArray& target) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0)
            return errno;
        if (::rename(name_.constData(), target.constData()) != 0)
            return errno;
        name_.clear();
        return 0;
    }

private:
    int fd_ = -1;
    QByteArray name_;
};

} // namespace

DecodedText readTextFile(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw shell::AppError(QStringLiteral("Cannot open file %1").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw shell::AppError(QStringLiteral("Cannot open file %1").arg(path));
    return decodeText(bytes);
}

bool FileWriteError::fileBusy() const {
    switch (code_) {
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
        return true;
    default:
        return false;
    }
}

void writeFileReplacing(const QString& path, QByteArrayView bytes) {
    auto failure = [&](int code, const QString& reason) {
        return FileWriteError(QStringLiteral("Cannot create file %1: %2").arg(path, reason), code);
    };
    const QFileInfo info(path);
    if (info.isDir())
        throw failure(EISDIR, QStringLiteral("it is a folder"));
    // A symbolic link is written through: the file it names is replaced.
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    TemporaryFile file;
    if (const int error = file.create(target))
        throw failure(error, qt_error_string(error));
    struct stat old {};
    if (::stat(target.constData(), &old) == 0)
        file.copyModeOf(old);
    if (const int error = file.write(bytes))
        throw failure(error, qt_error_string(error));
    if (const int error = file.finish(target))
        throw failure(error, qt_error_string(error));
    // The new name is lasting only once the folder is on the disk too.
    const int folder = ::open(target.left(target.lastIndexOf('/') + 1).append('.').constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace sorvide::docs
