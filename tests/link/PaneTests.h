#pragma once

#include <QObject>

// The command pane with real key events, talking to the stand-in interpreter.
class PaneTests : public QObject {
    Q_OBJECT
private slots:
    void enterSendsThePane_data();
    void enterSendsThePane();
    void modifiersHeldAtTheReleaseCount();
    void onlyAReleaseWhosePressReachedThePaneCounts();
    void emptyPaneSendsOneEmptyLine();
    void historyRecall();
    void withoutAnInterpreterTheTextStays();
};
