#include "AppError.h"
#include "StringList.h"

#include <QTest>

using namespace sorvide::shell;

class TestApiHelpers : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void joinEndsEveryLine();
    void errorBoxFullStop_data();
    void errorBoxFullStop();
    void systemErrorText();
};

void TestApiHelpers::split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one line") << "(up)" << QStringList{"(up)"};
    QTest::newRow("final break adds no line") << "a\r\n" << QStringList{"a"};
    QTest::newRow("CR, LF and CR LF") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("blank lines kept") << "\r\n\r\n" << QStringList{"", ""};
    QTest::newRow("NUL ends the text") << QString("a\rb") + QChar(0) + "c" << QStringList{"a", "b"};
    QTest::newRow("CR NUL of Break") << QString("\r") + QChar(0) << QStringList{""};
}

void TestApiHelpers::split() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(StringList::split(text), lines);
}

void TestApiHelpers::joinEndsEveryLine() {
    QCOMPARE(StringList::join({"(a", "b)"}), QString("(a\r\nb)\r\n"));
    QCOMPARE(StringList::join({""}), QString("\r\n"));
    QCOMPARE(StringList::join({}), QString());
}

void TestApiHelpers::errorBoxFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Could not find file /x/sorvane"
                            << "Could not find file /x/sorvane.";
    QTest::newRow("full stop kept") << "Done."
                                    << "Done.";
    QTest::newRow("exclamation below the stop") << "Oops!"
                                                << "Oops!";
    QTest::newRow("slash above the stop") << "/tmp/"
                                          << "/tmp/.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestApiHelpers::errorBoxFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

void TestApiHelpers::systemErrorText() {
    QString text = systemError(EPIPE).message();
    QVERIFY(text.startsWith(QString("System Error.  Code: %1.\r\n").arg(EPIPE)));
    QVERIFY(text.size() > 25);
    QCOMPARE(systemError(0).message(),
             QString("System Error.  Code: 0.\r\nA call to an OS function failed"));
}

QTEST_APPLESS_MAIN(TestApiHelpers)
#include "tst_apihelpers.moc"
