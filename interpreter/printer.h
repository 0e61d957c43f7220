// Printed representation of values.
#pragma once

#include "value.h"

#include <string>

namespace sorvane {

// Appends v to out. With escape, strings and characters are written so that
// the reader reads them back (prin1); without, as plain text (princ).
void printValue(std::string& out, const Value& v, bool escape);
std::string toString(const Value& v, bool escape = true);
std::string formatReal(double d);
// The printed form of v cut to at most limit bytes, for error messages.
std::string shortText(const Value& v, size_t limit = 80);

} // namespace sorvane
