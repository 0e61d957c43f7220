// What a run takes from its command line and from the run before it.
#include "AppError.h"
#include "CommandLine.h"
#include "SessionSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sorvide::shell;

namespace {

// Returns void because the checks leave the function by a plain return when they fail. The file is
// closed on return, so the caller can read it back at once.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void sessionRoundTrip();
    void sessionKeepsTheNewestCommands();
    void damagedOrForeignSessionIsIgnored_data();
    void damagedOrForeignSessionIsIgnored();
    void sessionWriteFailureIsReported();
};

void TestStartup::commandLine_data() {
    // One row is a whole command line, program name first. The action travels as an int, which
    // needs no registration as a Qt meta type, and textStart is only a beginning; an empty one
    // means that no text is expected at all.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("textStart");

    using A = CommandLine::Action;
    const QString usage = QStringLiteral("Usage: sorvide [options] [FILE...]");
    QTest::newRow("nothing") << QStringList{"sorvide"} << int(A::Run) << QStringList() << "";
    // The first argument is the program, with or without a path, and does not count as a file.
    QTest::newRow("two files") << QStringList{"/usr/bin/sorvide", "a.lsp", "songs/b.lsp"}
                               << int(A::Run) << QStringList{"a.lsp", "songs/b.lsp"} << "";
    // After "--" nothing is an option, so a name that begins with a dash can still be opened.
    QTest::newRow("a file after --")
        << QStringList{"sorvide", "--", "-odd.lsp"} << int(A::Run) << QStringList{"-odd.lsp"} << "";
    // "-style" takes the next argument as its value and "-reverse" takes none, so only "x" is left
    // as a file.
    QTest::newRow("Qt's own options") << QStringList{"sorvide", "-style", "Fusion", "-reverse", "x"}
                                      << int(A::Run) << QStringList{"x"} << "";
    // Asking for help wins over the files: "a.lsp" is dropped.
    QTest::newRow("--help") << QStringList{"sorvide", "--help", "a.lsp"} << int(A::ShowHelp)
                            << QStringList() << usage;
    QTest::newRow("-h") << QStringList{"sorvide", "-h"} << int(A::ShowHelp) << QStringList()
                        << usage;
    QTest::newRow("--version") << QStringList{"sorvide", "--version"} << int(A::ShowVersion)
                               << QStringList() << "SorvIDE 3.3\n";
    // The complaint comes first and the usage follows it. The file named after the bad option is
    // not opened.
    QTest::newRow("unknown") << QStringList{"sorvide", "--frobnicate", "a.lsp"} << int(A::Refuse)
                             << QStringList() << "sorvide: Unknown option 'frobnicate'.\n" + usage;
    QTest::newRow("value missing") << QStringList{"sorvide", "-style"} << int(A::Refuse)
                                   << QStringList() << "sorvide: Missing value after '-style'.";
}

void TestStartup::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    QFETCH(QString, textStart);

    const CommandLine line = parseCommandLine(arguments, QStringLiteral("3.3"));
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.files, files);
    // Every text starts with the empty string, so rows that expect no text need a check of their
    // own.
    if (textStart.isEmpty())
        QVERIFY2(line.text.isEmpty(), qPrintable(line.text));
    else
        QVERIFY2(line.text.startsWith(textStart), qPrintable(line.text));
    // Only a refused command line ends with 2; help and version count as success.
    QCOMPARE(line.exitStatus(), line.action == CommandLine::Action::Refuse ? 2 : 0);
    if (line.action == CommandLine::Action::ShowHelp)
        QVERIFY(line.text.contains(QStringLiteral("--version")));
}

void TestStartup::sessionRoundTrip() {
    QTemporaryDir dir;
    SessionSettings session;
    // The length is given because these are raw bytes, one of them not valid UTF-8: 3 bytes and
    // the 9 of " geometry" make 12. They have to survive being kept in a text format.
    session.geometry = QByteArray("\x01\x02\xff geometry", 12);
    session.windowState = QByteArray(300, '\0');
    session.outputArea = QStringLiteral("bottom");
    session.outputSize = 237;
    // The entries cover a line break inside a command, a letter outside ASCII and an empty
    // command, all of which must come back unchanged.
    session.history = {QStringLiteral("(+ 1 2)\r\n"), QStringLiteral("(list 1\r\n\"ü\")\r\n"),
                       QString()};
    // The folder is made on the first run.
    const QString path = dir.filePath(QStringLiteral("config/SorvIDE/session.json"));
    // Neither "config" nor "SorvIDE" exists yet, so write() has to make both.
    session.write(path);

    const SessionSettings read = SessionSettings::read(path);
    QCOMPARE(read.geometry, session.geometry);
    QCOMPARE(read.windowState, session.windowState);
    QCOMPARE(read.outputArea, session.outputArea);
    QCOMPARE(read.outputSize, session.outputSize);
    QCOMPARE(read.history, session.history);

    // Nothing there: nothing remembered.
    const SessionSettings none = SessionSettings::read(dir.filePath(QStringLiteral("missing")));
    QVERIFY(none.geometry.isEmpty() && none.outputArea.isEmpty() && none.history.isEmpty());
}

void TestStartup::sessionKeepsTheNewestCommands() {
    QTemporaryDir dir;
    SessionSettings session;
    for (int i = 0; i < 620; ++i)
        session.history.append(QStringLiteral("(c %1)\r\n").arg(i));
    const QString path = dir.filePath(QStringLiteral("session.json"));
    session.write(path);
    const QStringList kept = SessionSettings::read(path).history;
    QCOMPARE(kept.size(), SessionSettings::kHistoryLimit);
    // Of the commands 0 to 619 the oldest 120 are dropped, which leaves 120 to 619, 500 entries,
    // in their old order.
    QCOMPARE(kept.first(), QStringLiteral("(c 120)\r\n"));
    QCOMPARE(kept.last(), QStringLiteral("(c 619)\r\n"));
}

void TestStartup::damagedOrForeignSessionIsIgnored_data() {
    QTest::addColumn<QByteArray>("content");
    // In this raw string the \r\n are JSON escapes, backslash and letter, not control characters.
    // The patterns replaced below therefore need doubled backslashes.
    const QByteArray good = R"({"format": "SorvIDE session", "version": 1, "geometry": "AQI=",
        "output": {"area": "top", "size": 100}, "history": ["(a)\r\n"]})";
    QTest::newRow("cut short") << good.left(good.size() / 2);
    // The length must be given, since the first byte is zero and the array would otherwise come
    // out empty.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage \x01", 14);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("an INI file") << QByteArray("[General]\ngeometry=@ByteArray(abc)\n");
    QTest::newRow("a JSON list") << QByteArray("[1, 2, 3]");
    QTest::newRow("another program's") << QByteArray(R"({"format": "Other", "version": 1})");
    // replace() changes the array in place, so each row works on a copy and spoils one thing only.
    QTest::newRow("a later version")
        << QByteArray(good).replace("\"version\": 1", "\"version\": 2");
    QTest::newRow("geometry not base64") << QByteArray(good).replace("AQI=", "*not*");
    QTest::newRow("unknown area") << QByteArray(good).replace("\"top\"", "\"sideways\"");
    QTest::newRow("negative size") << QByteArray(good).replace("100", "-5");
    // Still a proper list, but its entries are not strings.
    QTest::newRow("history of numbers") << QByteArray(good).replace("\"(a)\\r\\n\"", "1, 2");
    QTest::newRow("history not a list") << QByteArray(good).replace("[\"(a)\\r\\n\"]", "\"x\"");
}

void TestStartup::damagedOrForeignSessionIsIgnored() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.json"));
    writeAll(path, content);
    // One bad value discards everything: in the "unknown area" row only the area is wrong, yet
    // geometry and history must come back empty too.
    const SessionSettings read = SessionSettings::read(path);
    QVERIFY(read.geometry.isEmpty());
    QVERIFY(read.windowState.isEmpty());
    QVERIFY(read.outputArea.isEmpty());
    QCOMPARE(read.outputSize, 0);
    QVERIFY(read.history.isEmpty());
}

// A config folder that cannot be written: the system's reason, and the old
// file untouched.
void TestStartup::sessionWriteFailureIsReported() {
    QTemporaryDir dir;
    // An ordinary file stands where the folder should go. Unlike missing permissions, this stops
    // even root.
    const QString blocker = dir.filePath(QStringLiteral("SorvIDE"));
    writeAll(blocker, "a file where the folder should be");
    SessionSettings session;
    session.history = {QStringLiteral("(a)\r\n")};
    // The error must reach the caller as an AppError and not be swallowed inside write().
    QVERIFY_THROWS_EXCEPTION(AppError, session.write(blocker + QStringLiteral("/session.json")));
    // Read again, because write() must not have removed or overwritten the file to make room for
    // its folder.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a file where the folder should be"));
}

// No application object is created, so parsing the command line and keeping the session have to
// work without one.
QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
