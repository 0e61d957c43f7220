#include "SearchCommands.h"

#include "EditorSearch.h"
#include "FakeMain.h"
#include "FindDialog.h"
#include "GotoLN.h"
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

namespace {

using Sci = QsciScintillaBase;

// Answers the next message box like a user pressing OK, and remembers it.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            ++answered;
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(10);
    }
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int answered = 0;

private:
    QTimer timer_;
};

long Caret(QsciScintilla& e) {
    return e.SendScintilla(Sci::SCI_GETCURRENTPOS);
}
long Anchor(QsciScintilla& e) {
    return e.SendScintilla(Sci::SCI_GETANCHOR);
}
void SetCaret(QsciScintilla& e, long pos) {
    e.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

// The caret column, 1-based, counting the space beyond the line's end.
long Column(QsciScintilla& e) {
    const long caret = Caret(e);
    const long line = e.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long start = e.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return e.SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), caret) +
           e.SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) + 1;
}

} // namespace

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
    QsciScintilla* AddDocument(const QString& text);
    void Activate(QWidget* child);

    std::unique_ptr<FakeMain> main_;
    SearchCommands* commands_ = nullptr;
    QsciScintilla* editor_ = nullptr;
};

QsciScintilla* SearchCommandsTest::AddDocument(const QString& text) {
    auto* editor = new QsciScintilla;
    editor->setUtf8(true);
    editor->setText(text);
    main_->DocumentArea()->addSubWindow(editor)->show();
    Activate(editor);
    return editor;
}

void SearchCommandsTest::Activate(QWidget* child) {
    for (QMdiSubWindow* sub : main_->DocumentArea()->subWindowList())
        if (sub->widget() == child)
            main_->DocumentArea()->setActiveSubWindow(sub);
}

void SearchCommandsTest::init() {
    main_ = std::make_unique<FakeMain>();
    QMdiArea* area = main_->DocumentArea();
    commands_ = new SearchCommands(
        *main_,
        [area]() -> QsciScintilla* {
            QMdiSubWindow* active = area->activeSubWindow();
            return active ? qobject_cast<QsciScintilla*>(active->widget()) : nullptr;
        },
        main_.get());
    main_->show();
    editor_ = AddDocument(QStringLiteral("abc x abc\ny ABC"));
}

void SearchCommandsTest::cleanup() {
    main_.reset();
}

void SearchCommandsTest::findWalksForwardThenBackwardWithoutWrapping() {
    main_->Action(QStringLiteral("EditFindItem"))->trigger();
    FindDialog* find = commands_->GetFindDialog();
    QVERIFY(find->isVisible());
    QVERIFY(find->Down());
    QTest::keyClicks(find->FindTextEdit, QStringLiteral("abc"));

    // Enter runs Find Next: each occurrence selected, the caret at its end.
    const QList<std::pair<long, long>> forward = {{0, 3}, {6, 9}, {12, 15}};
    for (const auto& [start, end] : forward) {
        QTest::keyClick(find->FindTextEdit, Qt::Key_Return);
        QCOMPARE(Anchor(*editor_), start);
        QCOMPARE(Caret(*editor_), end);
    }

    {
        BoxAnswerer box;
        QTest::keyClick(find->FindTextEdit, Qt::Key_Return);
        QCOMPARE(box.answered, 1);
        QCOMPARE(box.title, QStringLiteral("Information"));
        QCOMPARE(box.text, QStringLiteral("Search String 'abc' not found"));
        QCOMPARE(box.icon, QMessageBox::Information);
    }
    QCOMPARE(Anchor(*editor_), 12); // no wrap, the selection stays
    QCOMPARE(Caret(*editor_), 15);

    // Upwards: the nearest occurrence before the caret, the caret at its start.
    find->UpRadio->click();
    const QList<std::pair<long, long>> backward = {{6, 9}, {0, 3}};
    SetCaret(*editor_, 12);
    for (const auto& [start, end] : backward) {
        find->FindNextButton->click();
        QCOMPARE(Caret(*editor_), start);
        QCOMPARE(Anchor(*editor_), end);
    }
    BoxAnswerer box;
    find->FindNextButton->click();
    QCOMPARE(box.answered, 1);

    // Esc closes the dialog.
    QTest::keyClick(find->FindTextEdit, Qt::Key_Escape);
    QVERIFY(!find->isVisible());
}

void SearchCommandsTest::findMatchCaseAndWholeWord() {
    editor_->setText(QStringLiteral("cart car_x ABC (car x) abc"));
    commands_->EditFind();
    FindDialog* find = commands_->GetFindDialog();

    find->FindTextEdit->setText(QStringLiteral("abc"));
    find->MatchCaseCheck->setChecked(true);
    SetCaret(*editor_, 0);
    find->FindNextButton->click();
    QCOMPARE(Anchor(*editor_), 23);

    find->MatchCaseCheck->setChecked(false);
    find->WholeWordCheck->setChecked(true);
    find->FindTextEdit->setText(QStringLiteral("car"));
    SetCaret(*editor_, 0);
    find->FindNextButton->click();
    QCOMPARE(Anchor(*editor_), 16);
    QCOMPARE(Caret(*editor_), 19);
}

void SearchCommandsTest::replaceSubstitutesSuccessiveOccurrencesAfterTheCaret() {
    editor_->setText(QStringLiteral("car car car car"));
    main_->Action(QStringLiteral("EditReplaceItem"))->trigger();
    ReplaceDialog* replace = commands_->GetReplaceDialog();
    QVERIFY(replace->isVisible());
    replace->FindTextEdit->setText(QStringLiteral("car"));
    replace->ReplaceTextEdit->setText(QStringLiteral("bus"));
    SetCaret(*editor_, 0);

    QTest::keyClick(replace->FindTextEdit, Qt::Key_Return); // Find Next
    QCOMPARE(Anchor(*editor_), 0);
    QCOMPARE(Caret(*editor_), 3);
    QCOMPARE(editor_->text(), QStringLiteral("car car car car"));

    // Replace takes the next occurrence after the caret, not the selected one.
    replace->ReplaceButton->click();
    QCOMPARE(editor_->text(), QStringLiteral("car bus car car"));
    QCOMPARE(Caret(*editor_), 7);
    QCOMPARE(Anchor(*editor_), 7);
    replace->ReplaceButton->click();
    QCOMPARE(editor_->text(), QStringLiteral("car bus bus car"));
    QCOMPARE(Caret(*editor_), 11);
}

void SearchCommandsTest::replaceAllFromTheMiddleIsOneUndoStep() {
    const QString before = QStringLiteral("Ä car\ncar CAR\ncart car");
    editor_->setText(before);
    editor_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    commands_->EditReplaceItemClick();
    ReplaceDialog* replace = commands_->GetReplaceDialog();
    replace->FindTextEdit->setText(QStringLiteral("car"));
    replace->ReplaceTextEdit->setText(QStringLiteral("véhicule"));
    SetCaret(*editor_, 4); // inside the first "car", after "Ä c"

    replace->ReplaceAllButton->click();
    QCOMPARE(editor_->text(), QStringLiteral("Ä car\nvéhicule véhicule\nvéhiculet véhicule"));
    QCOMPARE(Caret(*editor_), long(editor_->text().toUtf8().size()));

    editor_->undo();
    QCOMPARE(editor_->text(), before);
    QVERIFY(!editor_->isUndoAvailable());

    // Nothing after the caret: the box, and the text as it was.
    SetCaret(*editor_, long(before.toUtf8().size()));
    BoxAnswerer box;
    replace->ReplaceAllButton->click();
    QCOMPARE(box.text, QStringLiteral("Search String 'car' not found"));
    QCOMPARE(editor_->text(), before);
}

void SearchCommandsTest::commandsFollowTheActiveWindow() {
    commands_->EditFind();
    FindDialog* find = commands_->GetFindDialog();
    find->FindTextEdit->setText(QStringLiteral("abc"));
    SetCaret(*editor_, 0);

    // A second document made active while the dialog stays open gets the find.
    QsciScintilla* other = AddDocument(QStringLiteral("xx abc"));
    SetCaret(*other, 0);
    find->FindNextButton->click();
    QCOMPARE(Anchor(*other), 3);
    QCOMPARE(Caret(*editor_), 0);

    // A plot window active: Find Next, Replace and Go To do nothing, no box.
    auto* plot = new QWidget;
    main_->DocumentArea()->addSubWindow(plot)->show();
    Activate(plot);
    BoxAnswerer box;
    find->FindNextButton->click();
    commands_->EditReplaceItemClick();
    commands_->EditGoToItemClick();
    commands_->GotoLine(2);
    QTest::qWait(30);
    QCOMPARE(box.answered, 0);
    QVERIFY(!commands_->GetReplaceDialog()->isVisible());
    QVERIFY(!commands_->GetGotoBox()->isVisible());
    QCOMPARE(Caret(*other), 6);
    QCOMPARE(Caret(*editor_), 0);

    find->hide();
    commands_->EditFind();
    QVERIFY(!find->isVisible());
}

void SearchCommandsTest::dialogsAreMadeOnceAndKeepTheirTexts() {
    commands_->EditReplaceItemClick();
    ReplaceDialog* replace = commands_->GetReplaceDialog();
    replace->FindTextEdit->setText(QStringLiteral("one"));
    replace->ReplaceTextEdit->setText(QStringLiteral("two"));
    replace->WholeWordCheck->setChecked(true);
    replace->CancelButton->click();
    QVERIFY(!replace->isVisible());

    main_->Action(QStringLiteral("EditReplaceItem"))->trigger();
    QCOMPARE(commands_->GetReplaceDialog(), replace);
    QVERIFY(replace->isVisible());
    QCOMPARE(replace->FindText(), QStringLiteral("one"));
    QCOMPARE(replace->ReplaceText(), QStringLiteral("two"));
    QVERIFY(replace->WholeWord());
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

    main_->Action(QStringLiteral("EditGoToItem"))->trigger();
    TGotoBox* box = commands_->GetGotoBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->ComboBox->currentText(), QStringLiteral("5"));

    box->ComboBox->lineEdit()->selectAll();
    QTest::keyClicks(box->ComboBox, typed);
    QTest::keyClick(box->ComboBox, Qt::Key_Return); // runs OK
    QVERIFY(!box->isVisible());
    QCOMPARE(EditorSearch::CaretLine(*editor_), line);
    QCOMPARE(Column(*editor_), 3);
}

void SearchCommandsTest::goToRejectsTextThatIsNoInteger() {
    editor_->setText(QStringLiteral("a\nb\nc"));
    commands_->EditGoToItemClick();
    TGotoBox* goTo = commands_->GetGotoBox();
    QCOMPARE(goTo->ComboBox->currentText(), QStringLiteral("1"));
    goTo->ComboBox->setEditText(QStringLiteral("12a"));

    BoxAnswerer box;
    goTo->OkButton->click();
    QCOMPARE(box.answered, 1);
    QCOMPARE(box.text, QStringLiteral("'12a' is not a valid integer value."));
    QVERIFY(goTo->isVisible());
    QCOMPARE(goTo->ComboBox->currentText(), QStringLiteral("12a"));
    QCOMPARE(EditorSearch::CaretLine(*editor_), 1);

    QTest::keyClick(goTo->ComboBox, Qt::Key_Escape);
    QVERIFY(!goTo->isVisible());
    QCOMPARE(EditorSearch::CaretLine(*editor_), 1);
}

void SearchCommandsTest::goToKeepsTheColumnBeyondTheLineEnd() {
    editor_->setText(QStringLiteral("0123456789abc\nxyz\nÄÖÜäöüßéèêà"));
    editor_->setCursorPosition(0, 9); // column 10
    commands_->GotoLine(2);
    QCOMPARE(EditorSearch::CaretLine(*editor_), 2);
    QCOMPARE(Column(*editor_), 10);

    // Back on a long line the column is a character column, not a byte one.
    commands_->GotoLine(3);
    QCOMPARE(Column(*editor_), 10);
    const long lineStart = editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL);
    QCOMPARE(Caret(*editor_) - lineStart, long(QStringLiteral("ÄÖÜäöüßéè").toUtf8().size()));
}

QTEST_MAIN(SearchCommandsTest)
#include "SearchCommandsTest.moc"
