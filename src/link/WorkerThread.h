#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/types.h>

namespace sorvide::link {

enum class ThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// A worker thread as a component owned by its window: the body runs
// its activate, execute and terminate callbacks on a POSIX thread.
//
// Suspended, on POSIX threads: there is no safe way to stop a running thread
// from outside, so Suspended acts as a gate. A thread started with Suspended
// set waits at the gate before its body and runs it once Suspended is
// cleared; setting Suspended while the body runs only records it, and the
// body pauses at its next call of waitWhileSuspended, if it makes one.
// Stopping opens the gate with stopRequested set, so a thread that has not yet
// run its body ends without running it: a stop never waits for a thread that
// cannot run.
class WorkerThread : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(WorkerThread*)>;

    explicit WorkerThread(QObject* owner);
    ~WorkerThread() override;

    ThreadPriority priority() const { return priority_.load(); }
    void setPriority(ThreadPriority value);
    bool active() const { return active_; }
    void setActive(bool value);
    bool suspended() const { return suspended_; }
    void setSuspended(bool value);

    // The step after the component has been configured: starts the thread when
    // Active was recorded while loading.
    void beginLoading() { loading_ = true; }
    void loaded();

    bool stopRequested() const { return stopRequested_; }
    // The system thread id of the worker, 0 before it has started.
    pid_t threadId() const { return threadId_; }
    // For a body that wants to honour Suspended: waits while it is set.
    void waitWhileSuspended();

    // Maps a priority to the system's priority value.
    static int systemPriority(ThreadPriority priority);

    void setOnExecute(Callback callback) { onExecute_ = std::move(callback); }
    void setOnActivate(Callback callback) { onActivate_ = std::move(callback); }
    void setOnTerminate(Callback callback) { onTerminate_ = std::move(callback); }
    void setOnSuspend(Callback callback) { onSuspend_ = std::move(callback); }
    void setOnResume(Callback callback) { onResume_ = std::move(callback); }

protected:
    virtual void doActivate();
    virtual void doTerminate();
    virtual void doSuspend();
    virtual void doResume();
    virtual void doExecute();

private:
    Callback onExecute_;
    Callback onActivate_;
    Callback onTerminate_;
    Callback onSuspend_;
    Callback onResume_;
    static void* threadBody(void* self);
    void start();
    void stop();
    void applyPriority();

    std::atomic<ThreadPriority> priority_{ThreadPriority::tpNormal};
    bool active_ = false;
    bool suspended_ = false;
    bool loading_ = false;
    bool hasThread_ = false;
    pthread_t threadHandle_{};
    std::atomic<pid_t> threadId_{0};
    std::atomic<bool> stopRequested_{false};
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool gateClosed_ = false;
};

} // namespace sorvide::link
