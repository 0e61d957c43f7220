/*
 * Turns the interpreter's raw bytes into a list of units: line feeds, decoded texts to store, and
 * a prompt or no-prompt mark that closes each piece. Begin comes first, Feed runs once per piece
 * read, and End stores what is left. An unfinished line and the carriage-return state carry over
 * from one Feed to the next.
 */
#include "LineAssembler.h"

#include <QByteArrayView>
#include <cstring>

void LineAssembler::Begin(OutputUnits& out) {
    line_.clear();
    line_.reserve(kLineLimit);
    afterCarriageReturn_ = false;
    out.push_back({OutputUnit::Kind::LineFeed, {}});
}

void LineAssembler::Store(OutputUnits& out, OutputUnit::Kind kind, const char* tail,
                          qsizetype tailSize) {
    // With nothing held back, the text is decoded straight from the caller's buffer without a
    // copy.
    if (line_.isEmpty()) {
        out.push_back({kind, DecodeLine(tail, tailSize)});
        return;
    }
    line_.append(tail, tailSize);
    out.push_back({kind, DecodeLine(line_.constData(), line_.size())});
    line_.resize(0);
}

void LineAssembler::Feed(const char* data, qsizetype size, OutputUnits& out) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        // Text after a carriage return makes the next line feed an ordinary one, which stores that
        // text.
        if (p < q)
            afterCarriageReturn_ = false;
        // Text up to the limit is kept or stored straight from the read buffer.
        while (line_.size() + (q - p) >= kLineLimit) {
            qsizetype take = kLineLimit - line_.size();
            out.push_back({OutputUnit::Kind::LineFeed, {}});
            Store(out, OutputUnit::Kind::Store, p, take);
            p += take;
        }
        if (q == end) {
            line_.append(p, q - p);
            break;
        }
        if (*q == '\r') {
            Store(out, OutputUnit::Kind::Store, p, q - p);
            afterCarriageReturn_ = true;
        } else {
            // In "ab\r\n" the carriage return has already stored "ab", so the line feed only
            // starts a new line. This also holds when the two bytes arrive in different pieces.
            if (!afterCarriageReturn_)
                Store(out, OutputUnit::Kind::Store, p, q - p);
            out.push_back({OutputUnit::Kind::LineFeed, {}});
            afterCarriageReturn_ = false;
        }
        p = q + 1;
    }
    if (EndsWithPrompt(line_.constData(), line_.size()))
        Store(out, OutputUnit::Kind::Prompt, nullptr, 0);
    else
        out.push_back({OutputUnit::Kind::NoPrompt, {}});
}

void LineAssembler::End(OutputUnits& out) {
    Store(out, OutputUnit::Kind::Store, nullptr, 0);
}

bool LineAssembler::EndsWithPrompt(const char* line, qsizetype length) {
    if (length < 2 || line[length - 2] != '>' || line[length - 1] != ' ')
        return false;
    // All before the "> " must be digits: "12> " and "> " are prompts, "a> " is not.
    for (qsizetype i = 0; i < length - 2; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

QString LineAssembler::DecodeLine(const char* data, qsizetype size) {
    // End can pass a null pointer with size 0, which must not reach memchr.
    if (size == 0)
        return {};
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<const char*>(nul) - data;
    // Bytes that are not valid UTF-8 are read as Latin-1, one character per byte, so none is
    // dropped.
    if (QByteArrayView(data, size).isValidUtf8())
        return QString::fromUtf8(data, size);
    return QString::fromLatin1(data, size);
}
