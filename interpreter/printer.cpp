/*
 * Turns a value into text by walking it recursively and appending to one string. printValue and
 * shortText start the walk, and toString goes through printValue. The length limit is shared in
 * g_cap, which both set before they call print. When the text outgrows it, checkLength throws
 * TooLong, which printValue turns into a Lisp error while shortText keeps the text so far and cuts
 * it.
 */
#include "printer.h"

#include "eval.h"
#include "sound.h"

#include <cstdio>

namespace sorvane {

namespace {

constexpr size_t maxPrinted = size_t{256} << 20;
// Limits nesting, not length: printList loops along the cdr, so a long flat list stays at one
// depth.
constexpr int maxPrintDepth = 10000;

// Raised when the text outgrows the current cap.
struct TooLong {};
size_t g_cap = maxPrinted;

// Runs after an element has been appended, so the text can overshoot the cap by that element.
void checkLength(const std::string& out) {
    if (out.size() > g_cap)
        throw TooLong{};
}

// The escapes written here are the ones Reader::readString undoes, so an escaped string reads back
// the same.
void printString(std::string& out, const std::string& s, bool escape) {
    if (!escape) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

void printChar(std::string& out, unsigned char c, bool escape) {
    if (!escape) {
        out += static_cast<char>(c);
        return;
    }
    out += "#\\";
    switch (c) {
    case ' ':
        out += "space";
        break;
    case '\n':
        out += "newline";
        break;
    case '\t':
        out += "tab";
        break;
    case '\r':
        out += "return";
        break;
    default:
        out += static_cast<char>(c);
    }
}

void print(std::string& out, const Value& v, bool escape, int depth);

void printList(std::string& out, const Value& v, bool escape, int depth) {
    const Value& head = car(v);
    // Only a list of exactly two elements is shortened: (quote a) prints as 'a, but (quote a b)
    // prints in full, since the short form would lose b.
    if ((head.eq(S.quote) || head.eq(S.function)) && isCons(cdr(v)) && cdr(cdr(v)).isNil()) {
        out += head.eq(S.quote) ? "'" : "#'";
        print(out, car(cdr(v)), escape, depth + 1);
        return;
    }
    out += '(';
    const Value* p = &v;
    bool first = true;
    while (isCons(*p)) {
        if (!first)
            out += ' ';
        first = false;
        print(out, car(*p), escape, depth + 1);
        // Also ends the printing of a list whose cdr leads back to itself, as each round adds text
        // until the cap is passed.
        checkLength(out);
        checkKeys();
        p = &cdr(*p);
    }
    // A last cdr other than NIL is written after a dot, as in (1 . 2).
    if (!p->isNil()) {
        out += " . ";
        print(out, *p, escape, depth + 1);
    }
    out += ')';
}

void print(std::string& out, const Value& v, bool escape, int depth) {
    if (depth > maxPrintDepth)
        throw LispError("structure nested too deeply to print");
    // NIL, small integers and characters are dealt with first, because the switch below reads the
    // type through obj().
    if (v.isNil()) {
        out += "NIL";
        return;
    }
    if (v.isFix()) {
        out += std::to_string(v.fixVal());
        return;
    }
    if (v.isChar()) {
        printChar(out, v.charVal(), escape);
        return;
    }
    switch (v.obj()->type) {
    case Type::Cons:
        printList(out, v, escape, depth);
        break;
    case Type::Symbol:
        if (escape && v.as<Symbol>()->keyword)
            out += ':';
        out += v.as<Symbol>()->name;
        break;
    case Type::String:
        printString(out, v.as<String>()->s, escape);
        break;
    case Type::Real:
        out += formatReal(v.as<Real>()->d);
        break;
    case Type::Vector: {
        out += "#(";
        bool first = true;
        for (const auto& item : v.as<Vector>()->items) {
            if (!first)
                out += ' ';
            first = false;
            print(out, item, escape, depth + 1);
            checkLength(out);
        }
        out += ')';
        break;
    }
    case Type::Closure: {
        auto* c = v.as<Closure>();
        out += c->macro ? "#<Macro " : "#<Closure ";
        out += c->name.isNil() ? "anonymous" : c->name.as<Symbol>()->name;
        out += '>';
        break;
    }
    case Type::Builtin:
        out += "#<Subr ";
        out += v.as<Builtin>()->name;
        out += '>';
        break;
    case Type::Sound:
        out += describeSound(*v.as<Sound>());
        break;
    case Type::Env:
        out += "#<Environment>";
        break;
    case Type::HashTable:
        out += "#<Hash-table: " + std::to_string(v.as<HashTable>()->count) + " entries>";
        break;
    case Type::Stream:
        out += "#<String-stream>";
        break;
    }
}

} // namespace

std::string formatReal(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    std::string s = buf;
    // Text made only of digits and a minus sign would read back as an integer, so 3 becomes 3.0.
    // 1e+20 contains an e and is left alone. Digits beyond the tenth significant one are rounded
    // away.
    if (s.find_first_not_of("-0123456789") == std::string::npos)
        s += ".0";
    return s;
}

void printValue(std::string& out, const Value& v, bool escape) {
    // Sets the cap afresh, so the call does not depend on what an earlier print left there.
    g_cap = maxPrinted;
    try {
        print(out, v, escape, 0);
    } catch (const TooLong&) {
        throw LispError("printed form too long");
    }
}

std::string toString(const Value& v, bool escape) {
    std::string s;
    printValue(s, v, escape);
    return s;
}

// Prints with the cap lowered to limit, then cuts. A string of 200 plain characters is appended
// whole, as the length is checked only between elements, and comes out as its first 80 bytes and
// three dots.
std::string shortText(const Value& v, size_t limit) {
    std::string s;
    g_cap = limit;
    try {
        print(s, v, true, 0);
    } catch (const TooLong&) {
    } catch (const LispError&) {
        // Nesting too deep to print does not raise a second error here; the text so far is kept
        // and marked with dots.
        s += "...";
    }
    g_cap = maxPrinted;
    if (s.size() > limit)
        s = s.substr(0, limit) + "...";
    return s;
}

} // namespace sorvane
