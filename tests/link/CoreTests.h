#pragma once

#include <QObject>

// The reader's line assembly, the pane's lines and widget, the echo rule, the
// command texts and the history walk, without a child process.
class CoreTests : public QObject {
    Q_OBJECT
private slots:
    void readerPieces_data();
    void readerPieces();
    void everyStoredLinePassesTheHook();
    void lineGrownByManyStoresGrowsInPlace();
    void linesMatchAPlainListAcrossBlocks();
    void lineCap_data();
    void lineCap();
    void anySplitGivesTheSameLinesInModelAndWidget();
    void viewFollowsTheCapAndClear();
    void paneKeepsTheCapAfterTrims();
    void echo_data();
    void echo();
    void commandTexts_data();
    void commandTexts();
    void historyWalk();
};
