/*
 * Keeps recovery copies of modified documents and offers those left by an earlier run. Each
 * tracked document has a count of changes and the count last handed to the writer; autosaveNow(),
 * run by the timer and when the application loses focus, queues a copy where the two differ.
 * Saving or closing a document goes through forget(), which removes its copy. Nothing is written
 * or offered unless the store was claimed, and endCleanly() must come last, since it removes the
 * folder.
 */
#include "DocumentRecovery.h"

#include "AppError.h"
#include "DocumentWindow.h"
#include "FileCommands.h"
#include "MainWindowApi.h"
#include "TextFormat.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>

namespace sorvide::docs {

DocumentRecovery::DocumentRecovery(shell::MainWindowApi& main, FileCommands& commands,
                                   const QString& root, QObject* parent)
    : QObject(parent), main_(main), commands_(commands), store_(root),
      writer_([this](const QString&, const QString& message) {
          // The handler runs on the writer's thread; the queued call brings the signal over to
          // this object's thread.
          QMetaObject::invokeMethod(
              this, [this, message] { emit autosaveFailed(message); }, Qt::QueuedConnection);
      }) {
    try {
        store_.claim();
        claimed_ = true;
    } catch (const shell::AppError& error) {
        // Queued because nobody can have connected to the signal while the constructor is still
        // running.
        QMetaObject::invokeMethod(
            this, [this, message = error.message()] { emit autosaveFailed(message); },
            Qt::QueuedConnection);
        return;
    }
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &DocumentRecovery::autosaveNow);
    timer_.start();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    autosaveNow();
            });
}

// The writer finishes what it was given; the folder stays, as after any end
// that is not a clean one.
DocumentRecovery::~DocumentRecovery() = default;

void DocumentRecovery::track(DocumentWindow& document) {
    DocumentWindow* key = &document;
    tracked_.insert(key, Tracked());
    connect(document.editor(), &QsciScintilla::textChanged, this, [this, key] {
        // The document may already have been removed from the table, so the key is looked up at
        // each signal.
        if (auto found = tracked_.find(key); found != tracked_.end())
            ++found->changes;
    });
    // Turns off after a save, and also when undo leads back to the saved text; either way the copy
    // is no longer needed.
    connect(document.editor(), &QsciScintilla::modificationChanged, this, [this, key](bool on) {
        if (!on)
            forget(key);
    });
    connect(&document, &QObject::destroyed, this, [this, key] {
        // Must come before the entry is removed, since the entry holds the name of the file to
        // delete.
        forget(key);
        tracked_.remove(key);
    });
}

void DocumentRecovery::forget(DocumentWindow* document) {
    auto found = tracked_.find(document);
    if (found == tracked_.end())
        return;
    // Queued on the writer, so it replaces a write still waiting and follows one already running;
    // the file cannot reappear afterwards.
    if (!found->file.isEmpty())
        writer_.remove(found->file);
    // With no name and equal counts nothing is pending. The next edit raises changes, and the
    // autosave after it takes a new path.
    found->file.clear();
    found->written = found->changes;
}

void DocumentRecovery::autosaveNow() {
    if (!claimed_)
        return;
    for (auto it = tracked_.begin(); it != tracked_.end(); ++it) {
        DocumentWindow* document = it.key();
        Tracked& tracked = it.value();
        // With changes at 7 and written at 7 the copy is current and is skipped; one more edit
        // makes it 8 and 7, and it is written again.
        if (!document->editor()->isModified() || tracked.changes == tracked.written)
            continue;
        // The path is kept while the document stays modified, so later autosaves replace the same
        // file.
        if (tracked.file.isEmpty())
            tracked.file = store_.newEntryPath();
        // Only this copy runs here; the writer encodes and writes it.
        writer_.write(tracked.file,
                      [text = document->editor()->utf8Text().toByteArray(),
                       format = document->format(), caption = document->caption()]() mutable {
                          return RecoveryStore::encodeEntry(caption, encodeText(text, format));
                      });
        // Counts as written once queued, so a write that fails is tried again only after another
        // edit.
        tracked.written = tracked.changes;
    }
}

void DocumentRecovery::flush() {
    writer_.flush();
}

void DocumentRecovery::endCleanly() {
    // The order matters: no new jobs from the timer, then the waiting ones finished, then the
    // folder removed. Otherwise a late write could meet a folder that is gone.
    timer_.stop();
    writer_.flush();
    store_.removeFolder();
    // The application state signal stays connected, and this makes autosaveNow() ignore it from
    // here on.
    claimed_ = false;
}

void DocumentRecovery::offerLeftovers() {
    if (!claimed_)
        return;
    const QList<RecoveryEntry> found = store_.takeLeftovers();
    if (found.isEmpty())
        return;
    QStringList names;
    for (const RecoveryEntry& entry : found)
        names.append(entry.caption);
    QMessageBox question(QMessageBox::Question, tr("Recovery"),
                         tr("SorvIDE did not end cleanly and kept these documents:\n\n%1\n\n"
                            "reopen them now? No keeps them for the next start, Discard deletes "
                            "them.")
                             .arg(names.join(u'\n')),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard,
                         main_.dialogParent());
    question.setObjectName(QStringLiteral("RecoveryQuestion"));
    question.setDefaultButton(QMessageBox::Yes);
    switch (question.exec()) {
    case QMessageBox::Yes:
        for (const RecoveryEntry& entry : store_.adoptLeftovers())
            reopen(entry);
        break;
    case QMessageBox::Discard:
        store_.discardLeftovers();
        break;
    // No, like any answer other than Yes and Discard, deletes nothing.
    default:
        store_.keepLeftovers();
        break;
    }
}

// Puts a leftover's text into a new window. An untitled entry, or one whose caption is already in
// use, gets a name from the window count: with 3 windows open it becomes "Untitled4".
void DocumentRecovery::reopen(const RecoveryEntry& entry) {
    const DecodedText text = decodeText(entry.bytes);
    QString name = entry.caption;
    const QList<QMdiSubWindow*> windows = main_.documentArea()->subWindowList();
    bool taken = false;
    for (QMdiSubWindow* window : windows)
        taken = taken || window->windowTitle() == name;
    if (taken || name.startsWith(QStringLiteral("Untitled")))
        name = QStringLiteral("Untitled%1").arg(windows.size() + 1);
    DocumentWindow* document = nullptr;
    try {
        document = commands_.createDocumentWindow(name);
    } catch (const shell::AppError&) {
        // The file on disk cannot be read: the window is there all the same,
        // and the recovered text is what matters.
        document = commands_.activeDocument();
    }
    if (document == nullptr)
        return;
    document->restoreText(text);
    // Set only after the text is restored: a modificationChanged(false) during loading would
    // otherwise make forget() delete the file. With equal counts the next autosave skips the
    // document until it is edited, and saving it removes the adopted file.
    if (auto found = tracked_.find(document); found != tracked_.end()) {
        found->file = entry.file; // already holds this text
        found->written = found->changes;
    }
}

} // namespace sorvide::docs
