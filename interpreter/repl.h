// The session: standard input as a byte source, the read-eval-print loop with
// its break levels, the key channel and the session commands.
#pragma once

#include "reader.h"

namespace sorvane {

// Standard input. Reading blocks until a line arrives; while it waits, the
// output is flushed and keys from the key channel are taken.
class Input : public CharSource {
public:
    explicit Input(int wakeFd) : wakeFd_(wakeFd) {}
    int get() override;
    int peek() override;
    bool atLineStart() const { return lineStart_; }
    // Drops the rest of the current line, unless it has just ended.
    void discardLine();
    bool readingForm = false; // a form has been begun but not finished

private:
    bool fill();
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool lineStart_ = true;
    bool discarding_ = false;
    bool pendingCR_ = false;
    int wakeFd_;
};

// Reads a form from standard input for (read); false at the end of the input.
bool readFromInput(Value& out);

// Runs the session until (exit) or the end of standard input; returns the
// exit status.
int runSession(int wakeFd);

// Starts the thread that watches the key channel named by SORVANE_KEY_FD, when
// there is one; each key is posted to g_pendingKey and wakes the input.
void startKeyChannel(int wakeFd);

} // namespace sorvane
