#pragma once

#include "AppError.h"
#include "TextFormat.h"

#include <QString>

namespace sorvide::docs {

// Reads a source file; "Cannot open file %s" (an AppError) when it cannot.
DecodedText readTextFile(const QString& path);

// A failed replacement of a file, with the system's error code.
class FileWriteError : public shell::AppError {
public:
    FileWriteError(QString message, int code) : AppError(std::move(message)), code_(code) {}
    int code() const { return code_; }
    // True when the file being busy or locked by another program, such as the
    // interpreter, can be the cause; a full disk or a read-only folder cannot.
    bool fileBusy() const;

private:
    int code_;
};

// Replaces a file without ever losing the old one: the bytes go to a temporary
// file beside it, every write checked and the whole forced to the disk, which
// is renamed over the old file only once it is complete; the old file's
// permissions are kept. Raises a FileWriteError with the system's message on
// failure (a full disk included), and the old file is then untouched.
void writeFileReplacing(const QString& path, QByteArrayView bytes);

} // namespace sorvide::docs
