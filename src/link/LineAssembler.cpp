#include "LineAssembler.h"

#include <QByteArrayView>
#include <cstring>

namespace sorvide::link {

void LineAssembler::begin(OutputBatch& out) {
    line_.clear();
    line_.reserve(kLineLimit);
    afterCarriageReturn_ = false;
    mark(out, OutputUnit::Kind::LineFeed);
}

void LineAssembler::mark(OutputBatch& out, OutputUnit::Kind kind) {
    out.units.push_back({kind, 0, 0});
}

void LineAssembler::store(OutputBatch& out, OutputUnit::Kind kind, const char* tail,
                          qsizetype tailSize) {
    qsizetype offset = out.text.size();
    if (line_.isEmpty()) {
        decodeLine(tail, tailSize, out.text);
    } else {
        line_.append(tail, tailSize);
        decodeLine(line_.constData(), line_.size(), out.text);
        line_.resize(0);
    }
    out.units.push_back({kind, offset, out.text.size() - offset});
}

void LineAssembler::feed(const char* data, qsizetype size, OutputBatch& out) {
    out.text.reserve(out.text.size() + size + line_.size());
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        if (p < q)
            afterCarriageReturn_ = false;
        // Text up to the limit is kept or stored straight from the read buffer.
        while (line_.size() + (q - p) >= kLineLimit) {
            qsizetype take = kLineLimit - line_.size();
            mark(out, OutputUnit::Kind::LineFeed);
            store(out, OutputUnit::Kind::Store, p, take);
            p += take;
        }
        if (q == end) {
            line_.append(p, q - p);
            break;
        }
        if (*q == '\r') {
            store(out, OutputUnit::Kind::Store, p, q - p);
            afterCarriageReturn_ = true;
        } else {
            if (!afterCarriageReturn_)
                store(out, OutputUnit::Kind::Store, p, q - p);
            mark(out, OutputUnit::Kind::LineFeed);
            afterCarriageReturn_ = false;
        }
        p = q + 1;
    }
    if (endsWithPrompt(line_.constData(), line_.size()))
        store(out, OutputUnit::Kind::Prompt, nullptr, 0);
    else
        mark(out, OutputUnit::Kind::NoPrompt);
    // Lines that outlive the read keep this string; give back what a long
    // partial line reserved.
    if (out.text.capacity() > 2 * out.text.size() + 64)
        out.text.squeeze();
}

void LineAssembler::end(OutputBatch& out) {
    store(out, OutputUnit::Kind::Store, nullptr, 0);
}

bool LineAssembler::endsWithPrompt(const char* line, qsizetype length) {
    if (length < 2 || line[length - 2] != '>' || line[length - 1] != ' ')
        return false;
    for (qsizetype i = 0; i < length - 2; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

void LineAssembler::decodeLine(const char* data, qsizetype size, QString& out) {
    if (size == 0)
        return;
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<const char*>(nul) - data;
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    if (!ascii && QByteArrayView(data, size).isValidUtf8())
        out.append(QString::fromUtf8(data, size));
    else
        out.append(QLatin1StringView(data, size));
}

} // namespace sorvide::link
