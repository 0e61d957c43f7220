/*
 * Throws different kinds of exception inside runGuarded() and checks what the user gets to see.
 * DialogAnswerer answers the boxes and records them, so a test can compare their texts after the
 * guard returns.
 */
#include "AppError.h"
#include "DialogAnswerer.h"
#include "ErrorBox.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

using namespace sorvide::shell;

// The guard every command handler runs behind: whatever the handler throws
// ends in the error box, and nothing leaves the guard.
class TestGuardedRun : public QObject {
    Q_OBJECT
private slots:
    // Error boxes carry this name in their title, which the expected texts begin with.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("SorvIDE")); }
    void everyExceptionIsShown_data();
    void everyExceptionIsShown();
    void silentAbortShowsNothing();
};

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

void TestGuardedRun::everyExceptionIsShown_data() {
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("shown");
    QTest::newRow("application error")
        << Thrower([] { throw AppError(QStringLiteral("Cannot load")); }) << "Cannot load.";
    QTest::newRow("standard exception")
        << Thrower([] { throw std::runtime_error("disk full"); }) << "disk full.";
    QTest::newRow("out of memory") << Thrower([] { throw std::bad_alloc(); }) << "std::bad_alloc.";
    // An int has no message to show, so a fixed text appears.
    QTest::newRow("anything else") << Thrower([] { throw 42; }) << "Unknown error.";
}

void TestGuardedRun::everyExceptionIsShown() {
    QFETCH(Thrower, thrower);
    QFETCH(QString, shown);
    DialogAnswerer user;
    // The answer is set up first, since the box opens and closes within the runGuarded() call.
    user.press(QMessageBox::Ok);
    bool after = false;
    runGuarded(nullptr, [&] {
        thrower();
        after = true;
    });
    QVERIFY(!after);
    // Comparing the whole list also proves that just one box appeared.
    QCOMPARE(user.titledTexts(), QStringList{"SorvIDE: " + shown});
    QCOMPARE(user.boxes().front().icon, QMessageBox::Critical);
}

void TestGuardedRun::silentAbortShowsNothing() {
    DialogAnswerer user; // any box fails the test
    runGuarded(nullptr, [] { throw SilentAbort(); });
    QVERIFY(user.boxes().empty());
}

// Message boxes are widgets and need the QApplication this macro creates.
QTEST_MAIN(TestGuardedRun)
#include "tst_guardedrun.moc"
