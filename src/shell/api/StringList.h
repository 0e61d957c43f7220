#pragma once

#include <QString>
#include <QStringList>

namespace sorvide::shell {

// The string-list conversions every text to and from the interpreter relies on.
namespace StringList {

// Splits at CR, LF and CR LF; a final line break gives no extra empty line, and
// a NUL character ends the text.
QStringList split(const QString& text);

// Every line followed by CR LF, the last one included.
QString join(const QStringList& lines);

} // namespace StringList

} // namespace sorvide::shell
