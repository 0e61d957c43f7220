#pragma once

#include "DesktopOpener.h"

#include <QObject>
#include <QString>
#include <chrono>

namespace sorvide::help {

// Runs xdg-open as a child process and answers with its exit status: 0 is
// accepted; 1 (bad call), 2 (no such file), 3 (no tool for it) and 4 (the
// handler failed) are not. QDesktopServices::openUrl cannot stand in: it
// starts xdg-open detached and reports only that the start worked.
//
// Without a known desktop, xdg-open runs the handler it picked in the
// foreground and waits for it. So an xdg-open still running after `handover`
// has passed the document on, and the answer is yes; its own failures come
// well before that.
class XdgOpener : public QObject, public DesktopOpener {
    Q_OBJECT
public:
    explicit XdgOpener(QString program = QStringLiteral("xdg-open"),
                       std::chrono::milliseconds handover = std::chrono::seconds(3),
                       QObject* parent = nullptr);

    void open(const QUrl& url, Answer answer) override;

private:
    QString program_;
    std::chrono::milliseconds handover_;
};

} // namespace sorvide::help
