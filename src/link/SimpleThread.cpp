#include "SimpleThread.h"

#include "AppError.h"

#include <sys/resource.h>
#include <unistd.h>

TSimpleThread::TSimpleThread(QObject* owner) : QObject(owner) {}

TSimpleThread::~TSimpleThread() {
    SetActive(false);
}

int TSimpleThread::SystemPriority(TThreadPriority priority) {
    static constexpr int kTable[] = {-15, -2, -1, 0, 1, 2, 15};
    return kTable[static_cast<int>(priority)];
}

void TSimpleThread::SetPriority(TThreadPriority value) {
    priority_ = value;
    if (hasThread_)
        ApplyPriority();
}

void TSimpleThread::ApplyPriority() {
    pid_t tid = threadId_;
    if (tid == 0)
        return; // the thread applies it itself when it starts
    // Linux threads carry their own nice value; a higher priority is a lower
    // nice value, which an unprivileged process may be refused, as the
    // platform's own call may refuse it.
    int nice = -SystemPriority(priority_.load());
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice < -20 ? -20 : (nice > 19 ? 19 : nice));
}

void TSimpleThread::SetActive(bool value) {
    if (loading_) {
        active_ = value;
        return;
    }
    if (value == active_)
        return;
    if (value)
        Start();
    else
        Stop();
}

void TSimpleThread::Loaded() {
    loading_ = false;
    if (active_) {
        active_ = false;
        SetActive(true);
    }
}

void TSimpleThread::Start() {
    {
        std::lock_guard lock(gateMutex_);
        gateClosed_ = suspended_;
    }
    stopRequested_ = false;
    threadId_ = 0;
    if (pthread_create(&threadHandle_, nullptr, &TSimpleThread::ThreadBody, this) != 0)
        throw EThreadError(tr("Error creating thread"));
    hasThread_ = true;
    active_ = true;
}

void TSimpleThread::Stop() {
    if (!hasThread_)
        return;
    // The gate opens with StopRequested set, so the thread can always run to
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

void TSimpleThread::SetSuspended(bool value) {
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
        DoSuspend();
    } else {
        gate_.notify_all();
        DoResume();
    }
}

void TSimpleThread::WaitWhileSuspended() {
    std::unique_lock lock(gateMutex_);
    gate_.wait(lock, [this] { return !gateClosed_ || stopRequested_; });
}

void* TSimpleThread::ThreadBody(void* self) {
    auto* thread = static_cast<TSimpleThread*>(self);
    thread->threadId_ = gettid();
    if (thread->priority_ != TThreadPriority::tpNormal)
        thread->ApplyPriority();
    thread->WaitWhileSuspended();
    if (thread->stopRequested_)
        return nullptr;
    thread->DoActivate();
    thread->DoExecute();
    thread->DoTerminate();
    return nullptr;
}

void TSimpleThread::DoActivate() {
    if (OnActivate)
        OnActivate(this);
}

void TSimpleThread::DoTerminate() {
    if (OnTerminate)
        OnTerminate(this);
}

void TSimpleThread::DoSuspend() {
    if (OnSuspend)
        OnSuspend(this);
}

void TSimpleThread::DoResume() {
    if (OnResume)
        OnResume(this);
}

void TSimpleThread::DoExecute() {
    if (OnExecute)
        OnExecute(this);
}
