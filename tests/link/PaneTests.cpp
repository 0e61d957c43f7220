/*
 * Drives a command pane with key presses and releases, then checks the interpreter's input, the
 * echo in the output and the pane's own text and history. Plain Enter sends at its release,
 * provided that its press reached the pane too; Enter with Alt breaks the line instead. Where that
 * order matters, the tests press and release separately. After a send they wait for the prompt
 * before the next one, so that each echo starts on a prompt line.
 */
#include "PaneTests.h"

#include "CommandChannel.h"
#include "CommandPane.h"
#include "InterpreterSession.h"
#include "LinkFixture.h"

#include <QTest>

using namespace sorvide::link;

namespace {

// Adds a command pane to the link fixture. The base class is constructed before the members, so
// the channel and main that the pane takes exist by then.
struct PaneFixture : LinkFixture {
    explicit PaneFixture(Interpreter interpreter = Interpreter::StandIn)
        : LinkFixture(interpreter), pane(new CommandPane(*channel, *main, main.get())) {}
    // A click is a press and a release with the same modifiers, so this sends the pane without Alt
    // and breaks the line with it.
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(pane, Qt::Key_Return, modifiers);
    }
    CommandPane* pane;
};

} // namespace

void PaneTests::enterSendsThePane_data() {
    QTest::addColumn<QStringList>("typed"); // lines joined by Alt+Enter
    QTest::addColumn<QStringList>("echo");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("one line") << QStringList{"(+ 1 2)"} << QStringList{"> (+ 1 2)"}
                              << QByteArray("(+ 1 2)\r\n");
    // Trimming touches the echo alone: "  (f)" shows as "> (f)" but is written with both blanks.
    QTest::newRow("leading blanks are echoed trimmed")
        << QStringList{"  (f)"} << QStringList{"> (f)"} << QByteArray("  (f)\r\n");
    QTest::newRow("two lines") << QStringList{"(a", "b)"} << QStringList{"> (a", "b)"}
                               << QByteArray("(a\r\nb)\r\n");
    // Three blanks trimmed leave nothing to show, so the prompt line stays "> ", yet the blanks
    // themselves are written.
    QTest::newRow("blank text has no echo")
        << QStringList{"   "} << QStringList{"> "} << QByteArray("   \r\n");
}

void PaneTests::enterSendsThePane() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, echo);
    QFETCH(QByteArray, written);
    PaneFixture fixture;
    QVERIFY(fixture.waitForPrompt());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (i > 0)
            fixture.enter(Qt::AltModifier);
        QTest::keyClicks(fixture.pane, typed[i]);
    }
    QString text = fixture.pane->text();
    // Pressed and released apart so that the text can be checked in between; the release does the
    // sending.
    QTest::keyPress(fixture.pane, Qt::Key_Return);
    QCOMPARE(fixture.pane->text(), text); // Enter inserts nothing
    QTest::keyRelease(fixture.pane, Qt::Key_Return);

    // Only the first lines are compared, because the prompt that answers may or may not have
    // arrived yet.
    QCOMPARE(fixture.paneLines().mid(0, echo.size()), echo);
    QCOMPARE(fixture.waitForInput(written.size()), written);
    // An entry holds the text as it was written: the lines "(a" and "b)" make the single entry
    // "(a\r\nb)\r\n".
    QCOMPARE(fixture.pane->history().entries(), QStringList{QString::fromUtf8(written)});
    // The index stands one past the newest entry, so that the first Alt+Up reaches that entry.
    QCOMPARE(fixture.pane->history().index(), 1);
    QCOMPARE(fixture.pane->text(), QString());
    // A send must leave the pane like new: undo cannot bring the sent text back.
    QVERIFY(!fixture.pane->isUndoAvailable());
    QVERIFY(!fixture.pane->isModified());
    QVERIFY(fixture.waitForPrompt());
    QCOMPARE(fixture.paneLines().back(), QStringLiteral("> "));
}

void PaneTests::modifiersHeldAtTheReleaseCount() {
    PaneFixture fixture;
    QVERIFY(fixture.waitForPrompt());
    QTest::keyClicks(fixture.pane, QStringLiteral("(x)"));
    // Enter released while Alt is held only breaks the line.
    QTest::keyPress(fixture.pane, Qt::Key_Alt);
    QTest::keyPress(fixture.pane, Qt::Key_Return, Qt::AltModifier);
    QTest::keyRelease(fixture.pane, Qt::Key_Return, Qt::AltModifier);
    QTest::keyRelease(fixture.pane, Qt::Key_Alt);
    QCOMPARE(fixture.pane->text(), QStringLiteral("(x)\n"));
    QVERIFY(fixture.pane->history().entries().isEmpty());
    QTest::keyClick(fixture.pane, Qt::Key_M, Qt::ControlModifier); // breaks the line too
    // Removes the break that Ctrl+M has just made, which leaves the one from Alt+Enter.
    QTest::keyClick(fixture.pane, Qt::Key_Backspace);
    QCOMPARE(fixture.pane->text(), QStringLiteral("(x)\n"));

    // Alt released before Enter: the press broke the line, the release sends.
    QTest::keyClicks(fixture.pane, QStringLiteral("(y)"));
    QTest::keyPress(fixture.pane, Qt::Key_Alt);
    QTest::keyPress(fixture.pane, Qt::Key_Return, Qt::AltModifier);
    QTest::keyRelease(fixture.pane, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(fixture.pane, Qt::Key_Return, Qt::NoModifier);
    // The press put a break behind (y), so the pane held "(x)\n(y)\n". The send adds its own \r\n
    // to that, hence the empty line at the end.
    QByteArray written = "(x)\r\n(y)\r\n\r\n";
    QCOMPARE(fixture.waitForInput(written.size()), written);
    QCOMPARE(fixture.pane->history().count(), 1);
    QCOMPARE(fixture.pane->text(), QString());
}

// The Enter that closes a dialog or a message box is pressed there and
// released over the pane: that release sends nothing, and recalls nothing.
void PaneTests::onlyAReleaseWhosePressReachedThePaneCounts() {
    PaneFixture fixture;
    QVERIFY(fixture.waitForPrompt());
    // A complete Enter comes first, so that the bare release below also shows that a press already
    // used does not count again.
    fixture.enter();
    QVERIFY(fixture.waitForPrompt());
    QTest::keyClicks(fixture.pane, QStringLiteral("(x)"));
    QTest::keyRelease(fixture.pane, Qt::Key_Return);
    QTest::keyRelease(fixture.pane, Qt::Key_Up, Qt::AltModifier);
    // Pressed here, but the focus went away before the release.
    QTest::keyPress(fixture.pane, Qt::Key_Return);
    // Handed to the pane directly, so no real window has to lose the focus. It must cancel the
    // pending press before the release arrives.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(fixture.pane, &away);
    QTest::keyRelease(fixture.pane, Qt::Key_Return);
    QCOMPARE(fixture.pane->text(), QStringLiteral("(x)"));

    // A complete Enter still sends afterwards, so the ignored releases have left nothing blocked.
    fixture.enter();
    QByteArray written = "\r\n(x)\r\n";
    QCOMPARE(fixture.waitForInput(written.size()), written);
    // The one entry is (x): the empty line sent at the start was written but not kept.
    QCOMPARE(fixture.pane->history().count(), 1);
}

void PaneTests::emptyPaneSendsOneEmptyLine() {
    PaneFixture fixture;
    QVERIFY(fixture.waitForPrompt());
    QTest::keyClicks(fixture.pane, QStringLiteral("(a)"));
    fixture.enter();
    QVERIFY(fixture.waitForPrompt());
    fixture.enter(); // the pane holds nothing right after a send
    // The second \r\n is the empty line; nothing of (a) goes out again.
    QByteArray written = "(a)\r\n\r\n";
    QCOMPARE(fixture.waitForInput(written.size()), written);
    QCOMPARE(fixture.pane->history().count(), 1);
    QVERIFY(fixture.waitForPrompt());
}

void PaneTests::historyRecall() {
    PaneFixture fixture;
    QVERIFY(fixture.waitForPrompt());
    auto altKey = [&](Qt::Key key) {
        QTest::keyClick(fixture.pane, key, Qt::AltModifier);
        return fixture.pane->text();
    };
    QCOMPARE(altKey(Qt::Key_Up), QString()); // an empty history changes nothing
    for (const char* command : {"A", "B", "(c\n d)"}) {
        QString text = QString::fromLatin1(command);
        QStringList lines = text.split(u'\n');
        // The third command has a break inside, typed with Alt+Enter, so it still makes one send
        // and one history entry.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                fixture.enter(Qt::AltModifier);
            QTest::keyClicks(fixture.pane, lines[i]);
        }
        fixture.enter();
        QVERIFY(fixture.waitForPrompt());
    }
    QCOMPARE(altKey(Qt::Key_Down), QString()); // nothing newer than the last send
    QStringList walk;
    for (int i = 0; i < 4; ++i)
        walk.append(altKey(Qt::Key_Up));
    for (int i = 0; i < 3; ++i)
        walk.append(altKey(Qt::Key_Down));
    // Four steps up give the third, second and first command, then A again because nothing is
    // older. Three steps down give B, the third command, and the third again because nothing is
    // newer.
    QCOMPARE(walk, (QStringList{"(c\n d)", "B", "A", "A", "B", "(c\n d)", "(c\n d)"}));

    // A recalled command is sent like a typed one.
    fixture.enter();
    QByteArray written = "A\r\nB\r\n(c\r\n d)\r\n(c\r\n d)\r\n";
    QCOMPARE(fixture.waitForInput(written.size()), written);
    // The recalled command is added as a fourth entry although it equals the third.
    QCOMPARE(fixture.pane->history().count(), 4);
}

void PaneTests::withoutAnInterpreterTheTextStays() {
    PaneFixture fixture(LinkFixture::Interpreter::Missing);
    // The box about the missing interpreter must be there first, or it could be mistaken below for
    // one caused by the send.
    QVERIFY(QTest::qWaitFor([&] { return fixture.boxes.texts().size() == 1; }, 5000));
    QTest::keyClicks(fixture.pane, QStringLiteral("(x)"));
    fixture.enter();
    // Nothing signals that something did not happen, so the event loop gets 50 ms in which a late
    // box or echo would show.
    QTest::qWait(50);
    // No interpreter: no box, no echo; the text waits in the pane.
    QCOMPARE(fixture.boxes.texts().size(), 1);
    QCOMPARE(fixture.pane->text(), QStringLiteral("(x)"));
    // A refused send is not remembered either, so the text exists only in the pane.
    QCOMPARE(fixture.pane->history().count(), 0);
    QVERIFY(fixture.paneLines().isEmpty());
}

SORVIDE_LINK_TEST_MAIN(PaneTests)
