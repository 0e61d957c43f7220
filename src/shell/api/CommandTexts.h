#pragma once

#include <QString>

namespace sorvide::shell {

// The texts the IDE composes for the interpreter around a path.
namespace CommandText {

// A path inside a string literal: backslashes doubled and double quotes
// escaped, so that no path can end the string; carriage returns and line
// feeds as \r and \n, so that no path can start another input line.
QString escapePath(const QString& path);

// "(load \"path\")". A path holding a CR or LF is refused with an AppError:
// a file is loaded by the name the user sees, or not at all.
QString loadCommandText(const QString& path);
// "(setdir \"dir\")"
QString setdirCommandText(const QString& dir);

} // namespace CommandText

} // namespace sorvide::shell
