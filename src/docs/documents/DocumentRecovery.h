#pragma once

#include "AutosaveWriter.h"
#include "RecoveryStore.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::docs {

class DocumentWindow;
class FileCommands;

// Autosave and recovery of the open documents. Every modified document whose
// text changed since its last autosave is written, at most every 30 seconds
// and whenever the IDE loses the focus, to a recovery file of this process's
// own folder; saving it, undoing back to the saved text or closing it removes
// the file. The copy of the text is the only part that runs on the
// user-interface thread; encoding and writing run on the writer's.
class DocumentRecovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 30000;

    // Claims the folder under root; without one, nothing is autosaved and the
    // failure is shown once.
    DocumentRecovery(shell::MainWindowApi& main, FileCommands& commands, const QString& root,
                     QObject* parent);
    ~DocumentRecovery() override;

    // Starts watching a document window: called for every one made.
    void track(DocumentWindow& document);
    // At start: offers to reopen what IDEs that did not end cleanly left.
    void offerLeftovers();
    // Autosaves every document that needs it now.
    void autosaveNow();
    // Waits until every autosave given so far is on the disk.
    void flush();
    // A clean end, every document having been saved or given up: the folder
    // goes with what is left in it.
    void endCleanly();

    const QString& folder() const { return store_.folder(); }

signals:
    // An autosave could not be written; the message names the file.
    void autosaveFailed(const QString& message);

private:
    struct Tracked {
        QString file; // empty until the first autosave
        quint64 changes = 0;
        quint64 written = 0;
    };
    void forget(DocumentWindow* document);
    void reopen(const RecoveryEntry& entry);

    shell::MainWindowApi& main_;
    FileCommands& commands_;
    RecoveryStore store_;
    AutosaveWriter writer_;
    QHash<DocumentWindow*, Tracked> tracked_;
    QTimer timer_;
    bool claimed_ = false;
};

} // namespace sorvide::docs
