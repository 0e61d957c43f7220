#pragma once

#include <QString>

// The texts the IDE composes for the interpreter around a path.
namespace CommandText {

// A path inside a string literal: backslashes doubled and double quotes
// escaped, so that no path can end the string; carriage returns and line
// feeds as \r and \n, so that no path can start another input line.
QString EscapePath(const QString& path);

// "(load \"path\")". A path holding a CR or LF is refused with an EAppError:
// a file is loaded by the name the user sees, or not at all.
QString LoadCommandText(const QString& path);
// "(setdir \"dir\")"
QString SetdirCommandText(const QString& dir);

} // namespace CommandText
