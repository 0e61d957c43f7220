#pragma once

#include "LineAssembler.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace sorvide::link {

// The bound on output the reader has handed to the user-interface thread and
// that thread has not applied yet. The reader takes a place before it hands a
// piece over and waits while every place is taken, so a flood stays in the
// pipe and pushes back on the interpreter instead of piling up in memory. The
// user-interface thread only gives places back and never waits. Applied
// pieces come back to the reader, which fills their room again.
class OutputBacklog {
public:
    // Pieces in flight at most: enough to keep both threads busy.
    static constexpr int kPlaces = 4;

    // Reader: waits for a free place and takes it. Returns the ticket to give
    // it back with, or -1 once stopped.
    int take();
    // User-interface thread: the piece of this ticket is being applied. A
    // ticket from before the last reset frees nothing.
    void give(int ticket);
    // User-interface thread: a piece that has been applied, for the reader to
    // fill again.
    void recycle(OutputBatch&& batch);
    // Reader: an empty piece, with the room of an applied one when there is.
    OutputBatch spare();
    // Ends the reader's wait, now and at every later take, so that the reader
    // can be joined.
    void stop();
    // For a new reader: every place free, not stopped.
    void reset();
    int pending() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    int pending_ = 0;
    int generation_ = 0;
    bool stopped_ = false;
    std::vector<OutputBatch> spares_;
};

} // namespace sorvide::link
