/*
 * Drives EditingAids through real key, mouse and menu events on two editors inside a FakeMain
 * window and checks caret, selection, text and menu state. Most tests place the caret with
 * setText, send input, and read the result back through caretPos or selectedText. Typing ")"
 * starts a flash that moves the caret to the matching "(" and later returns it, so those tests
 * check once while parenFlashing() holds and again after QTRY_VERIFY has let the event loop end
 * it. The widgets are built anew by init for each run, and tests rely on editor_ having the focus
 * when they start.
 */
#include "EditingAids.h"
#include "EditorText.h"
#include "FakeMain.h"
#include "HighlighterSymbols.h"
#include "SorvaneLexer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

using namespace sorvide::docs;
using namespace sorvide::highlight;

// Lets TextPos be a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(TextPos)

namespace QTest {
// Makes a failed QCOMPARE print "column,line" instead of nothing useful. QTest frees the result
// with delete[], so it must come from qstrdup.
template <> char* toString(const TextPos& pos) {
    return qstrdup(QByteArray::number(pos.column) + "," + QByteArray::number(pos.line));
}
} // namespace QTest

namespace {

// Text with "@" where the caret goes.
void setText(QsciScintilla& editor, QString text) {
    // The text must contain an "@"; its index serves both to remove the mark and to find the
    // caret.
    qsizetype at = text.indexOf(QLatin1Char('@'));
    text.remove(at, 1);
    editor.setText(text);
    // Scintilla counts positions in bytes, so the text before the caret is measured in UTF-8. With
    // "é@" the caret goes to position 2, not 1.
    QByteArray before = text.left(at).toUtf8();
    editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(before.size()));
}

// Gives a point in the viewport's coordinates that hits the character at a 1-based text position.
QPoint pointAt(QsciScintilla& editor, TextPos pos) {
    long position = positionOf(editor, pos);
    int x = int(editor.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position));
    int y = int(editor.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position));
    int height = int(editor.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
    // Scintilla reports the left edge and the top of the line. Two pixels right and half a line
    // down keep the click inside the character, where rounding cannot move it to a neighbour.
    return QPoint(x + 2, y + height / 2);
}

// Tells whether the caret's line is among those on screen. It compares a document line with
// Scintilla's display lines, so it holds as long as nothing is folded or wrapped.
bool caretVisible(QsciScintilla& editor) {
    int first = int(editor.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    int shown = int(editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    // TextPos counts lines from 1, Scintilla from 0.
    int line = caretPos(editor).line - 1;
    return line >= first && line < first + shown;
}

} // namespace

// QTest calls init and cleanup around each test function and each data row, and pairs a function
// with the one of the same name ending in _data. No state passes from one row to the next through
// the members.
class TestEditingAids : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void symbolTestAgreesWithTheLookup();
    void flash_data();
    void flash();
    void flashTriggers_data();
    void flashTriggers();
    void flashWhenShiftGoesUpFirst();
    void keysDuringFlashComeAfterInOrder();
    void inputThroughTheWindowDuringFlashComesAfterIt();
    void shortcutDuringFlashRunsAfterIt();
    void flashLetsOtherWorkGoOn();
    void doubleClick_data();
    void doubleClick();
    void clickAndFocusClampTheCaret();
    void rightClickKeepsCaretAndOpensPopup();
    void popupEnabling();
    void loadSelectedTextSendsTheSelection();
    void selectParagraphShortcut();
    void popupEditItemsAreTheMainCommands();
    void editMenuRedo();
    void focusedEditor();

private:
    QsciScintilla* newEditor();

    // Top of the ownership tree: deleting it takes the editors and the other widgets along.
    FakeMain* main_ = nullptr;
    EditingAids* aids_ = nullptr;
    // Has the focus when a test begins.
    QsciScintilla* editor_ = nullptr;
    // A second installed editor, there to show that focusedEditor follows the focus.
    QsciScintilla* pane_ = nullptr;
    // A widget that is no editor; giving it the focus creates the "no editor focused" case.
    QLineEdit* other_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Builds an editor with the highlighter attached, since paren matching asks it which parens are
// "Symbol". The lexer is the editor's child and goes with it.
QsciScintilla* TestEditingAids::newEditor() {
    auto* editor = new QsciScintilla;
    auto* lexer = new SorvaneLexer(editor);
    lexer->applyStoredSettings();
    lexer->attachTo(*editor);
    // Lets the user put the caret beyond a line's end. Without this the clamping tests would pass
    // even if nothing clamped, as Scintilla itself would stop at the end.
    editor->SendScintilla(QsciScintilla::SCI_SETVIRTUALSPACEOPTIONS,
                          QsciScintilla::SCVS_USERACCESSIBLE);
    return editor;
}

void TestEditingAids::init() {
    main_ = new FakeMain;
    QAction* redo = main_->action(QStringLiteral("EditRedoItem"));
    redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    redo->setShortcutContext(Qt::ApplicationShortcut);
    // Starts disabled so that editMenuRedo can tell that the shortcut enables the item before
    // running it.
    redo->setEnabled(false);
    main_->menu(QStringLiteral("EditMenu"))->addAction(redo);
    QAction* cut = main_->action(QStringLiteral("EditCutItem"));
    cut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    cut->setShortcutContext(Qt::ApplicationShortcut);
    main_->menu(QStringLiteral("EditMenu"))->addAction(cut);
    // The menu actions, with their shortcuts, are set up before the aids are created on top of
    // them.
    aids_ = new EditingAids(*main_, main_);

    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    pane_ = newEditor();
    editor_ = newEditor();
    other_ = new QLineEdit;
    layout->addWidget(pane_);
    layout->addWidget(editor_);
    layout->addWidget(other_);
    button_ = new QPushButton(QStringLiteral("button"));
    layout->addWidget(button_);
    main_->documentArea()->addSubWindow(box)->showMaximized();
    aids_->install(pane_);
    aids_->install(editor_);
    main_->show();
    // Keyboard focus needs an active window, so wait for that before asking for the focus; a
    // failure here fails the test before its body runs.
    QVERIFY(QTest::qWaitForWindowActive(main_));
    editor_->setFocus();
    QTRY_VERIFY(editor_->hasFocus());
}

// Deleting the window is enough. The other pointers are stale from here until the next init
// assigns them all again.
void TestEditingAids::cleanup() {
    delete main_;
    main_ = nullptr;
}

// The fast path through the stored styles answers as the highlighter's own
// lookup does, also right after an edit that has not been restyled yet.
void TestEditingAids::symbolTestAgreesWithTheLookup() {
    editor_->setText(QStringLiteral("(a \"(\" #\\( b) ; (c)\n#|(|# (d)\n\"x\n)\" (e)"));
    SymbolTest symbols = highlighterSymbolTest(*editor_);
    auto compare = [&] {
        int checked = 0;
        for (int line = 0; line <= editor_->lines() + 1; ++line) {
            for (int column = 0; column <= 24; ++column) {
                const HighlighterAttribute* attribute =
                    SorvaneLexer::attributeAt(*editor_, column, line);
                std::optional<bool> expected;
                // No attribute leaves `expected` empty, which must match an empty answer and not a
                // false one.
                if (attribute != nullptr)
                    expected = attribute->name() == QLatin1String("Symbol");
                if (symbols(column, line) != expected)
                    return QStringLiteral("differs at %1,%2").arg(column).arg(line);
                // Adds 1 for a "Symbol" position; a failed lookup adds nothing.
                checked += expected.value_or(false);
            }
        }
        return QStringLiteral("%1 symbols").arg(checked);
    };
    // Styles the whole text at once, so that the first comparison reads stored styles that are up
    // to date.
    editor_->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    QCOMPARE(compare(), QStringLiteral("6 symbols"));
    // A quote at the very start turns strings inside out from there on, so the styles stored
    // before are wrong until restyled. The count is left open; a disagreement would return
    // "differs at" and fail the ending test.
    editor_->SendScintilla(QsciScintilla::SCI_INSERTTEXT, 0UL, "\"");
    QVERIFY(compare().endsWith(QLatin1String("symbols")));
    // Without the highlighter the lookup fails.
    QsciScintilla plain;
    plain.setText(QStringLiteral("()"));
    // There is a "(" at this place, yet without a lexer the answer is empty rather than false.
    QCOMPARE(highlighterSymbolTest(plain)(1, 1), std::optional<bool>());
}

// `during` line 0: no flash.
void TestEditingAids::flash_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<TextPos>("during");
    QTest::addColumn<TextPos>("after");
    // Columns count from 1 and a caret stands before its column: ten characters plus the typed ")"
    // put it at 12.
    QTest::newRow("nested") << "(a (b c) d@" << false << TextPos{1, 1} << TextPos{12, 1};
    QTest::newRow("inner") << "(a (b c@ d)" << false << TextPos{4, 1} << TextPos{9, 1};
    // The ")" replaces the blank after "c", so the caret still ends at column 9, as in the row
    // above.
    QTest::newRow("in overwrite mode") << "(a (b c@ d)" << true << TextPos{4, 1} << TextPos{9, 1};
    QTest::newRow("string paren skipped")
        << "(list \")\" x@" << false << TextPos{1, 1} << TextPos{13, 1};
    QTest::newRow("typed in a string") << "(f \"@\")" << false << TextPos{0, 0} << TextPos{6, 1};
    QTest::newRow("typed in a comment") << "(f ; @" << false << TextPos{0, 0} << TextPos{7, 1};
    // The ")" has no partner, so the caret just moves on by one.
    QTest::newRow("unbalanced") << "a b@" << false << TextPos{0, 0} << TextPos{5, 1};
    QTest::newRow("three lines up")
        << "x\n(defun f (x)\n  (let ((y x))\n    y)@" << false << TextPos{1, 2} << TextPos{8, 4};
    QTest::newRow("above the visible part") << "(a\n" + QStringLiteral("x\n").repeated(60) + "@"
                                            << false << TextPos{1, 1} << TextPos{2, 62};
}

// Types the ")" and checks the caret's place, shape and visibility during and after the flash.
void TestEditingAids::flash() {
    QFETCH(QString, text);
    QFETCH(bool, overwrite);
    QFETCH(TextPos, during);
    QFETCH(TextPos, after);
    setText(*editor_, text);
    editor_->setOverwriteMode(overwrite);
    QElapsedTimer clock;
    // Started before the key, so the time measured can't come out shorter than the flash itself.
    clock.start();
    // keyClick sends press and release; the press types the ")" and the release starts the flash.
    QTest::keyClick(editor_, Qt::Key_ParenRight, Qt::ShiftModifier);
    if (during.line > 0) {
        QVERIFY(aids_->parenFlashing());
        QCOMPARE(caretPos(*editor_), during);
        QVERIFY(caretVisible(*editor_));
        // During the flash the editor is in overwrite mode with a block caret, whatever mode it
        // had before; both are put back at the end.
        QVERIFY(editor_->overwriteMode());
        QCOMPARE(editor_->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE),
                 long(QsciScintilla::CARETSTYLE_BLOCK));
        // Half the flash time is long enough to notice a caret that returns too early.
        QTest::qWait(ParenFlash::kFlashMilliseconds / 2);
        // Still on the "(" unless a slow machine let the whole flash pass.
        QVERIFY(aids_->parenFlashing() || clock.elapsed() >= ParenFlash::kFlashMilliseconds);
        if (aids_->parenFlashing())
            QCOMPARE(caretPos(*editor_), during);
    }
    QTRY_VERIFY(!aids_->parenFlashing());
    if (during.line > 0)
        QVERIFY(clock.elapsed() >= ParenFlash::kFlashMilliseconds);
    QCOMPARE(caretPos(*editor_), after);
    QVERIFY(caretVisible(*editor_));
    // The row's own mode must return: overwrite for "in overwrite mode", insert for the others.
    QCOMPARE(editor_->overwriteMode(), overwrite);
    QCOMPARE(editor_->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE),
             long(QsciScintilla::CARETSTYLE_LINE));
    QVERIFY(!hasSelection(*editor_));
}

void TestEditingAids::flashTriggers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("matching");
    QTest::addColumn<bool>("flashes");
    // Shift isn't required when the key itself already reports ")".
    QTest::newRow("paren key") << int(Qt::Key_ParenRight) << 0 << false << true << true;
    QTest::newRow("paren key with shift")
        << int(Qt::Key_ParenRight) << int(Qt::ShiftModifier) << false << true << true;
    QTest::newRow("matching unchecked") << int(Qt::Key_ParenRight) << 0 << false << false << false;
    // A key held down sends releases marked as auto-repeat; those don't count as letting go.
    QTest::newRow("auto-repeat release") << int(Qt::Key_ParenRight) << 0 << true << true << false;
    // The key is 0 and Shift is down, but Ctrl makes it a shortcut and not a typed ")".
    QTest::newRow("ctrl+shift+0") << int(Qt::Key_0) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                  << false << true << false;
    QTest::newRow("paren key with alt")
        << int(Qt::Key_ParenRight) << int(Qt::AltModifier) << false << true << false;
}

// Only the release counts, with the modifiers held then; the text already
// ends in ")" here so that only the trigger is tested.
void TestEditingAids::flashTriggers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, matching);
    QFETCH(bool, flashes);
    main_->parenMatchingChecked = matching;
    setText(*editor_, QStringLiteral("(a)@"));
    // A release alone is sent, so nothing gets typed and the text must stay "(a)" in each row.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), QString(),
                      autoRepeat);
    QApplication::sendEvent(editor_, &release);
    // Checked right after sendEvent: the flash has to start within the handling of the release.
    QCOMPARE(aids_->parenFlashing(), flashes);
    QTRY_VERIFY(!aids_->parenFlashing());
    QCOMPARE(editor_->text(), QStringLiteral("(a)"));
    QCOMPARE(caretPos(*editor_), (TextPos{4, 1}));
}

// Shift often goes up before the key that typed ")": that release reports the
// unshifted key with no modifier, and it is still the ")" key's release.
void TestEditingAids::flashWhenShiftGoesUpFirst() {
    setText(*editor_, QStringLiteral("(a@"));
    // The scan code is what the press and the later release have in common; key, modifiers and
    // text all differ between them.
    const quint32 zeroKey = 19;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_ParenRight, Qt::ShiftModifier, zeroKey, 0, 0,
                    QStringLiteral(")"));
    QApplication::sendEvent(editor_, &press);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 50, 0, 0);
    QApplication::sendEvent(editor_, &shiftUp);
    // Letting go of Shift must not start the flash by itself, though ")" is already in the text.
    QVERIFY(!aids_->parenFlashing());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, zeroKey, 0, 0,
                      QStringLiteral("0"));
    QApplication::sendEvent(editor_, &release);
    QVERIFY(aids_->parenFlashing());
    QCOMPARE(caretPos(*editor_), (TextPos{1, 1}));
    QTRY_VERIFY(!aids_->parenFlashing());
    QCOMPARE(editor_->text(), QStringLiteral("(a)"));
    // Another key's release with no modifier is not the ")" key's.
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, zeroKey, 0, 0,
                    QStringLiteral("0"));
    // The same event as the release that flashed a moment ago, but no ")" press came before it, so
    // the earlier press must have been used up.
    QApplication::sendEvent(editor_, &other);
    QVERIFY(!aids_->parenFlashing());
}

// The keys are held back, then typed in order; a ")" among them flashes again.
void TestEditingAids::keysDuringFlashComeAfterInOrder() {
    setText(*editor_, QStringLiteral("((x@"));
    QTest::keyClick(editor_, ')');
    QVERIFY(aids_->parenFlashing());
    QTest::keyClicks(editor_, QStringLiteral("ab"));
    QTest::keyClick(editor_, ')');
    QTest::keyClick(editor_, 'c');
    // The four keys sent during the flash have not reached the text yet.
    QCOMPARE(editor_->text(), QStringLiteral("((x)"));
    QCOMPARE(caretPos(*editor_), (TextPos{2, 1}));
    // The first flash ends, "ab)" are typed, and the second ")" flashes the outer "(".
    QTRY_COMPARE(editor_->text(), QStringLiteral("((x)ab)"));
    QVERIFY(aids_->parenFlashing());
    // "ab)" was replayed, and its ")" closes the outer "(" at column 1. The "c" still waits, since
    // the new flash holds back what is left.
    QCOMPARE(caretPos(*editor_), (TextPos{1, 1}));
    QTRY_VERIFY(!aids_->parenFlashing());
    QCOMPARE(editor_->text(), QStringLiteral("((x)ab)c"));
    // "((x)ab)c" has eight characters, which puts the caret at column 9.
    QCOMPARE(caretPos(*editor_), (TextPos{9, 1}));
}

// Keys and clicks come from the window system to the window that has the
// keyboard, also while the application still counts another window as the
// active one (as it does for a while after a dialog closed): the flash holds
// them all the same, then acts on them in order, the keys at the caret it
// came back to and the click where it was made.
void TestEditingAids::inputThroughTheWindowDuringFlashComesAfterIt() {
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    elsewhere.setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &elsewhere);
    // Events sent to the QWindow take the route of real input, through Qt's own choice of the
    // receiving widget, unlike those sent straight to the editor.
    QWindow* window = main_->windowHandle();
    setText(*editor_, QStringLiteral("(a (b c@ x"));
    // Ten widths of "x" keep the click to the right of the line's end even after two ")" and the
    // "y" have lengthened it.
    int width = int(editor_->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, "x"));
    QPoint pastTheEnd = editor_->viewport()->mapTo(main_, pointAt(*editor_, TextPos{11, 1}) +
                                                              QPoint(10 * width, 0));

    QTest::keyClick(window, ')');
    QVERIFY(aids_->parenFlashing());
    QTest::keyClick(window, ')');
    QTest::keyClick(window, 'y');
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, pastTheEnd);
    QTest::keyClick(window, 'z');
    // The second ")", the "y", the click and the "z" are all still held.
    QCOMPARE(editor_->text(), QStringLiteral("(a (b c) x"));

    // The second ")" flashes the first "("; the rest waits for that flash.
    QTRY_COMPARE(editor_->text(), QStringLiteral("(a (b c)) x"));
    QVERIFY(aids_->parenFlashing());
    QCOMPARE(caretPos(*editor_), (TextPos{1, 1}));
    // The "y" lands after "))", where the second flash returned the caret. The click then moves it
    // to the line's end, so "z" follows the "x"; thirteen characters give column 14.
    QTRY_COMPARE(editor_->text(), QStringLiteral("(a (b c))y xz"));
    QVERIFY(!aids_->parenFlashing());
    QCOMPARE(caretPos(*editor_), (TextPos{14, 1}));
}

// A shortcut belongs to the held input too: F5 must not fire at once, and must fire exactly once
// after the flash.
void TestEditingAids::shortcutDuringFlashRunsAfterIt() {
    QAction* top = main_->action(QStringLiteral("KeysF5Item"));
    top->setShortcut(QKeySequence(QStringLiteral("F5")));
    top->setShortcutContext(Qt::ApplicationShortcut);
    QSignalSpy ran(top, &QAction::triggered);
    setText(*editor_, QStringLiteral("(x@"));
    QTest::keyClick(editor_, ')');
    QVERIFY(aids_->parenFlashing());
    QTest::keyClick(editor_, Qt::Key_F5);
    QCOMPARE(ran.count(), 0);
    QTRY_COMPARE(ran.count(), 1);
    QCOMPARE(editor_->text(), QStringLiteral("(x)"));
}

// The flash must wait in the event loop and not block it: a timer ticking every 10 ms has to get
// through while the flash is on.
void TestEditingAids::flashLetsOtherWorkGoOn() {
    auto* output = new QPlainTextEdit(main_);
    int duringFlash = 0;
    QTimer arriving;
    connect(&arriving, &QTimer::timeout, output, [&] {
        output->appendPlainText(QStringLiteral("> "));
        // Adds 1 for a tick that arrives during the flash and 0 for one after it.
        duringFlash += aids_->parenFlashing();
    });
    setText(*editor_, QStringLiteral("(x@"));
    QTest::keyClick(editor_, ')');
    QVERIFY(aids_->parenFlashing());
    arriving.start(10);
    QTRY_VERIFY(!aids_->parenFlashing());
    QVERIFY(duringFlash > 2);
}

// `selected` empty: the editor's own word selection stays.
void TestEditingAids::doubleClick_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextPos>("click");
    QTest::addColumn<QString>("selected");
    // A double-click on "foo" selects the form that begins right after the word, nested parens
    // included.
    QTest::newRow("word before a paren") << "foo(a (b) c) x" << TextPos{2, 1} << "(a (b) c)";
    // Blanks lead to the next "(" in the same way. The expected text has CR LF because the test
    // converts the line ends.
    QTest::newRow("blanks before a paren") << "x    (a\n b) y" << TextPos{4, 1} << "(a\r\n b)";
    QTest::newRow("word inside") << "(abc d)" << TextPos{3, 1} << "abc";
    QTest::newRow("unmatched") << "foo(a b" << TextPos{2, 1} << "";
}

void TestEditingAids::doubleClick() {
    QFETCH(QString, text);
    QFETCH(TextPos, click);
    QFETCH(QString, selected);
    editor_->setEolMode(QsciScintilla::EolWindows);
    editor_->setText(QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")));
    // A double-click is a click and then the double-click event.
    QPoint at = pointAt(*editor_, click);
    QTest::mouseClick(editor_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(editor_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(selectedText(*editor_), selected);
    if (!selected.startsWith(QLatin1Char('(')))
        return;
    // The caret stands before the "(".
    long caret = editor_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // The text is plain ASCII, so a character index equals a byte position. For "foo(a (b) c) x"
    // both are 3: the anchor is at the form's end and the caret at its start.
    QCOMPARE(caret, long(editor_->text().indexOf(QLatin1Char('('))));
}

void TestEditingAids::clickAndFocusClampTheCaret() {
    editor_->setText(QStringLiteral("abcde\nxy"));
    QPoint end = pointAt(*editor_, TextPos{6, 1});
    int width = int(editor_->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, "x"));
    // Ten widths past the five-letter line would leave the caret at column 16 in virtual space;
    // the click must bring it back to 6.
    QTest::mouseClick(editor_->viewport(), Qt::LeftButton, Qt::NoModifier,
                      end + QPoint(10 * width, 0));
    QCOMPARE(caretPos(*editor_), (TextPos{6, 1}));

    // The focus has to be elsewhere while the caret is moved, so that it is the return of the
    // focus that clamps it.
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    // Position 8 is the end of "xy": six bytes for the first line with its line end, then two.
    editor_->SendScintilla(QsciScintilla::SCI_GOTOPOS, 8UL);
    editor_->SendScintilla(QsciScintilla::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, 4L);
    // The anchor moves along with the caret, otherwise the virtual space between them would be a
    // selection.
    editor_->SendScintilla(QsciScintilla::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, 4L);
    // Column 3 plus four virtual columns; this proves the set-up before the clamp is tested.
    QCOMPARE(caretPos(*editor_), (TextPos{7, 2}));
    editor_->setFocus();
    QTRY_VERIFY(editor_->hasFocus());
    QCOMPARE(caretPos(*editor_), (TextPos{3, 2}));
}

void TestEditingAids::rightClickKeepsCaretAndOpensPopup() {
    setText(*editor_, QStringLiteral("(a b)@ (c d)"));
    QPoint at = pointAt(*editor_, TextPos{9, 1});
    QTest::mouseClick(editor_->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The click sent by QTest brings no context menu event of its own, so it is sent here as the
    // window system would.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, editor_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor_->viewport(), &menu);
    QMenu* popup = main_->editorPopupMenu();
    QTRY_VERIFY(popup->isVisible());
    // An open popup grabs mouse and keyboard, so it is closed before going on.
    popup->hide();
    QCOMPARE(caretPos(*editor_), (TextPos{6, 1}));
}

// The enabling runs as the popup opens: Select needs a caret at a "(" and no selection, Load
// Selected needs a selection.
void TestEditingAids::popupEnabling() {
    QMenu* popup = main_->editorPopupMenu();
    QStringList names;
    for (QAction* item : popup->actions())
        names << item->objectName();
    QCOMPARE(names,
             (QStringList{"PopupSelectItem", "PopupLoadSelectedItem", "PopupN1", "PopupCutItem",
                          "PopupCopyItem", "PopupPasteItem", "PopupN2", "PopupTopicSearchItem"}));
    QCOMPARE(aids_->popupSelectItem()->shortcut(), QKeySequence(QStringLiteral("Alt+P")));
    QCOMPARE(aids_->popupTopicSearchItem()->shortcut(), QKeySequence(QStringLiteral("F1")));
    QCOMPARE(aids_->popupCutItem()->statusTip(),
             QStringLiteral("Cuts the selection and puts it on the Clipboard"));

    setText(*editor_, QStringLiteral("@(a b)"));
    // Selects the "a"; setSelection counts lines and columns from 0.
    editor_->setSelection(0, 1, 0, 2);
    popup->popup(QPoint(10, 10));
    QVERIFY(!aids_->popupSelectItem()->isEnabled());
    QVERIFY(aids_->popupLoadSelectedItem()->isEnabled());
    popup->hide();

    // An empty selection puts the caret before the "(", which reverses both items.
    editor_->setSelection(0, 0, 0, 0);
    popup->popup(QPoint(10, 10));
    QVERIFY(aids_->popupSelectItem()->isEnabled());
    QVERIFY(!aids_->popupLoadSelectedItem()->isEnabled());
    popup->hide();

    // With no editor focused the items stay as they were.
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    // Set against what the editor's state calls for: its caret is still at a "(". If the enabling
    // ran without a focused editor, the item would come back on.
    aids_->popupSelectItem()->setEnabled(false);
    aids_->popupMenuPopup();
    QVERIFY(!aids_->popupSelectItem()->isEnabled());
    QVERIFY(!aids_->popupLoadSelectedItem()->isEnabled());
}

void TestEditingAids::loadSelectedTextSendsTheSelection() {
    editor_->setText(QStringLiteral("(a\n (b))\n(c)"));
    // Without a selection Alt+L does nothing, and takes the key.
    QTest::keyClick(editor_, Qt::Key_L, Qt::AltModifier);
    QVERIFY(main_->sent.isEmpty());
    // An "l" in the text would mean the key went through to the editor.
    QCOMPARE(editor_->text(), QStringLiteral("(a\n (b))\n(c)"));

    // From after the first "(" to after "(b)" on the next line. The text has LF, but what is sent
    // has CR LF.
    editor_->setSelection(0, 1, 1, 4);
    QTest::keyClick(editor_, Qt::Key_L, Qt::AltModifier);
    QCOMPARE(main_->sent, QStringList{QStringLiteral("a\r\n (b)")});

    // The popup's own item sends the same way.
    editor_->setSelection(2, 0, 2, 3);
    // Enables the item for the new selection first, as trigger() does nothing on a disabled
    // action.
    aids_->popupMenuPopup();
    aids_->popupLoadSelectedItem()->trigger();
    QCOMPARE(main_->sent.last(), QStringLiteral("(c)"));
}

// Alt+P selects the form at the caret, here over two lines, and leaves the caret at its start.
void TestEditingAids::selectParagraphShortcut() {
    setText(*editor_, QStringLiteral("x @(a\n(b)) y"));
    QTest::keyClick(editor_, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(selectedText(*editor_), QStringLiteral("(a\n(b))"));
    QCOMPARE(caretPos(*editor_), (TextPos{3, 1}));
    // The editor's own selection, which Cut and Copy go by.
    QVERIFY(editor_->hasSelectedText());
    // With a selection the item is disabled: the key does nothing more.
    editor_->setSelection(0, 0, 0, 1);
    QTest::keyClick(editor_, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(selectedText(*editor_), QStringLiteral("x"));
    QCOMPARE(editor_->text(), QStringLiteral("x (a\n(b)) y"));
}

// The popup's items stand for the main window's commands: they trigger them and follow their
// enabled state.
void TestEditingAids::popupEditItemsAreTheMainCommands() {
    QSignalSpy cut(main_->action(QStringLiteral("EditCutItem")), &QAction::triggered);
    aids_->popupCutItem()->trigger();
    QCOMPARE(cut.count(), 1);
    // Ctrl+X is one command, not an ambiguous pair.
    button_->setFocus();
    QTRY_VERIFY(button_->hasFocus());
    // With one key on two enabled actions Qt runs neither and prints a warning, so the test fails
    // on that text as well as on the count.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous")));
    QTest::keyClick(button_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(cut.count(), 2);
    main_->action(QStringLiteral("EditCutItem"))->setEnabled(false);
    QVERIFY(!aids_->popupCutItem()->isEnabled());

    int searches = 0;
    QSignalSpy help(main_->action(QStringLiteral("HelpIndexItem")), &QAction::triggered);
    aids_->popupTopicSearchItem()->trigger();
    QCOMPARE(help.count(), 1);
    // Until a search function is set the item triggers HelpIndexItem; afterwards the function runs
    // instead, and the help count stays at 1.
    aids_->setTopicSearch([&searches] { ++searches; });
    aids_->popupTopicSearchItem()->trigger();
    QCOMPARE(searches, 1);
    QCOMPARE(help.count(), 1);
}

// Redo is enabled according to the focused editor, both when the menu opens and when its shortcut
// is pressed.
void TestEditingAids::editMenuRedo() {
    QAction* redo = main_->action(QStringLiteral("EditRedoItem"));
    QMenu* editMenu = main_->menu(QStringLiteral("EditMenu"));
    setText(*editor_, QStringLiteral("@"));
    QTest::keyClicks(editor_, QStringLiteral("ab"));
    // Takes back both letters in one step, so a single redo brings "ab" back.
    editor_->undo();

    // The shortcut runs the menu's enabling first, then the command.
    QTest::keyClick(editor_, Qt::Key_Y, Qt::ControlModifier);
    // Still enabled although nothing is left to redo, because the enabling ran before the command.
    // The next Ctrl+Y looks again and turns it off.
    QVERIFY(redo->isEnabled());
    QCOMPARE(editor_->text(), QStringLiteral("ab"));
    QTest::keyClick(editor_, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!redo->isEnabled());

    editor_->undo();
    emit editMenu->aboutToShow();
    QVERIFY(redo->isEnabled());
    // With no editor focused, opening the menu leaves Redo as it was.
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    // Nothing is left to redo now, so with an editor focused the next aboutToShow would disable
    // the item.
    editor_->redo();
    emit editMenu->aboutToShow();
    QVERIFY(redo->isEnabled());
    // With the focus outside the editors the command must leave the text alone.
    redo->trigger();
    QCOMPARE(editor_->text(), QStringLiteral("ab"));
}

void TestEditingAids::focusedEditor() {
    QCOMPARE(aids_->focusedEditor(), editor_);
    pane_->setFocus();
    QTRY_VERIFY(pane_->hasFocus());
    QCOMPARE(aids_->focusedEditor(), pane_);
    other_->setFocus();
    QTRY_VERIFY(other_->hasFocus());
    QCOMPARE(aids_->focusedEditor(), nullptr);
    // The aids must not keep a pointer to a destroyed editor. Deleting it here also takes it out
    // of its parent, so cleanup does not delete it twice.
    delete pane_;
    QCOMPARE(aids_->focusedEditor(), nullptr);
}

QTEST_MAIN(TestEditingAids)
#include "tst_editingaids.moc"
