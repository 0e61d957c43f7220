#pragma once

#include <QString>
#include <QStringList>

// The string-list conversions every text to and from the interpreter relies on.
namespace StringList {

// Splits at CR, LF and CR LF; a final line break gives no extra empty line, and
// a NUL character ends the text.
QStringList Split(const QString& text);

// Every line followed by CR LF, the last one included.
QString Join(const QStringList& lines);

} // namespace StringList
