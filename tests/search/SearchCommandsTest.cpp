/*
 * Drives the search commands through a fake main window and real dialogs, then reads the result
 * back from QScintilla. Qt Test runs init before each test to build a window, the commands and one
 * active document, and cleanup after it to destroy them. The commands get a callback that asks the
 * MDI area for its active editor on each call, so making another child window active redirects the
 * same open dialog. Tests put the caret somewhere, trigger an action or press a dialog button,
 * then compare caret, anchor and text. Positions are UTF-8 byte offsets, while columns count
 * characters.
 */
#include "SearchCommands.h"

#include "DialogAnswerer.h"
#include "EditorSearch.h"
#include "FakeMain.h"
#include "FindDialog.h"
#include "GoToLineDialog.h"
#include "ReplaceDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <memory>

using namespace sorvide::docs;

namespace {

using Sci = QsciScintillaBase;

long caretOf(QsciScintilla& e) {
    return e.SendScintilla(Sci::SCI_GETCURRENTPOS);
}
long anchor(QsciScintilla& e) {
    return e.SendScintilla(Sci::SCI_GETANCHOR);
}
// SCI_GOTOPOS also drops the selection, so anchor and caret both end at pos and the next search
// starts from a known state.
void setCaret(QsciScintilla& e, long pos) {
    e.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

// The caret column, 1-based, counting the space beyond the line's end.
long column(QsciScintilla& e) {
    // For a caret 6 columns beyond the end of "xyz", this gives 3 characters + 6 of virtual space
    // + 1 = 10. Counting characters rather than subtracting positions keeps a two-byte letter such
    // as "Ä" as one column.
    const long caret = caretOf(e);
    const long line = e.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long start = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return e.SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), caret) +
           e.SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) + 1;
}

} // namespace

// Qt Test treats the private slots as tests, apart from init and cleanup, which it runs around
// each one, and goTo_data, which it pairs with goTo by name. The fixture is thus rebuilt for each
// data row too.
class SearchCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findWalksForwardThenBackwardWithoutWrapping();
    void findMatchCaseAndWholeWord();
    void replaceSubstitutesSuccessiveOccurrencesAfterTheCaret();
    void replaceAllFromTheMiddleIsOneUndoStep();
    void commandsFollowTheActiveWindow();
    void dialogsAreMadeOnceAndKeepTheirTexts();
    void goTo_data();
    void goTo();
    void goToRejectsTextThatIsNoInteger();
    void goToKeepsTheColumnBeyondTheLineEnd();

private:
    QsciScintilla* addDocument(const QString& text);
    void activate(QWidget* child);

    std::unique_ptr<FakeMain> main_;
    // This pointer and editor_ are never deleted by the fixture. init sets both afresh, and they
    // must not be used once cleanup has destroyed main_.
    SearchCommands* commands_ = nullptr;
    QsciScintilla* editor_ = nullptr;
};

// Adds a UTF-8 editor to the MDI area and makes it the active one, so the commands act on the new
// document as soon as this returns. The subwindow must be added before activate is called, because
// activate looks for it in the area's list.
QsciScintilla* SearchCommandsTest::addDocument(const QString& text) {
    auto* editor = new QsciScintilla;
    // Byte offsets in the tests with accented letters rely on this: in UTF-8 mode "Ä" takes two
    // positions.
    editor->setUtf8(true);
    editor->setText(text);
    main_->documentArea()->addSubWindow(editor)->show();
    activate(editor);
    return editor;
}

// Takes the inner widget and finds the QMdiSubWindow that wraps it, as only the wrapper can be
// made active. A widget that is not in the area changes nothing.
void SearchCommandsTest::activate(QWidget* child) {
    for (QMdiSubWindow* sub : main_->documentArea()->subWindowList())
        if (sub->widget() == child)
            main_->documentArea()->setActiveSubWindow(sub);
}

void SearchCommandsTest::init() {
    main_ = std::make_unique<FakeMain>();
    QMdiArea* area = main_->documentArea();
    commands_ = new SearchCommands(
        *main_,
        [area]() -> QsciScintilla* {
            // Looked up at call time, not stored. The result is null when no subwindow is active,
            // and also when the active one holds something other than an editor, such as the plain
            // QWidget in commandsFollowTheActiveWindow.
            QMdiSubWindow* active = area->activeSubWindow();
            return active ? qobject_cast<QsciScintilla*>(active->widget()) : nullptr;
        },
        main_.get());
    main_->show();
    editor_ = addDocument(QStringLiteral("abc x abc\ny ABC"));
}

void SearchCommandsTest::cleanup() {
    // Destroying the window here, not in the next init, keeps two of them from existing at once:
    // init's assignment would build the new one before releasing the old.
    main_.reset();
}

// In "abc x abc\ny ABC" the matches start at 0, 6 and 12. The third is upper case, so the walk
// also shows that the search ignores case by default.
void SearchCommandsTest::findWalksForwardThenBackwardWithoutWrapping() {
    main_->action(QStringLiteral("EditFindItem"))->trigger();
    FindDialog* find = commands_->findDialog();
    QVERIFY(find->isVisible());
    QVERIFY(find->down());
    QTest::keyClicks(find->findTextEdit(), QStringLiteral("abc"));

    // Enter runs Find Next: each occurrence selected, the caret at its end.
    const QList<std::pair<long, long>> forward = {{0, 3}, {6, 9}, {12, 15}};
    for (const auto& [start, end] : forward) {
        QTest::keyClick(find->findTextEdit(), Qt::Key_Return);
        QCOMPARE(anchor(*editor_), start);
        QCOMPARE(caretOf(*editor_), end);
    }

    {
        // The answer is set up before the key press, because a modal box would hold up the test
        // until something closed it. The enclosing block ends this answerer before the one further
        // down is made.
        DialogAnswerer box;
        box.press(QMessageBox::Ok);
        QTest::keyClick(find->findTextEdit(), Qt::Key_Return);
        QCOMPARE(box.texts().size(), 1);
        QCOMPARE(box.boxes().back().title, QStringLiteral("Information"));
        QCOMPARE(box.boxes().back().text, QStringLiteral("Search String 'abc' not found"));
        QCOMPARE(box.boxes().back().icon, QMessageBox::Information);
    }
    QCOMPARE(anchor(*editor_), 12); // no wrap, the selection stays
    QCOMPARE(caretOf(*editor_), 15);

    // Upwards: the nearest occurrence before the caret, the caret at its start.
    find->upRadio()->click();
    const QList<std::pair<long, long>> backward = {{6, 9}, {0, 3}};
    // Starting at 12 puts the last match, 12 to 15, beyond the caret, so the nearest one upwards
    // is 6 to 9. That leaves the caret at 6, from which the next step reaches 0 to 3, and from 0
    // nothing is left.
    setCaret(*editor_, 12);
    for (const auto& [start, end] : backward) {
        find->findNextButton()->click();
        QCOMPARE(caretOf(*editor_), start);
        QCOMPARE(anchor(*editor_), end);
    }
    DialogAnswerer box;
    box.press(QMessageBox::Ok);
    find->findNextButton()->click();
    QCOMPARE(box.texts().size(), 1);

    // Esc closes the dialog.
    QTest::keyClick(find->findTextEdit(), Qt::Key_Escape);
    QVERIFY(!find->isVisible());
}

void SearchCommandsTest::findMatchCaseAndWholeWord() {
    editor_->setText(QStringLiteral("cart car_x ABC (car x) abc"));
    commands_->editFind();
    FindDialog* find = commands_->findDialog();

    find->findTextEdit()->setText(QStringLiteral("abc"));
    find->matchCaseCheck()->setChecked(true);
    setCaret(*editor_, 0);
    find->findNextButton()->click();
    // With case matched, "ABC" at 11 is passed over and the search goes on to "abc" at 23.
    QCOMPARE(anchor(*editor_), 23);

    find->matchCaseCheck()->setChecked(false);
    find->wholeWordCheck()->setChecked(true);
    find->findTextEdit()->setText(QStringLiteral("car"));
    setCaret(*editor_, 0);
    find->findNextButton()->click();
    // "cart" at 0 fails because a letter follows, and "car_x" at 5 because the underscore counts
    // as part of a word. The "car" at 16 stands between a bracket and a space, so it matches.
    QCOMPARE(anchor(*editor_), 16);
    QCOMPARE(caretOf(*editor_), 19);
}

void SearchCommandsTest::replaceSubstitutesSuccessiveOccurrencesAfterTheCaret() {
    editor_->setText(QStringLiteral("car car car car"));
    main_->action(QStringLiteral("EditReplaceItem"))->trigger();
    ReplaceDialog* replace = commands_->replaceDialog();
    QVERIFY(replace->isVisible());
    replace->findTextEdit()->setText(QStringLiteral("car"));
    replace->replaceTextEdit()->setText(QStringLiteral("bus"));
    setCaret(*editor_, 0);

    QTest::keyClick(replace->findTextEdit(), Qt::Key_Return); // Find Next
    QCOMPARE(anchor(*editor_), 0);
    QCOMPARE(caretOf(*editor_), 3);
    QCOMPARE(editor_->text(), QStringLiteral("car car car car"));

    // Replace takes the next occurrence after the caret, not the selected one.
    replace->replaceButton()->click();
    // Find Next left the caret at 3, so the search from there meets the "car" at 4. After the
    // change the caret sits at 7 with nothing selected, which makes the one at 8 the next to go.
    QCOMPARE(editor_->text(), QStringLiteral("car bus car car"));
    QCOMPARE(caretOf(*editor_), 7);
    QCOMPARE(anchor(*editor_), 7);
    replace->replaceButton()->click();
    QCOMPARE(editor_->text(), QStringLiteral("car bus bus car"));
    QCOMPARE(caretOf(*editor_), 11);
}

void SearchCommandsTest::replaceAllFromTheMiddleIsOneUndoStep() {
    const QString before = QStringLiteral("Ä car\ncar CAR\ncart car");
    editor_->setText(before);
    // Clears the undo history so that the replacement is the only thing left to undo. The later
    // check that no undo remains depends on it.
    editor_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    commands_->editReplaceItemClick();
    ReplaceDialog* replace = commands_->replaceDialog();
    replace->findTextEdit()->setText(QStringLiteral("car"));
    replace->replaceTextEdit()->setText(QStringLiteral("véhicule"));
    setCaret(*editor_, 4); // inside the first "car", after "Ä c"

    replace->replaceAllButton()->click();
    // The first "car" starts at byte 3, before the caret at 4, and stays. The other four change,
    // "CAR" and the start of "cart" included, since neither case nor whole word is asked for. The
    // caret ends after the last replacement, which is also the end of the text.
    QCOMPARE(editor_->text(), QStringLiteral("Ä car\nvéhicule véhicule\nvéhiculet véhicule"));
    QCOMPARE(caretOf(*editor_), long(editor_->text().toUtf8().size()));

    editor_->undo();
    QCOMPARE(editor_->text(), before);
    // One undo both restored the text and emptied the history, so the four replacements formed a
    // single step.
    QVERIFY(!editor_->isUndoAvailable());

    // Nothing after the caret: the box, and the text as it was.
    setCaret(*editor_, long(before.toUtf8().size()));
    DialogAnswerer box;
    box.press(QMessageBox::Ok);
    replace->replaceAllButton()->click();
    QCOMPARE(box.texts(), QStringList{QStringLiteral("Search String 'car' not found")});
    QCOMPARE(editor_->text(), before);
}

void SearchCommandsTest::commandsFollowTheActiveWindow() {
    commands_->editFind();
    FindDialog* find = commands_->findDialog();
    find->findTextEdit()->setText(QStringLiteral("abc"));
    setCaret(*editor_, 0);

    // A second document made active while the dialog stays open gets the find.
    QsciScintilla* other = addDocument(QStringLiteral("xx abc"));
    setCaret(*other, 0);
    find->findNextButton()->click();
    QCOMPARE(anchor(*other), 3);
    QCOMPARE(caretOf(*editor_), 0);

    // A plot window active: Find Next, Replace and Go To do nothing, no box.
    auto* plot = new QWidget;
    main_->documentArea()->addSubWindow(plot)->show();
    activate(plot);
    DialogAnswerer box; // no box expected
    find->findNextButton()->click();
    commands_->editReplaceItemClick();
    commands_->editGoToItemClick();
    commands_->goToLine(2);
    // Runs the event loop briefly, so that a box or dialog opened from a queued event would appear
    // before the checks.
    QTest::qWait(30);
    QCOMPARE(box.texts().size(), 0);
    // Neither dialog has been opened in this test, yet both accessors are dereferenced, so they
    // have to return a dialog even then.
    QVERIFY(!commands_->replaceDialog()->isVisible());
    QVERIFY(!commands_->goToLineDialog()->isVisible());
    QCOMPARE(caretOf(*other), 6);
    QCOMPARE(caretOf(*editor_), 0);

    // The find dialog was still open from earlier. Hiding it first means that the check below
    // tells whether editFind shows it again while the plot is active.
    find->hide();
    commands_->editFind();
    QVERIFY(!find->isVisible());
}

void SearchCommandsTest::dialogsAreMadeOnceAndKeepTheirTexts() {
    commands_->editReplaceItemClick();
    ReplaceDialog* replace = commands_->replaceDialog();
    replace->findTextEdit()->setText(QStringLiteral("one"));
    replace->replaceTextEdit()->setText(QStringLiteral("two"));
    replace->wholeWordCheck()->setChecked(true);
    replace->cancelButton()->click();
    QVERIFY(!replace->isVisible());

    main_->action(QStringLiteral("EditReplaceItem"))->trigger();
    QCOMPARE(commands_->replaceDialog(), replace);
    QVERIFY(replace->isVisible());
    QCOMPARE(replace->findText(), QStringLiteral("one"));
    QCOMPARE(replace->replaceText(), QStringLiteral("two"));
    QVERIFY(replace->wholeWord());
    // Looks through all descendants of the main window, so a second dialog made by reopening would
    // be counted even if the accessor still returned the first.
    QCOMPARE(main_->findChildren<ReplaceDialog*>().size(), 1);
}

void SearchCommandsTest::goTo_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("line");

    QTest::newRow("decimal") << "3" << 3;
    QTest::newRow("blanks and sign") << "  +2" << 2;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-4" << 1;
    QTest::newRow("beyond the end") << "999" << 20;
    QTest::newRow("dollar hex") << "$10" << 16;
    QTest::newRow("0x hex") << "0x10" << 16;
}

void SearchCommandsTest::goTo() {
    QFETCH(QString, typed);
    QFETCH(int, line);

    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor_->setText(lines.join(QLatin1Char('\n')));
    editor_->setCursorPosition(4, 2);

    main_->action(QStringLiteral("EditGoToItem"))->trigger();
    GoToLineDialog* box = commands_->goToLineDialog();
    QVERIFY(box->isVisible());
    QCOMPARE(box->lineNumberBox()->currentText(), QStringLiteral("5"));

    // The box already holds "5". Selecting it lets the typed text replace it instead of being
    // added to it.
    box->lineNumberBox()->lineEdit()->selectAll();
    QTest::keyClicks(box->lineNumberBox(), typed);
    QTest::keyClick(box->lineNumberBox(), Qt::Key_Return); // runs OK
    QVERIFY(!box->isVisible());
    QCOMPARE(EditorSearch::caretLine(*editor_), line);
    QCOMPARE(column(*editor_), 3);
}

void SearchCommandsTest::goToRejectsTextThatIsNoInteger() {
    editor_->setText(QStringLiteral("a\nb\nc"));
    commands_->editGoToItemClick();
    GoToLineDialog* goTo = commands_->goToLineDialog();
    QCOMPARE(goTo->lineNumberBox()->currentText(), QStringLiteral("1"));
    goTo->lineNumberBox()->setEditText(QStringLiteral("12a"));

    DialogAnswerer box;
    box.press(QMessageBox::Ok);
    goTo->okButton()->click();
    QCOMPARE(box.texts().size(), 1);
    QCOMPARE(box.boxes().back().text, QStringLiteral("'12a' is not a valid integer value."));
    QVERIFY(goTo->isVisible());
    QCOMPARE(goTo->lineNumberBox()->currentText(), QStringLiteral("12a"));
    QCOMPARE(EditorSearch::caretLine(*editor_), 1);

    QTest::keyClick(goTo->lineNumberBox(), Qt::Key_Escape);
    QVERIFY(!goTo->isVisible());
    QCOMPARE(EditorSearch::caretLine(*editor_), 1);
}

void SearchCommandsTest::goToKeepsTheColumnBeyondTheLineEnd() {
    editor_->setText(QStringLiteral("0123456789abc\nxyz\nÄÖÜäöüßéèêà"));
    editor_->setCursorPosition(0, 9); // column 10
    commands_->goToLine(2);
    QCOMPARE(EditorSearch::caretLine(*editor_), 2);
    // "xyz" has only 3 characters, so the other 6 columns before the caret are virtual space.
    QCOMPARE(column(*editor_), 10);

    // Back on a long line the column is a character column, not a byte one.
    commands_->goToLine(3);
    QCOMPARE(column(*editor_), 10);
    const long lineStart = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL);
    // Nine characters precede column 10, and each takes two bytes here, so the caret must be 18
    // bytes into the line. Nine bytes would fall inside the fifth letter.
    QCOMPARE(caretOf(*editor_) - lineStart, long(QStringLiteral("ÄÖÜäöüßéè").toUtf8().size()));
}

// Supplies a main function that creates the QApplication the widgets need. The .moc include after
// it is required because a class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(SearchCommandsTest)
#include "SearchCommandsTest.moc"
