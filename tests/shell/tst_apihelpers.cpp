/*
 * Checks small shell helpers that work on plain values: splitting and joining lines, wording error
 * messages, and placing a new window inside an area. Most checks are tables whose rows feed the
 * slot of the same name. No window is opened, so the tests run without an application object.
 */
#include "AppError.h"
#include "StringList.h"
#include "WindowPlacement.h"

#include <QTest>

using namespace sorvide::shell;

class TestApiHelpers : public QObject {
    Q_OBJECT
private slots:
    void placeNewWindow_data();
    void placeNewWindow();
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
    // Only CR followed by LF is one break. In the other order each character ends a line, which
    // leaves a blank one between.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("blank lines kept") << "\r\n\r\n" << QStringList{"", ""};
    // The NUL is appended as a QChar because a string literal would end there. What follows it is
    // dropped.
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
    // A list with one blank line gives a line break, while an empty list gives no text, so split()
    // can tell the two apart.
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
    // The last character's code decides: "!" is 33, below the full stop's 46, so nothing is added.
    QTest::newRow("exclamation below the stop") << "Oops!"
                                                << "Oops!";
    // "/" is 47, just above 46, so it gets a full stop as letters do.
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
    // Code 0 stands for no system error, so a fixed sentence takes the place of the system's text.
    QCOMPARE(systemError(0).message(),
             QString("System Error.  Code: 0.\r\nA call to an OS function failed"));
}

// A new window stays where the area put it when it fits; otherwise it goes
// a step from the window before it, and is kept inside, shrunk if it must.
void TestApiHelpers::placeNewWindow_data() {
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<QRect>("previous");
    QTest::addColumn<QRect>("placedAt");
    const QRect document(0, 0, 696, 480);
    QTest::newRow("fits") << QRect(10, 20, 300, 200) << document << QRect(10, 20, 300, 200);
    // 480 + 353 is more than the area's height of 660, so the window goes 24 right of and below
    // the previous one's corner.
    QTest::newRow("below the area")
        << QRect(0, 480, 548, 353) << document << QRect(24, 24, 548, 353);
    QTest::newRow("no window before")
        << QRect(700, 0, 548, 353) << QRect() << QRect(0, 0, 548, 353);
    // The step leads to 324, 324, where the window would cross both edges. It is moved back to 848
    // - 548 = 300 and 660 - 353 = 307.
    QTest::newRow("step past the edge")
        << QRect(0, 480, 548, 353) << QRect(300, 300, 548, 353) << QRect(300, 307, 548, 353);
    // Both sides exceed the area, so the size is cut to 848 by 660.
    QTest::newRow("larger than the area")
        << QRect(0, 0, 1280, 900) << QRect() << QRect(0, 0, 848, 660);
}

void TestApiHelpers::placeNewWindow() {
    QFETCH(QRect, placed);
    QFETCH(QRect, previous);
    QFETCH(QRect, placedAt);
    const QRect area(0, 0, 848, 660);
    QCOMPARE(sorvide::shell::placeNewWindow(placed, previous, area, 24), placedAt);
    // Guards the table itself: each expected place must lie inside the area.
    QVERIFY(area.contains(placedAt));
}

QTEST_APPLESS_MAIN(TestApiHelpers)
#include "tst_apihelpers.moc"
