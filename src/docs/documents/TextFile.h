#pragma once

#include "TextFormat.h"

#include <QString>

// Reads a source file; "Cannot open file %s" (an EAppError) when it cannot.
DecodedText ReadTextFile(const QString& path);

// Replaces a file without ever losing the old one: the bytes go to a temporary
// file beside it, every write checked and the whole forced to the disk, which
// is renamed over the old file only once it is complete; the old file's
// permissions are kept. Raises an EAppError with the system's message on
// failure (a full disk included), and the old file is then untouched.
void WriteFileReplacing(const QString& path, QByteArrayView bytes);
