/*
 * Works through a queue of file jobs on one thread. write() and remove() queue under mutex_ and
 * signal wake_; run() takes jobs from the front, does the disk work with the lock released, and
 * signals done_ once the queue is empty, which flush() waits for.
 */
#include "AutosaveWriter.h"

#include "AppError.h"
#include "TextFile.h"

#include <QFile>
#include <algorithm>

namespace sorvide::docs {

// thread_ is declared last, so the queue and its locks exist before run() starts.
AutosaveWriter::AutosaveWriter(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)), thread_([this] { run(); }) {}

AutosaveWriter::~AutosaveWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void AutosaveWriter::write(const QString& file, Producer producer) {
    {
        std::lock_guard lock(mutex_);
        auto waiting = std::find_if(jobs_.begin(), jobs_.end(),
                                    [&](const Job& job) { return job.file == file; });
        // The newer job takes the waiting one's place in the queue. A running job has already left
        // it, so a later one for its file is appended.
        if (waiting != jobs_.end())
            waiting->producer = std::move(producer);
        else
            jobs_.push_back({file, std::move(producer)});
    }
    wake_.notify_one();
}

void AutosaveWriter::remove(const QString& file) {
    write(file, Producer());
}

void AutosaveWriter::flush() {
    std::unique_lock lock(mutex_);
    // busy_ covers the job already taken off the queue. It is still set while the failure handler
    // runs, so a flush() from there would never return.
    done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void AutosaveWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping ends the loop only when no job is left.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        if (!job.producer) {
            QFile::remove(job.file);
        } else {
            try {
                writeFileReplacing(job.file, job.producer());
            } catch (const shell::AppError& error) {
                if (onFailure_)
                    onFailure_(job.file, error.message());
            }
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            done_.notify_all();
    }
}

} // namespace sorvide::docs
