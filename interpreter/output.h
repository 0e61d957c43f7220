// Standard output with CR LF line ends, buffered and flushed at prompts.
#pragma once

#include <string>

namespace sorvane {

void outText(const std::string& text); // '\n' becomes CR LF
void outFreshLine();                   // starts a new line unless at the start of one
void outFlush();
void outError(const std::string& message); // "error: " + message on a line of its own
// Marks the cursor as being at the start of a line (after a prompt the user's
// own line end follows).
void outAtLineStart();
bool outIsAtLineStart();

} // namespace sorvane
