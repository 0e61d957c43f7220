#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class MainWindowApi;
class TOutputForm;

// Every text the IDE sends to the interpreter besides the command pane's goes
// through SendCommand: echoed into the output pane after the prompt, then
// written. Holds PendingEcho, OutgoingLines and ReportedDir, and binds the
// process controls to their commands.
class CommandChannel : public QObject {
    Q_OBJECT
public:
    CommandChannel(MainWindowApi& main, TOutputForm& output, QObject* parent);

    // Echo and write; throws EAppError when the write fails (the echo stays).
    void SendCommand(const QString& text);
    // Merges PendingEcho into the output pane; nothing when it is empty.
    void ShowOutput();
    // Sets PendingEcho to the given lines and runs ShowOutput.
    void EchoLines(const QStringList& lines);
    // Announces a directory unless it is the one last announced.
    void ChangeDirectory(const QString& dir);

    QString ReportedDir() const { return reportedDir_; }
    TOutputForm& Output() { return output_; }

    // The process controls.
    void SpeedButtonSoundClick();
    void SpeedButtonInfoClick();
    void FuncKeysItemClick(const QString& keyName);
    void SpeedButtonBreakClick();
    void SpeedButtonContinueClick();
    void SpeedButtonTopClick();
    void SpeedButtonUpClick();

private:
    void SendKey(unsigned char key);

    MainWindowApi& main_;
    TOutputForm& output_;
    QStringList pendingEcho_;
    QStringList outgoingLines_;
    QString reportedDir_;
};
