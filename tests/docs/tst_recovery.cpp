// The recovery folders (claiming, leftovers of dead processes, two IDEs at
// once), the recovery file format and the autosave writer.
#include "AutosaveWriter.h"
#include "RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvide::docs;

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also fails when
// the file is missing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY returns only from this helper: the test is marked failed but its caller goes
// on. The QFile closes on return, so the entry is on disk before the next step.
void writeEntry(RecoveryStore& store, const QString& caption, const QByteArray& bytes) {
    QFile file(store.newEntryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(RecoveryStore::encodeEntry(caption, bytes));
}

// Another IDE: a child process that claims a folder under root, writes the
// given entries and waits to be killed.
class OtherProcess {
public:
    // Returns once the child has written its entries and sent one byte through the pipe, or has
    // ended without sending it. Tests check ready() first, because a failed pipe or fork also ends
    // up here without an exception.
    OtherProcess(const QString& root, const QList<std::pair<QString, QByteArray>>& entries) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        // The child must never return into the test. It leaves only by _exit or SIGKILL, neither
        // of which runs destructors, so its copy of the caller's QTemporaryDir does not delete the
        // root that the parent still uses.
        if (pid_ == 0) {
            RecoveryStore store(root);
            store.claim();
            for (const auto& [caption, bytes] : entries) {
                QFile file(store.newEntryPath());
                if (!file.open(QIODevice::WriteOnly) ||
                    file.write(RecoveryStore::encodeEntry(caption, bytes)) < 0)
                    _exit(1);
                // Closing flushes the entry before the ready byte is sent; data still in QFile's
                // buffer would be lost with SIGKILL.
                file.close();
            }
            char byte = 1;
            [[maybe_unused]] ssize_t written = write(ready[1], &byte, 1);
            // The claim has to be held by a living process until the test kills it. pause()
            // returns after a handled signal, hence the loop.
            for (;;)
                pause();
        }
        // The parent's copy of the write end has to go first. Otherwise read() would block forever
        // if the child exits early, instead of returning 0 and leaving ready_ false.
        close(ready[1]);
        char byte = 0;
        ready_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~OtherProcess() { kill(); }
    bool ready() const { return ready_; }
    void kill() {
        // Covers a second call, such as the destructor after an explicit kill(), and a failed pipe
        // or fork. Passing -1 on would signal every process this user may signal.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        // Waiting makes sure that the child is gone and reaped when kill() returns, so that the
        // next takeLeftovers() meets a dead owner.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

QStringList folders(const QString& root) {
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void entriesKeepCaptionAndBytesExactly_data();
    void entriesKeepCaptionAndBytesExactly();
    void foreignFilesAreNotEntries();
    void twoRunningInstancesNeverShareOrOfferTheirFolders();
    void leftoversOfADeadProcessAreOfferedOnce();
    void keptLeftoversAreOfferedAgainDiscardedOnesNever();
    void adoptedLeftoversMoveIntoTheOwnFolder();
    void emptyLeftoverFoldersAreRemoved();
    void cleanEndRemovesTheFolder();
    void writerKeepsTheOrderOfEachFileAndTheLastWrite();
    void writerReportsAFailedWrite();
};

void RecoveryTest::entriesKeepCaptionAndBytesExactly_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("path, CR LF text") << "/home/u/tune.lsp" << QByteArray("(a)\r\n(b)\r\n");
    QTest::newRow("untitled, empty") << "Untitled3" << QByteArray();
    // The line break must not end the caption early, and a literal %41 must not come back as "A".
    QTest::newRow("odd caption") << QString::fromUtf8("/tmp/a\nb%41 é.lsp") << QByteArray("x\ny");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The header text inside the content must stay content.
    QTest::newRow("binary bytes") << "/x" << QByteArray("\0\r\n\xff\xfe\nSorvIDE recovery 1\n", 24);
}

void RecoveryTest::entriesKeepCaptionAndBytesExactly() {
    QFETCH(QString, caption);
    QFETCH(QByteArray, bytes);
    std::optional<RecoveryEntry> entry =
        RecoveryStore::decodeEntry(RecoveryStore::encodeEntry(caption, bytes));
    QVERIFY(entry);
    QCOMPARE(entry->caption, caption);
    QCOMPARE(entry->bytes, bytes);
}

void RecoveryTest::foreignFilesAreNotEntries() {
    QVERIFY(!RecoveryStore::decodeEntry("(defun f ())\n"));
    // The header alone is not enough: the caption line must also be terminated.
    QVERIFY(!RecoveryStore::decodeEntry("SorvIDE recovery 1\nno caption end"));
    QVERIFY(!RecoveryStore::decodeEntry(""));
}

// All the stores live in one process, so a process id alone could not keep their folders apart.
void RecoveryTest::twoRunningInstancesNeverShareOrOfferTheirFolders() {
    QTemporaryDir root;
    RecoveryStore first(root.path() + QStringLiteral("/recovery"));
    RecoveryStore second(root.path() + QStringLiteral("/recovery"));
    first.claim();
    second.claim();
    QVERIFY(first.folder() != second.folder());
    writeEntry(first, QStringLiteral("/a.lsp"), "first");
    writeEntry(second, QStringLiteral("/a.lsp"), "second");
    QVERIFY(first.newEntryPath() != second.newEntryPath());
    // Both run: neither is a leftover for the other, nor for a third start.
    QVERIFY(first.takeLeftovers().isEmpty());
    QVERIFY(second.takeLeftovers().isEmpty());
    RecoveryStore third(root.path() + QStringLiteral("/recovery"));
    third.claim();
    QVERIFY(third.takeLeftovers().isEmpty());
    QCOMPARE(folders(root.path() + QStringLiteral("/recovery")).size(), 3);
}

void RecoveryTest::leftoversOfADeadProcessAreOfferedOnce() {
    QTemporaryDir root;
    // The lone \xe9 is not valid UTF-8, so the content only survives if it is never decoded as
    // text.
    const QByteArray bytes("(play (osc 60))\r\n\xe9\r\n");
    OtherProcess other(root.path(), {{QStringLiteral("/music/a.lsp"), bytes},
                                     {QStringLiteral("Untitled2"), QByteArray("(x)")}});
    QVERIFY(other.ready());
    RecoveryStore store(root.path());
    store.claim();
    QVERIFY2(store.takeLeftovers().isEmpty(), "a running IDE's files are not leftovers");

    other.kill();
    // Two IDEs start at once: the first to look holds the leftovers, the
    // second does not see them.
    RecoveryStore rival(root.path());
    rival.claim();
    QList<RecoveryEntry> found = store.takeLeftovers();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].caption, QStringLiteral("/music/a.lsp"));
    QCOMPARE(found[0].bytes, bytes);
    QCOMPARE(found[1].caption, QStringLiteral("Untitled2"));
    QVERIFY(rival.takeLeftovers().isEmpty());
}

void RecoveryTest::keptLeftoversAreOfferedAgainDiscardedOnesNever() {
    QTemporaryDir root;
    OtherProcess other(root.path(), {{QStringLiteral("/a.lsp"), QByteArray("a")}});
    QVERIFY(other.ready());
    other.kill();
    {
        RecoveryStore store(root.path());
        store.claim();
        QCOMPARE(store.takeLeftovers().size(), 1);
        store.keepLeftovers();
        // This store looks without claiming a folder, while the one that kept the entry still
        // exists. It then goes out of scope without keeping or discarding, and the entry must
        // still be offered below.
        RecoveryStore later(root.path());
        QCOMPARE(later.takeLeftovers().size(), 1);
    }
    RecoveryStore store(root.path());
    store.claim();
    QCOMPARE(store.takeLeftovers().size(), 1);
    store.discardLeftovers();
    // folders() gives bare names, so only the last part of the store's path is compared. The dead
    // process's folder and that of the first store must both be gone.
    QCOMPARE(folders(root.path()), QStringList{store.folder().section(u'/', -1)});
    QVERIFY(store.takeLeftovers().isEmpty());
}

void RecoveryTest::adoptedLeftoversMoveIntoTheOwnFolder() {
    QTemporaryDir root;
    OtherProcess other(root.path(), {{QStringLiteral("/a.lsp"), QByteArray("a")},
                                     {QStringLiteral("/b.lsp"), QByteArray("b")}});
    QVERIFY(other.ready());
    other.kill();
    RecoveryStore store(root.path());
    store.claim();
    QCOMPARE(store.takeLeftovers().size(), 2);
    QList<RecoveryEntry> adopted = store.adoptLeftovers();
    QCOMPARE(adopted.size(), 2);
    for (const RecoveryEntry& entry : adopted) {
        QVERIFY(entry.file.startsWith(store.folder() + u'/'));
        QCOMPARE(RecoveryStore::decodeEntry(readAll(entry.file))->bytes, entry.bytes);
    }
    // Two folders existed before adopting, the dead process's and the store's own; only the latter
    // remains.
    QCOMPARE(folders(root.path()).size(), 1);
    // A later entry does not take the name of an adopted one.
    QVERIFY(!QFile::exists(store.newEntryPath()));
}

void RecoveryTest::emptyLeftoverFoldersAreRemoved() {
    QTemporaryDir root;
    OtherProcess other(root.path(), {});
    QVERIFY(other.ready());
    other.kill();
    RecoveryStore store(root.path());
    store.claim();
    QVERIFY(store.takeLeftovers().isEmpty());
    // The folder left is the store's own: takeLeftovers() removed the other although it had
    // nothing to return.
    QCOMPARE(folders(root.path()).size(), 1);
}

void RecoveryTest::cleanEndRemovesTheFolder() {
    QTemporaryDir root;
    RecoveryStore store(root.path());
    store.claim();
    writeEntry(store, QStringLiteral("/a.lsp"), "a");
    store.removeFolder();
    QVERIFY(folders(root.path()).isEmpty());
}

void RecoveryTest::writerKeepsTheOrderOfEachFileAndTheLastWrite() {
    QTemporaryDir root;
    const QString a = root.filePath(QStringLiteral("a"));
    const QString b = root.filePath(QStringLiteral("b"));
    // Held by the test while jobs are queued. This needs a writer that runs its jobs on another
    // thread, as locking a std::mutex twice on one thread is undefined.
    std::mutex gate;
    std::unique_lock hold(gate);
    int producedA = 0;
    {
        AutosaveWriter writer;
        // The first job waits at the gate, so the next ones queue up behind it.
        writer.write(b, [&] {
            std::lock_guard wait(gate);
            return QByteArray("b1");
        });
        writer.write(a, [&] {
            ++producedA;
            return QByteArray("a1");
        });
        // Replaces the waiting "a1" job, whose producer is then never called: two writes to a, but
        // producedA ends at 1.
        writer.write(a, [&] {
            ++producedA;
            return QByteArray("a2");
        });
        writer.remove(b);
        // Must come before flush(), which would otherwise wait for a job that is itself waiting at
        // the gate.
        hold.unlock();
        writer.flush();
        QCOMPARE(readAll(a), QByteArray("a2"));
        QCOMPARE(producedA, 1);
        QVERIFY(!QFile::exists(b));
        // No flush follows: the destructor at the end of the block has to finish this write.
        writer.write(b, [] { return QByteArray("b2"); });
    }
    QCOMPARE(readAll(b), QByteArray("b2"));
}

void RecoveryTest::writerReportsAFailedWrite() {
    QTemporaryDir root;
    QString failedFile;
    QString message;
    // The callback stores into the two strings above, which are declared first so that they
    // outlive the writer.
    AutosaveWriter writer([&](const QString& file, const QString& text) {
        failedFile = file;
        message = text;
    });
    // The parent folders do not exist, so opening the file fails whatever rights the test runs
    // with.
    const QString target = root.filePath(QStringLiteral("missing/folder/x"));
    writer.write(target, [] { return QByteArray("x"); });
    writer.flush();
    QCOMPARE(failedFile, target);
    QVERIFY(message.contains(target));
}

// No application object is created, so the writer has to work, and report failures, without an
// event loop.
QTEST_APPLESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
