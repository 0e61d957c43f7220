/*
 * Declares the tests as private slots, which Qt Test finds and runs by itself; a slot ending in
 * _data is no test but fills the table of rows for the one it is named after.
 */
#pragma once

#include <QObject>

// The link with a real child process: the stand-in interpreter.
class LinkTests : public QObject {
    Q_OBJECT
private slots:
    void startsInItsOwnSessionWithTheKeyChannel();
    void commandsAreEchoedAndWritten();
    void processControlsSendTheirTextsAndKeys();
    void missingInterpreter_data();
    void missingInterpreter();
    void endedInterpreter_data();
    void endedInterpreter();
    void fullInputPipeNeverBlocks();
    void laterWriteToAnEndedInterpreterShowsTheEnd();
    void floodWaitsInThePipeWhileTheInterfaceIsBusy();
    void slowInterfaceTakesAFloodWholeInFewerPieces();
    void closingKillsTheWholeGroup();
};
