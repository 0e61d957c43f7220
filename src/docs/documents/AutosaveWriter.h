#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sorvide::docs {

// Writes recovery files on a thread of its own, so that a large document's
// autosave costs the user-interface thread only the copy of its text. Jobs
// for one file run in the order they were given; a write still waiting is
// replaced by a newer write or a removal of the same file.
class AutosaveWriter {
public:
    // Makes the bytes to write; runs on the writer's thread.
    using Producer = std::function<QByteArray()>;
    // Told of a failed write, with the file and the system's message, on the
    // writer's thread.
    using FailureHandler = std::function<void(const QString& file, const QString& message)>;

    explicit AutosaveWriter(FailureHandler onFailure = {});
    AutosaveWriter(const AutosaveWriter&) = delete;
    AutosaveWriter& operator=(const AutosaveWriter&) = delete;
    // Finishes every job given, then ends the thread.
    ~AutosaveWriter();

    // Replaces the file atomically with what the producer makes.
    void write(const QString& file, Producer producer);
    void remove(const QString& file);
    // Returns once every job given so far is done.
    void flush();

private:
    struct Job {
        QString file;
        Producer producer; // empty for a removal
    };
    void run();

    FailureHandler onFailure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sorvide::docs
