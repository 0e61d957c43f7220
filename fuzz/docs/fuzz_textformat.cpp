// Any bytes read as a source file and saved again: the text survives, a second
// round trip changes nothing, and a file with one kind of line end that ends
// with it comes back byte for byte.
#include "TextFormat.h"

#include <cstdint>
#include <cstdlib>

using namespace sorvide::docs;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

struct LineEnds {
    int crlf = 0, cr = 0, lf = 0;
    int total() const { return crlf + cr + lf; }
};

LineEnds countLineEnds(QByteArrayView bytes) {
    LineEnds ends;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++ends.crlf;
            ++i;
        } else if (bytes[i] == '\r') {
            ++ends.cr;
        } else if (bytes[i] == '\n') {
            ++ends.lf;
        }
    }
    return ends;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));

    QByteArray copy = file.toByteArray();
    DecodedText decoded = decodeText(file);
    check(decoded.utf8.isValidUtf8());
    LineEnds in = countLineEnds(file);
    check(countLineEnds(decoded.utf8).total() == in.total());

    TextFormat format = decoded.format;
    QByteArray saved = encodeText(decoded.utf8, format);
    check(format == decoded.format);

    DecodedText again = decodeText(saved);
    check(again.format == decoded.format);
    TextFormat formatAgain = again.format;
    check(encodeText(again.utf8, formatAgain) == saved);

    int kinds = (in.crlf > 0) + (in.cr > 0) + (in.lf > 0);
    bool terminated = file.isEmpty() || file.back() == '\n' || file.back() == '\r';
    if (kinds <= 1 && terminated)
        check(saved == copy);
    return 0;
}
