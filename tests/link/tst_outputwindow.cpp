// The output window shows a line model and nothing more: it needs no
// interpreter. Window > Clear Output empties the model and the pane, and
// Window > Save Output As writes every line with a line feed after each.
#include "DialogAnswerer.h"
#include "FakeMain.h"
#include "OutputLines.h"
#include "OutputView.h"
#include "OutputWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace sorvide::link;

class OutputWindowTest : public QObject {
    Q_OBJECT
private slots:
    void clearOutputEmptiesTheLinesAndThePane();
    void saveOutputAsWritesEveryLine();
};

namespace {

QString paneText(OutputView& pane) {
    pane.selectAll();
    return pane.selectedText();
}

struct Shown {
    Shown() : window(main, lines, &main) {
        lines.store(QStringLiteral("first"), true);
        lines.store(QStringLiteral("second"), true);
        lines.store(QStringLiteral("> "), true);
        window.refreshPane(true);
        main.resize(600, 400);
        main.addDockWidget(Qt::LeftDockWidgetArea, &window);
        main.show();
    }
    FakeMain main;
    OutputLines lines;
    OutputWindow window;
};

} // namespace

void OutputWindowTest::clearOutputEmptiesTheLinesAndThePane() {
    Shown shown;
    QCOMPARE(paneText(*shown.window.pane()), QStringLiteral("first\nsecond\n> "));
    // Enough lines to scroll, so that the emptied pane is seen to shrink.
    for (int i = 0; i < 500; ++i)
        shown.lines.store(QString::number(i), true);
    shown.window.refreshPane(true);
    QScrollBar* scroll = shown.window.pane()->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    shown.main.action(QStringLiteral("WindowClearOutputItem"))->trigger();
    QCOMPARE(shown.lines.count(), 0);
    QCOMPARE(scroll->maximum(), 0);
    QCOMPARE(paneText(*shown.window.pane()), QString());
    // What comes next shows in the emptied pane.
    shown.lines.store(QStringLiteral("after"), true);
    shown.window.refreshPane(false);
    QCOMPARE(paneText(*shown.window.pane()), QStringLiteral("after"));
}

void OutputWindowTest::saveOutputAsWritesEveryLine() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("output.txt"));
    Shown shown;
    DialogAnswerer answerer;
    answerer.expect([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    shown.main.action(QStringLiteral("WindowSaveOutputItem"))->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first\nsecond\n> \n"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The widget file dialog, which the answerer fills in.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    OutputWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputwindow.moc"
