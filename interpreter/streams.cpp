// Reading from string streams and from standard input, and the string
// functions that search and trim.
#include "eval.h"
#include "printer.h"
#include "reader.h"
#include "repl.h"

namespace sorvane {

namespace {

// A string stream as the reader's byte source.
class StreamSource : public CharSource {
public:
    // Keeps a reference, so the stream must outlive the source. Reading moves the stream's own
    // position, and the next source made on it goes on from there.
    explicit StreamSource(Stream& s) : s_(s) {}
    int get() override {
        // The cast keeps bytes from 128 up positive; a signed char of 255 would otherwise come out
        // as -1 and look like the end.
        return s_.pos < s_.text.size() ? static_cast<unsigned char>(s_.text[s_.pos++]) : -1;
    }
    int peek() override {
        return s_.pos < s_.text.size() ? static_cast<unsigned char>(s_.text[s_.pos]) : -1;
    }

private:
    Stream& s_;
};

// The stream argument i of a reading function: NIL and T are standard input.
Stream* streamArg(Args& a, size_t i) {
    // A null result means standard input, and each caller has to handle it before touching the
    // stream.
    if (i >= a.size() || a[i].isNil() || a[i].eq(S.t))
        return nullptr;
    if (!a[i].is(Type::Stream))
        a.bad(i, "a string stream");
    return a[i].as<Stream>();
}

// What a reading function gives at the end: an error unless eof-error-p is NIL.
Value atEnd(Args& a, size_t eofErrorAt) {
    // A missing eof-error-p counts as true. The argument after it is the value to return instead,
    // so (read s nil 0) gives 0 at the end of s; without it the result is a default Value.
    if (eofErrorAt >= a.size() || a[eofErrorAt].truthy())
        fail(a.who() + ": end of input");
    return eofErrorAt + 1 < a.size() ? a[eofErrorAt + 1] : Value();
}

Value read(Args& a) {
    Value form;
    Stream* s = streamArg(a, 0);
    bool got;
    if (s) {
        StreamSource source(*s);
        got = Reader(source).read(form);
    } else {
        got = readFromInput(form);
    }
    // Reaching the end is reported through got and not through form, because a form that was read
    // may itself be NIL.
    return got ? form : atEnd(a, 1);
}

Value readFromString(Args& a) {
    Stream s(a.string(0));
    StreamSource source(s);
    Value form;
    if (!Reader(source).read(form))
        return atEnd(a, 1);
    // The second value is the position in the string where the reader stopped, from which a caller
    // can go on.
    return values({form, Value::fix(static_cast<int64_t>(s.pos))});
}

Value readLine(Args& a) {
    Stream* s = streamArg(a, 0);
    if (!s)
        fail("read-line: only string streams can be read by line");
    // Tested before the search, so a text ending in a newline does not yield an extra empty line.
    if (s->pos >= s->text.size())
        return atEnd(a, 1);
    size_t lf = s->text.find('\n', s->pos);
    bool missing = lf == std::string::npos;
    std::string line = s->text.substr(s->pos, missing ? std::string::npos : lf - s->pos);
    // The newline is skipped but not returned. For "ab", newline, "cd" the first call returns "ab"
    // and sets the position to 3; the second returns "cd" with T as second value, because no
    // newline closed it, and sets the position to 5.
    s->pos = missing ? s->text.size() : lf + 1;
    return values({makeString(std::move(line)), missing ? S.t : Value()});
}

Value readChar(Args& a) {
    Stream* s = streamArg(a, 0);
    if (!s)
        fail("read-char: only string streams can be read by character");
    if (s->pos >= s->text.size())
        return atEnd(a, 1);
    // One byte is taken per call, so a character encoded in several bytes arrives in pieces.
    return Value::chr(static_cast<unsigned char>(s->text[s->pos++]));
}

// The characters of a bag: a string or a list of characters.
std::string bagOf(Args& a) {
    if (a[0].is(Type::String))
        return a[0].as<String>()->s;
    std::string bag;
    // An empty list gives an empty bag, with which trim() removes nothing.
    for (Value p = a[0]; isCons(p); p = nextCell(p)) {
        if (!car(p).isChar())
            a.bad(0, "a string or a list of characters");
        bag += static_cast<char>(car(p).charVal());
    }
    return bag;
}

Value trim(Args& a, bool left, bool right) {
    std::string bag = bagOf(a);
    const std::string& s = a.string(1);
    size_t from = 0, to = s.size();
    // The range [from, to) is kept. The left end moves first and neither loop passes the other
    // end, so a string made up only of bag characters becomes empty. With a space as bag, " a "
    // ends at from 1 and to 2.
    while (left && from < to && bag.find(s[from]) != std::string::npos)
        ++from;
    while (right && to > from && bag.find(s[to - 1]) != std::string::npos)
        --to;
    return makeString(s.substr(from, to - from));
}

Value stringSearch(Args& a) {
    const std::string& pattern = a.string(0);
    const std::string& s = a.string(1);
    size_t start = 0;
    for (size_t i = 2; i + 1 < a.size(); i += 2) {
        // The name is compared without a colon because intern() strips it from keywords.
        if (!a[i].is(Type::Symbol) || a[i].as<Symbol>()->name != "START" || !a[i + 1].isFix())
            fail("string-search: only :start and an integer may follow the strings");
        // A negative start is raised to 0 before the cast, which would otherwise make it a huge
        // offset.
        start = static_cast<size_t>(std::max<int64_t>(0, a[i + 1].fixVal()));
    }
    // The result counts from the beginning of the string and not from start: "a" in "banana" from
    // 2 is found at 3. A start equal to the length is still allowed and finds only an empty
    // pattern.
    size_t at = start > s.size() ? std::string::npos : s.find(pattern, start);
    return at == std::string::npos ? Value() : Value::fix(static_cast<int64_t>(at));
}

#define FN(...) []([[maybe_unused]] Args& a) -> Value { __VA_ARGS__ }

} // namespace

// READ-FROM-STRING and READ-LINE are registered through defineValuesBuiltin because they return
// their results with values(). The maximum of 3 for the reading functions leaves room for
// eof-error-p and the value that goes with it.
void initStreams() {
    const int many = -1;
    defineBuiltin("MAKE-STRING-INPUT-STREAM", FN(return make<Stream>(a.string(0));), 1, 1);
    defineBuiltin("READ", read, 0, 3);
    defineValuesBuiltin("READ-FROM-STRING", readFromString, 1, 3);
    defineValuesBuiltin("READ-LINE", readLine, 0, 3);
    defineBuiltin("READ-CHAR", readChar, 0, 3);
    defineBuiltin("STRING-TRIM", FN(return trim(a, true, true);), 2, 2);
    defineBuiltin("STRING-LEFT-TRIM", FN(return trim(a, true, false);), 2, 2);
    defineBuiltin("STRING-RIGHT-TRIM", FN(return trim(a, false, true);), 2, 2);
    defineBuiltin("STRING-SEARCH", stringSearch, 2, many);
}

} // namespace sorvane
