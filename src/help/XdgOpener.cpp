#include "XdgOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace sorvide::help {

XdgOpener::XdgOpener(QString program, std::chrono::milliseconds handover, QObject* parent)
    : QObject(parent), program_(std::move(program)), handover_(handover) {}

void XdgOpener::open(const QUrl& url, Answer answer) {
    // A local file goes by its absolute path, so it can never read as an option.
    const QString target = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath()
                                             : url.toString(QUrl::FullyEncoded);

    auto* process = new QProcess(this);
    auto* handover = new QTimer(process);
    handover->setSingleShot(true);

    // The first of exit, start failure and hand-over answers; the rest are ignored.
    auto pending = std::make_shared<Answer>(std::move(answer));
    auto reply = [pending](bool accepted) {
        if (!*pending)
            return;
        Answer once = std::move(*pending);
        *pending = nullptr;
        once(accepted);
    };

    connect(process, &QProcess::finished, this,
            [process, reply](int code, QProcess::ExitStatus status) {
                reply(status == QProcess::NormalExit && code == 0);
                process->deleteLater();
            });
    // Queued: a failed start is reported inside start(), and the answer must come later.
    connect(
        process, &QProcess::errorOccurred, this,
        [process, reply](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            reply(false);
            process->deleteLater();
        },
        Qt::QueuedConnection);
    connect(handover, &QTimer::timeout, this, [reply] { reply(true); });

    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program_, {target});
    handover->start(handover_);
}

} // namespace sorvide::help
