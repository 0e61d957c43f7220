#pragma once

#include <QString>

// The text that loads a file into the interpreter: (load "path") with every
// backslash doubled and every double quote escaped. A path holding a CR or LF
// cannot travel as one command line: an EAppError says so.
QString LoadCommandText(const QString& path);
