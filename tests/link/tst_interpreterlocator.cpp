// Where the IDE looks for its interpreter, and the box that names every place.
#include "AppError.h"
#include "InterpreterLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sorvide::link;

namespace {

// Creates the folders on the way, because QFile does not make them. A failing QVERIFY returns from
// this helper only: the test is marked as failed, but its caller goes on.
void makeProgram(const QString& path, bool executable = true) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    // Set in both cases, so the outcome does not hang on the umask; the execute bit is all that
    // differs.
    file.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
}

} // namespace

// The search takes the start folder, the program's folder and the variable's value as plain
// values, so the tests need neither an installation nor a change of the working folder.
class InterpreterLocatorTest : public QObject {
    Q_OBJECT
private slots:
    void placesComeInOrderWithoutRepeats();
    void theFirstExecutablePlaceWins_data();
    void theFirstExecutablePlaceWins();
    void theVariableNamesAProgramOnPath();
    void theFailureNamesEveryPlaceTried();
};

void InterpreterLocatorTest::placesComeInOrderWithoutRepeats() {
    InterpreterSearch search{QStringLiteral("/work"), QStringLiteral("/opt/s/bin"),
                             QStringLiteral("/x/my-sorvane")};
    // The program's folder yields two places: /opt/s/bin gives its own sorvane and, from the
    // folder above, libexec/sorvide/sorvane. The variable's place comes last.
    QCOMPARE(search.places(), (QStringList{"/work/sorvane", "/opt/s/bin/sorvane",
                                           "/opt/s/libexec/sorvide/sorvane", "/x/my-sorvane"}));
    // Started from its own folder, without the variable: that folder once.
    InterpreterSearch same{QStringLiteral("/opt/s/bin"), QStringLiteral("/opt/s/bin"), {}};
    // Both folders lead to /opt/s/bin/sorvane, which is listed once, at its first position. The
    // unset variable adds no place.
    QCOMPARE(same.places(), (QStringList{"/opt/s/bin/sorvane", "/opt/s/libexec/sorvide/sorvane"}));
}

// In the first four rows the winner of one row is absent from the next, so the following place in
// the order has to win.
void InterpreterLocatorTest::theFirstExecutablePlaceWins_data() {
    QTest::addColumn<QStringList>("present"); // relative to the temporary root
    QTest::addColumn<QStringList>("notRunnable");
    QTest::addColumn<QString>("found");
    QTest::newRow("start folder first")
        << QStringList{"start/sorvane", "bin/sorvane", "libexec/sorvide/sorvane", "env/prog"}
        << QStringList{} << "start/sorvane";
    QTest::newRow("then the program's folder")
        << QStringList{"bin/sorvane", "libexec/sorvide/sorvane"} << QStringList{} << "bin/sorvane";
    QTest::newRow("then the installed layout") << QStringList{"libexec/sorvide/sorvane", "env/prog"}
                                               << QStringList{} << "libexec/sorvide/sorvane";
    QTest::newRow("then the variable") << QStringList{"env/prog"} << QStringList{} << "env/prog";
    // start/sorvane exists here but has no execute bit, so the search must go on to env/prog
    // instead of stopping at the first file it meets.
    QTest::newRow("a file that cannot run is passed over")
        << QStringList{"env/prog"} << QStringList{"start/sorvane"} << "env/prog";
}

void InterpreterLocatorTest::theFirstExecutablePlaceWins() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, notRunnable);
    QFETCH(QString, found);
    QTemporaryDir root;
    for (const QString& file : present)
        makeProgram(root.filePath(file));
    for (const QString& file : notRunnable)
        makeProgram(root.filePath(file), false);
    // Makes sure that the start folder exists in every row, and puts a folder there whose name
    // merely begins like the program's, which must not be taken for it.
    QDir().mkpath(root.filePath(QStringLiteral("start/sorvane.d")));
    InterpreterSearch search{root.filePath(QStringLiteral("start")),
                             root.filePath(QStringLiteral("bin")),
                             root.filePath(QStringLiteral("env/prog"))};
    QCOMPARE(search.find(), root.filePath(found));
}

void InterpreterLocatorTest::theVariableNamesAProgramOnPath() {
    QTemporaryDir root;
    makeProgram(root.filePath(QStringLiteral("path/my-lisp")));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(root.filePath(QStringLiteral("path"))));
    // The value has no slash, so it is a name to look up on PATH rather than a path. The start
    // folder was never created and cannot supply a program.
    InterpreterSearch search{root.filePath(QStringLiteral("start")), {}, QStringLiteral("my-lisp")};
    const QString found = search.find();
    // PATH belongs to the whole process, so it is put back before the comparison: a failing
    // QCOMPARE returns at once and would leave the changed value to the next test.
    qputenv("PATH", oldPath);
    QCOMPARE(found, root.filePath(QStringLiteral("path/my-lisp")));
}

void InterpreterLocatorTest::theFailureNamesEveryPlaceTried() {
    QTemporaryDir root;
    const QString start = root.filePath(QStringLiteral("start"));
    const QString bin = root.filePath(QStringLiteral("bin"));
    // Neither folder was created, so find() must fail both times, once with the variable unset and
    // once with a value that leads nowhere.
    for (const QString& variable : {QString(), QStringLiteral("/nowhere/sorvane")}) {
        InterpreterSearch search{start, bin, variable};
        // Stays empty if find() does not throw, and then the check of the beginning fails, so a
        // missing exception is noticed too.
        QString message;
        try {
            search.find();
        } catch (const sorvide::shell::InOutError& error) {
            message = error.message();
        }
        QVERIFY(message.startsWith(QStringLiteral("Could not find file ")));
        for (const QString& place : search.places())
            QVERIFY2(message.contains(place), qPrintable(message));
        // The variable is named only when it is unset. When it is set, its value is already among
        // the places listed.
        QCOMPARE(message.contains(QStringLiteral("SORVIDE_INTERPRETER")), variable.isEmpty());
    }
}

// These tests work with files and the environment only, so they run without an application object.
QTEST_APPLESS_MAIN(InterpreterLocatorTest)
#include "tst_interpreterlocator.moc"
