// The text file format, file replacement, the load command text and the
// recent-files list: plain logic on real files.
#include "AppError.h"
#include "CommandTexts.h"
#include "RecentFiles.h"
#include "TextFile.h"
#include "TextFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace sorvide::docs;
using namespace sorvide::shell;

// Needed for the enum columns of the decodeAndEncode table.
Q_DECLARE_METATYPE(LineBreak)
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Returns a marker text when the file can't be opened, so that a missing file doesn't compare
// equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check here marks the test as failed but returns from this helper alone; the caller goes
// on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A 64 KB filesystem of its own, filled to the last byte; unmounted when the
// test ends. Mounting needs root, so elsewhere the test is skipped.
class FullDisk {
public:
    FullDisk() {
        if (geteuid() != 0 ||
            mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            return;
        // Set before the filler is written, so the destructor unmounts even if filling stops
        // early.
        mounted_ = true;
        // Unbuffered, so each write reaches the filesystem at once and the first short one shows
        // that it is full.
        QFile filler(dir_.filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
    }
    ~FullDisk() {
        // Detaches even if a file there is still open. This runs before dir_ is destroyed, so the
        // temporary folder is an ordinary one again when it is removed.
        if (mounted_)
            umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Frees room for a file of `size` bytes, then fills the disk again.
    void place(const QString& name, const QByteArray& bytes) {
        // The filler is the one file given up; files placed earlier stay.
        QFile::remove(dir_.filePath("filler"));
        writeAll(dir_.filePath(name), bytes);
        QFile filler(dir_.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
        // Proves that not even one more byte fits, which the tests on this disk depend on.
        QVERIFY(filler.write("f", 1) != 1);
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Runs the action and returns the message of the AppError it throws, or an empty string if it
// throws none. Other exceptions pass through and fail the test.
QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Each test works in a temporary folder of its own or on no file at all, so their order doesn't
// matter.
class TestDocsFormat : public QObject {
    Q_OBJECT
private slots:
    void decodeAndEncode_data();
    void decodeAndEncode();
    void latin1DocumentKeepsNewCharacters();
    void replacingKeepsPermissionsAndLeavesNoTemporary();
    void failedWritesLeaveTheOldFile();
    void fullDiskLeavesTheOldFile();
    void realFullDiskLeavesTheOldFiles();
    void unreadableFile();
    void loadCommandText_data();
    void loadCommandText();
    void loadCommandRefusesLineBreaks();
    void recentFilesOrderAndLimit();
    void recentFilesIni();
};

// A row gives the bytes of a file, the UTF-8 text the editor gets, the format found, and the bytes
// written when that text is saved unchanged.
void TestDocsFormat::decodeAndEncode_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("editor");
    QTest::addColumn<LineBreak>("lineBreak");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("saved");
    using L = LineBreak;
    using E = TextEncoding;
    auto row = [](const char* name, const QByteArray& file, const QByteArray& editor, L lb, E enc,
                  const QByteArray& saved) {
        QTest::newRow(name) << file << editor << lb << enc << saved;
    };
    row("CR LF", "a\r\nb\r\n", "a\r\nb\r\n", L::CrLf, E::Utf8, "a\r\nb\r\n");
    row("LF", "a\nb\n", "a\nb\n", L::Lf, E::Utf8, "a\nb\n");
    row("CR", "a\rb\r", "a\rb\r", L::Cr, E::Utf8, "a\rb\r");
    // Saving adds the missing final line end in the file's own style.
    row("no final line end", "a\nb", "a\nb", L::Lf, E::Utf8, "a\nb\n");
    row("empty lines kept", "\n\n", "\n\n", L::Lf, E::Utf8, "\n\n");
    // An empty file stays empty: no line end is added.
    row("empty file", "", "", L::CrLf, E::Utf8, "");
    // Mixed line ends have no single style to keep, so all become CR LF, in the editor already.
    row("CR and LF alone: CR LF", "a\rb\nc", "a\r\nb\r\nc", L::CrLf, E::Utf8, "a\r\nb\r\nc\r\n");
    row("CR LF and a lone LF", "a\r\nb\n", "a\r\nb\r\n", L::CrLf, E::Utf8, "a\r\nb\r\n");
    row("no line end: CR LF", "abc", "abc", L::CrLf, E::Utf8, "abc\r\n");
    // The byte e9 would begin a three-byte UTF-8 sequence, but CR can't continue it, so the whole
    // file is read as Latin-1.
    row("Latin-1", "caf\xe9\r\n", "caf\xc3\xa9\r\n", L::CrLf, E::Latin1, "caf\xe9\r\n");
    row("Latin-1 CR", "\xff\r\xa0", "\xc3\xbf\r\xc2\xa0", L::Cr, E::Latin1, "\xff\r\xa0\r");
    row("UTF-8", "caf\xc3\xa9\n\xf0\x9f\x8e\xb5\n", "caf\xc3\xa9\n\xf0\x9f\x8e\xb5\n", L::Lf,
        E::Utf8, "caf\xc3\xa9\n\xf0\x9f\x8e\xb5\n");
    // The mark is kept as part of the text and so comes back unchanged on saving.
    row("UTF-8 byte order mark", "\xef\xbb\xbfx\n", "\xef\xbb\xbfx\n", L::Lf, E::Utf8,
        "\xef\xbb\xbfx\n");
    // The length is given because a plain literal would end at the first NUL. The last byte is a
    // NUL and not a line end, so a "\n" is added, making six.
    row("NUL bytes", QByteArray("a\0b\n\0", 5), QByteArray("a\0b\n\0", 5), L::Lf, E::Utf8,
        QByteArray("a\0b\n\0\n", 6));
    // Two bytes for a character that fits in one are not valid UTF-8, so each byte becomes a
    // Latin-1 character.
    row("overlong UTF-8 is Latin-1", "\xc0\xaf\n", "\xc3\x80\xc2\xaf\n", L::Lf, E::Latin1,
        "\xc0\xaf\n");
    row("UTF-8 surrogate is Latin-1", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80", L::CrLf,
        E::Latin1, "\xed\xa0\x80\r\n");
    // The byte e2 announces three bytes and the text ends after two.
    row("cut UTF-8 sequence is Latin-1", "x\xe2\x82", "x\xc3\xa2\xc2\x82", L::CrLf, E::Latin1,
        "x\xe2\x82\r\n");
}

void TestDocsFormat::decodeAndEncode() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, editor);
    QFETCH(LineBreak, lineBreak);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, saved);
    DecodedText decoded = decodeText(file);
    QCOMPARE(decoded.utf8, editor);
    QCOMPARE(decoded.format.lineBreak, lineBreak);
    QCOMPARE(decoded.format.encoding, encoding);
    // encodeText may change the format it is given, so it gets a copy; the last comparison shows
    // that an unedited text leaves it alone.
    TextFormat format = decoded.format;
    QCOMPARE(encodeText(decoded.utf8, format), saved);
    QCOMPARE(format, decoded.format);
}

void TestDocsFormat::latin1DocumentKeepsNewCharacters() {
    // Someone typed a note sign into a Latin-1 file: the text is written as
    // UTF-8 rather than losing it.
    TextFormat format{LineBreak::Lf, TextEncoding::Latin1};
    // The "é" exists in Latin-1 but the note sign, U+266A, does not, and one such character is
    // enough to switch the format.
    QByteArray text = "caf\xc3\xa9 \xe2\x99\xaa";
    QCOMPARE(encodeText(text, format), text + "\n");
    QCOMPARE(format.encoding, TextEncoding::Utf8);
}

void TestDocsFormat::replacingKeepsPermissionsAndLeavesNoTemporary() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.lsp");
    writeAll(path, "old\n");
    auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(path, permissions));
    writeFileReplacing(path, "new\n");
    QCOMPARE(readAll(path), QByteArray("new\n"));
    // Qt also reports what the current user may do, in the bits 0x0700. The mask drops those and
    // keeps owner, group and others.
    QCOMPARE(QFile::permissions(path) & 0x7077, permissions);
    // Hidden files are listed too, so a leftover temporary file would show up under any name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.lsp"});

    // Through a symbolic link the link stays and its target is replaced.
    const QString link = dir.filePath("link.lsp");
    QVERIFY(QFile::link(path, link));
    writeFileReplacing(link, "linked\n");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(path), QByteArray("linked\n"));
}

void TestDocsFormat::failedWritesLeaveTheOldFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("plain.lsp");
    writeAll(file, "keep\n");
    QVERIFY(QDir(dir.path()).mkdir("folder.lsp"));
    writeAll(dir.filePath("folder.lsp/inside"), "x");
    // Three ways to fail: the target is a folder with something in it, its folder doesn't exist,
    // or its "folder" is a plain file.
    const QStringList targets = {dir.filePath("folder.lsp"), dir.filePath("missing/a.lsp"),
                                 dir.filePath("plain.lsp/a.lsp")};
    for (const QString& target : targets) {
        QString failure = failureOf([&] { writeFileReplacing(target, "new\n"); });
        QVERIFY2(failure.startsWith("Cannot create file " + target), qPrintable(failure));
    }
    QCOMPARE(readAll(file), QByteArray("keep\n"));
    QCOMPARE(readAll(dir.filePath("folder.lsp/inside")), QByteArray("x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"folder.lsp", "plain.lsp"}));
}

void TestDocsFormat::fullDiskLeavesTheOldFile() {
    // A file size limit stands in for a full disk: the write fails half way.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.lsp");
    writeAll(path, "old\n");
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which would end the process; ignored, it leaves the
    // write to fail with an error.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers the soft limit alone, so that it can be raised again. The 100000 bytes written below
    // fail after 4096.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString failure = failureOf([&] { writeFileReplacing(path, QByteArray(100000, 'x')); });
    // Limit and signal are restored before the checks, as a failed QVERIFY returns at once and
    // would leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY2(failure.startsWith("Cannot create file " + path), qPrintable(failure));
    QCOMPARE(readAll(path), QByteArray("old\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.lsp"});
}

void TestDocsFormat::realFullDiskLeavesTheOldFiles() {
    // A small write fails only when it reaches the disk; it must still fail.
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small filesystem needs root");
    // 1540 bytes, small enough to sit in a write buffer: the error appears when the buffer is
    // flushed, not at the write itself.
    const QByteArray source = QByteArray("(defun f (x) (* x 2))\n").repeated(70);
    const QByteArray ini = "[Other]\nkey=value\n[MRU Items]\nF0=/a.lsp\n";
    disk.place("doc.lsp", source);
    disk.place("SorvaneMRU.INI", ini);
    const QString path = disk.filePath("doc.lsp");
    QString failure = failureOf([&] { writeFileReplacing(path, source + "(f 2)\n"); });
    // The message must carry the system's reason, "no space left", and not that of some later
    // step.
    QCOMPARE(failure, "Cannot create file " + path + ": " + qt_error_string(ENOSPC));
    QCOMPARE(readAll(path), source);

    RecentFiles recent;
    recent.add("/b.lsp");
    failure = failureOf([&] { recent.save(disk.filePath("SorvaneMRU.INI")); });
    QVERIFY2(failure.endsWith(qt_error_string(ENOSPC)), qPrintable(failure));
    QCOMPARE(readAll(disk.filePath("SorvaneMRU.INI")), ini);
    QStringList files = QDir(disk.filePath(".")).entryList(QDir::Files | QDir::Hidden);
    // Sorting compares by character code, so the capital "S" comes before the small letters.
    files.sort();
    QCOMPARE(files, (QStringList{"SorvaneMRU.INI", "doc.lsp", "filler"}));
}

void TestDocsFormat::unreadableFile() {
    QTemporaryDir dir;
    // A folder can't be opened as a text file, so it serves as the unreadable path.
    QCOMPARE(failureOf([&] { readTextFile(dir.path()); }), "Cannot open file " + dir.path());
    const QString path = dir.filePath("x.lsp");
    writeAll(path, "\xe9\n");
    QCOMPARE(readTextFile(path).format.encoding, TextEncoding::Latin1);
}

void TestDocsFormat::loadCommandText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("backslashes doubled") << R"(C:\a\b.lsp)"
                                         << R"((load "C:\\a\\b.lsp"))";
    QTest::newRow("plain path unchanged") << "/home/u/a.lsp"
                                          << R"((load "/home/u/a.lsp"))";
    QTest::newRow("quote escaped") << R"(/tmp/say "hi".lsp)"
                                   << R"((load "/tmp/say \"hi\".lsp"))";
    // The backslash becomes two and the quote gets one of its own, which makes three before the
    // quote.
    QTest::newRow("backslash before quote") << R"(/t/a\".lsp)"
                                            << R"((load "/t/a\\\".lsp"))";
}

void TestDocsFormat::loadCommandText() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(CommandText::loadCommandText(path), text);
}

// A path with a line break can't stand in a command of one line. The message must not repeat the
// break either.
void TestDocsFormat::loadCommandRefusesLineBreaks() {
    for (const QString& path : {QStringLiteral("/tmp/a\nb.lsp"), QStringLiteral("/tmp/a\rb.lsp")}) {
        QString failure = failureOf([&] { CommandText::loadCommandText(path); });
        QVERIFY(failure.startsWith("Cannot load"));
        QVERIFY(!failure.contains(u'\n') && !failure.contains(u'\r'));
    }
}

void TestDocsFormat::recentFilesOrderAndLimit() {
    RecentFiles files;
    for (const char* path : {"/a", "/b", "/c"})
        files.add(path);
    files.add("/a"); // listed already: order unchanged
    // The newest comes first. Adding "/a" again does not move it to the front.
    QCOMPARE(files.items(), (QStringList{"/c", "/b", "/a"}));
    files.add("/A"); // case matters
    files.add("/d");
    // The list holds five: "/d", "/A", "/c", "/b", "/a" were there, so "/a" goes.
    files.add("/e"); // the sixth drops the oldest
    QCOMPARE(files.items(), (QStringList{"/e", "/d", "/A", "/c", "/b"}));
    files.remove("/d");
    QCOMPARE(files.items(), (QStringList{"/e", "/A", "/c", "/b"}));
}

void TestDocsFormat::recentFilesIni() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("SorvaneMRU.INI");
    RecentFiles files;
    files.load(ini); // missing file: empty list
    QVERIFY(files.items().isEmpty());

    // The entries are out of order and have a gap after F1: loading sorts them by number and
    // closes the gap.
    writeAll(ini, "[MRU Items]\r\nF1=/second.lsp\r\nF0=/first.lsp\r\nF4=/gone.lsp\r\n"
                  "[Other]\r\nkey=value\r\n");
    files.load(ini);
    QCOMPARE(files.items(), (QStringList{"/first.lsp", "/second.lsp", "/gone.lsp"}));

    RecentFiles shorter;
    shorter.add("/a b/only.lsp");
    // A ";" and a "=" in a path are written as they are, and must not cut it short when read back.
    shorter.add("/x;y=z.lsp");
    shorter.save(ini); // the section is erased and written anew, the rest kept
    // The other section keeps its CR LF byte for byte, while the new one goes to the end of the
    // file with LF. F1 and F4 of the longer list must be gone or replaced.
    QCOMPARE(readAll(ini), QByteArray("[Other]\r\nkey=value\r\n"
                                      "[MRU Items]\nF0=/x;y=z.lsp\nF1=/a b/only.lsp\n"));
    RecentFiles read;
    read.load(ini);
    QCOMPARE(read.items(), shorter.items());

    // A first run: the config folder does not exist yet.
    const QString fresh = dir.filePath("config/SorvaneMRU.INI");
    // save has to create the missing folder itself.
    shorter.save(fresh);
    QCOMPARE(readAll(fresh), QByteArray("[MRU Items]\nF0=/x;y=z.lsp\nF1=/a b/only.lsp\n"));
}

QTEST_APPLESS_MAIN(TestDocsFormat)
#include "tst_docs_format.moc"
