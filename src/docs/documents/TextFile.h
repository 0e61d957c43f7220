#pragma once

#include "TextFormat.h"

#include <QString>

namespace sorvide::docs {

// Reads a source file; "Cannot open file %s" (an AppError) when it cannot.
DecodedText readTextFile(const QString& path);

// Replaces a file without ever losing the old one: the bytes go to a temporary
// file beside it, every write checked and the whole forced to the disk, which
// is renamed over the old file only once it is complete; the old file's
// permissions are kept. Raises an AppError with the system's message on
// failure (a full disk included), and the old file is then untouched.
void writeFileReplacing(const QString& path, QByteArrayView bytes);

} // namespace sorvide::docs
