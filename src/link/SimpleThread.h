#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/types.h>

enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// A worker thread as a component owned by its window: the body runs
// OnActivate, OnExecute and OnTerminate on a POSIX thread.
//
// Suspended, on POSIX threads: there is no safe way to stop a running thread
// from outside, so Suspended acts as a gate. A thread started with Suspended
// set waits at the gate before its body and runs it once Suspended is
// cleared; setting Suspended while the body runs only records it, and the
// body pauses at its next call of WaitWhileSuspended, if it makes one.
// Stopping opens the gate with StopRequested set, so a thread that has not yet
// run its body ends without running it: a stop never waits for a thread that
// cannot run.
class TSimpleThread : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TSimpleThread*)>;

    explicit TSimpleThread(QObject* owner);
    ~TSimpleThread() override;

    TThreadPriority Priority() const { return priority_.load(); }
    void SetPriority(TThreadPriority value);
    bool Active() const { return active_; }
    void SetActive(bool value);
    bool Suspended() const { return suspended_; }
    void SetSuspended(bool value);

    // The step after the component has been configured: starts the thread when
    // Active was recorded while loading.
    void BeginLoading() { loading_ = true; }
    void Loaded();

    bool StopRequested() const { return stopRequested_; }
    // The system thread id of the worker, 0 before it has started.
    pid_t ThreadId() const { return threadId_; }
    // For a body that wants to honour Suspended: waits while it is set.
    void WaitWhileSuspended();

    // Maps a priority to the system's priority value.
    static int SystemPriority(TThreadPriority priority);

    TNotifyEvent OnExecute;
    TNotifyEvent OnActivate;
    TNotifyEvent OnTerminate;
    TNotifyEvent OnSuspend;
    TNotifyEvent OnResume;

protected:
    virtual void DoActivate();
    virtual void DoTerminate();
    virtual void DoSuspend();
    virtual void DoResume();
    virtual void DoExecute();

private:
    static void* ThreadBody(void* self);
    void Start();
    void Stop();
    void ApplyPriority();

    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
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
