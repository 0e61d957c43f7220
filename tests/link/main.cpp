/*
 * Runs the three test classes one after another in one program, going on to the next even after
 * failures.
 */
#include "CoreTests.h"
#include "LinkTests.h"
#include "PaneTests.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SorvIDE"));
    QStandardPaths::setTestModeEnabled(true);
    int failures = 0;
    CoreTests core;
    failures += QTest::qExec(&core, argc, argv);
    LinkTests link;
    failures += QTest::qExec(&link, argc, argv);
    PaneTests pane;
    failures += QTest::qExec(&pane, argc, argv);
    // The sum itself is no exit status: only its low eight bits would survive, so 256 failures
    // would look like success.
    return failures == 0 ? 0 : 1;
}
