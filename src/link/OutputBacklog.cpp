/*
 * Counts the pieces in flight between the reader and the user-interface thread under one mutex,
 * and keeps emptied pieces for refilling. take sleeps until give or stop signals freed_. reset
 * starts a new generation, so that late tickets of the old one change nothing.
 */
#include "OutputBacklog.h"

namespace sorvide::link {

int OutputBacklog::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return stopped_ || pending_ < kPlaces; });
    if (stopped_)
        return -1;
    ++pending_;
    return generation_;
}

void OutputBacklog::recycle(OutputBatch&& batch) {
    batch.blocks.clear();
    batch.units.clear(); // keeps its room
    batch.bytes = 0;
    std::lock_guard lock(mutex_);
    if (spares_.size() <= static_cast<std::size_t>(kPlaces))
        spares_.push_back(std::move(batch));
}

OutputBatch OutputBacklog::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty())
        return {};
    OutputBatch batch = std::move(spares_.back());
    spares_.pop_back();
    return batch;
}

void OutputBacklog::give(int ticket) {
    {
        std::lock_guard lock(mutex_);
        // Say take returned 3 and reset then moved the generation to 4: give(3) must leave the new
        // count alone, or it would fall below zero.
        if (ticket != generation_)
            return;
        --pending_;
    }
    freed_.notify_one();
}

void OutputBacklog::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    freed_.notify_all();
}

void OutputBacklog::reset() {
    std::lock_guard lock(mutex_);
    pending_ = 0;
    ++generation_;
    stopped_ = false;
}

int OutputBacklog::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

} // namespace sorvide::link
