#include "CodeEditor.h"

#include <QTest>

using sorvide::editor::CodeEditor;

// The editor's key table through real key events: each moving key moves the
// caret, and the same key with Shift moves it the same way and selects.
class TestCodeEditor : public QObject {
    Q_OBJECT
private slots:
    void caretKeys_data();
    void caretKeys();
};

namespace {

// Two lines and an empty third; the caret starts in "delta", after "de".
const QString kText = QStringLiteral("(alpha beta)\n(gamma delta)\n");
constexpr long kStart = 22;

} // namespace

void TestCodeEditor::caretKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<long>("caret");
    const auto C = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto N = Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Left") << int(Qt::Key_Left) << N << 21L;
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << C << 20L;
    QTest::newRow("Right") << int(Qt::Key_Right) << N << 23L;
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << C << 25L;
    QTest::newRow("Up") << int(Qt::Key_Up) << N << 9L;
    QTest::newRow("Down") << int(Qt::Key_Down) << N << 27L;
    QTest::newRow("Home") << int(Qt::Key_Home) << N << 13L;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << C << 0L;
    QTest::newRow("End") << int(Qt::Key_End) << N << 26L;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << C << 27L;
}

void TestCodeEditor::caretKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(long, caret);
    CodeEditor editor;
    editor.setText(kText);
    for (bool select : {false, true}) {
        editor.SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                             static_cast<unsigned long>(kStart));
        editor.SendScintilla(QsciScintilla::SCI_CHOOSECARETX);
        QTest::keyClick(&editor, Qt::Key(key), select ? modifiers | Qt::ShiftModifier : modifiers);
        QCOMPARE(editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), caret);
        QCOMPARE(editor.SendScintilla(QsciScintilla::SCI_GETANCHOR), select ? kStart : caret);
    }
}

QTEST_MAIN(TestCodeEditor)
#include "tst_codeeditor.moc"
