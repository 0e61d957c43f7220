#include "WorkerThread.h"

#include "AppError.h"

#include <sys/resource.h>
#include <unistd.h>

namespace sorvide::link {

WorkerThread::WorkerThread(QObject* owner) : QObject(owner) {}

WorkerThread::~WorkerThread() {
    setActive(false);
}

int WorkerThread::systemPriority(ThreadPriority priority) {
    static constexpr int kTable[] = {-15, -2, -1, 0, 1, 2, 15};
    return kTable[static_cast<int>(priority)];
}

void WorkerThread::setPriority(ThreadPriority value) {
    priority_ = value;
    if (hasThread_)
        applyPriority();
}

void WorkerThread::applyPriority() {
    pid_t tid = threadId_;
    if (tid == 0)
        return; // the thread applies it itself when it starts
    // Linux threads carry their own nice value; a higher priority is a lower
    // nice value, which an unprivileged process may be refused, as the
    // platform's own call may refuse it.
    int nice = -systemPriority(priority_.load());
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice < -20 ? -20 : (nice > 19 ? 19 : nice));
}

void WorkerThread::setActive(bool value) {
    if (loading_) {
        active_ = value;
        return;
    }
    if (value == active_)
        return;
    if (value)
        start();
    else
        stop();
}

void WorkerThread::loaded() {
    loading_ = false;
    if (active_) {
        active_ = false;
        setActive(true);
    }
}

void WorkerThread::start() {
    {
        std::lock_guard lock(gateMutex_);
        gateClosed_ = suspended_;
    }
    stopRequested_ = false;
    threadId_ = 0;
    if (pthread_create(&threadHandle_, nullptr, &WorkerThread::threadBody, this) != 0)
        throw shell::ThreadError(tr("Error creating thread"));
    hasThread_ = true;
    active_ = true;
}

void WorkerThread::stop() {
    if (!hasThread_)
        return;
    // The gate opens with stopRequested set, so the thread can always run to
    // its end and the join below never waits for a thread that cannot run.
    {
        std::lock_guard lock(gateMutex_);
        stopRequested_ = true;
        gateClosed_ = false;
    }
    gate_.notify_all();
    pthread_join(threadHandle_, nullptr);
    hasThread_ = false;
    active_ = false;
    stopRequested_ = false;
    threadId_ = 0;
}

void WorkerThread::setSuspended(bool value) {
    if (value == suspended_)
        return;
    suspended_ = value;
    if (!hasThread_)
        return;
    {
        std::lock_guard lock(gateMutex_);
        gateClosed_ = value;
    }
    if (value) {
        doSuspend();
    } else {
        gate_.notify_all();
        doResume();
    }
}

void WorkerThread::waitWhileSuspended() {
    std::unique_lock lock(gateMutex_);
    gate_.wait(lock, [this] { return !gateClosed_ || stopRequested_; });
}

void* WorkerThread::threadBody(void* self) {
    auto* thread = static_cast<WorkerThread*>(self);
    thread->threadId_ = gettid();
    if (thread->priority_ != ThreadPriority::tpNormal)
        thread->applyPriority();
    thread->waitWhileSuspended();
    if (thread->stopRequested_)
        return nullptr;
    thread->doActivate();
    thread->doExecute();
    thread->doTerminate();
    return nullptr;
}

void WorkerThread::doActivate() {
    if (onActivate_)
        onActivate_(this);
}

void WorkerThread::doTerminate() {
    if (onTerminate_)
        onTerminate_(this);
}

void WorkerThread::doSuspend() {
    if (onSuspend_)
        onSuspend_(this);
}

void WorkerThread::doResume() {
    if (onResume_)
        onResume_(this);
}

void WorkerThread::doExecute() {
    if (onExecute_)
        onExecute_(this);
}

} // namespace sorvide::link
