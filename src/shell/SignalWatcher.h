#pragma once

#include <QObject>

class QSocketNotifier;

namespace sorvide::shell {

// Turns SIGTERM, SIGHUP and SIGINT into a signal on the user-interface thread,
// so the program can end in order. A second one of them while the first is
// being handled ends the program at once, as if no handler were installed.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void endRequested(int signalNumber);

private:
    void readSignals();

    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace sorvide::shell
