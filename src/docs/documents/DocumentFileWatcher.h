#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::docs {

class DocumentWindow;

// Notices when another program changes or removes an open document's file,
// also when the file is replaced by a rename (the watch then follows the new
// file). An unmodified document reloads by itself; a modified one is left
// alone until a save would overwrite the other program's change, which is
// then asked about first.
class DocumentFileWatcher : public QObject {
    Q_OBJECT
public:
    DocumentFileWatcher(shell::MainWindowApi& main, QObject* parent);

    // Remembers the document's file as it is now on disk: after it was read
    // or written by the IDE.
    void track(DocumentWindow& document);
    // Before the document is written to path: true when the save may go on.
    // When the file changed since it was last read or written, asks whether
    // to reload it (false), keep this version (true) or cancel (false).
    bool confirmOverwrite(DocumentWindow& document, const QString& path);

signals:
    // A line for the status bar: what was noticed and done.
    void notice(const QString& text);

private:
    struct FileState {
        QString path;
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        quint64 inode = 0;
        bool operator==(const FileState&) const = default;
        static FileState of(const QString& path);
    };
    void pathChanged(const QString& path);
    void folderChanged(const QString& folder);
    void reload(DocumentWindow& document);
    void watch(const QString& path);

    shell::MainWindowApi& main_;
    QFileSystemWatcher watcher_;
    QHash<DocumentWindow*, FileState> known_;
};

} // namespace sorvide::docs
