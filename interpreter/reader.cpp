/*
 * Turns program text into values by recursive descent. Reader::read skips blanks and comments and
 * passes the first character to readAfter, which chooses between list, string, quote, # form and
 * atom and comes back through readForm or readList for nested forms. Characters come from a source
 * with one character of lookahead, such as StringSource, which also counts lines. parseAtom
 * decides whether a token is an integer, a real, NIL or a symbol. Malformed input raises a
 * LispError, while input that ends before a form starts makes read return false.
 */
#include "reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sorvane {

// Returns the next byte as 0 to 255, or -1 at the end; going through unsigned char keeps high
// bytes from looking like the end. CR LF comes out as one '\n' and counts as one line, while a
// lone CR is passed on.
int StringSource::get() {
    if (pos_ >= text_.size())
        return -1;
    unsigned char c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
        c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '\n')
        ++line_;
    return c;
}

// Has to agree with get: at a CR LF pair it already answers '\n', though nothing is consumed.
int StringSource::peek() {
    if (pos_ >= text_.size())
        return -1;
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
        return '\n';
    return c;
}

// The end of input counts as a delimiter, which stops readToken there. '#' does not, so a#b is one
// token.
bool isDelimiter(int c) {
    return c < 0 || c <= ' ' || c == '(' || c == ')' || c == '"' || c == '\'' || c == ';' ||
           c == '`' || c == ',';
}

namespace {

bool isDigits(const std::string& s, size_t from, size_t to) {
    // An empty range is not a number, so a lone + or - becomes a symbol and 1e, with no exponent
    // digits, is not a real.
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// [+-]? digits
bool looksInteger(const std::string& s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    return isDigits(s, i, s.size());
}

// [+-]? (digits [. digits*] | . digits) [e [+-]? digits], with a dot or an exponent
bool looksReal(const std::string& s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    size_t intStart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    bool intDigits = i > intStart;
    bool dot = false, fracDigits = false;
    if (i < s.size() && s[i] == '.') {
        dot = true;
        ++i;
        size_t f = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        fracDigits = i > f;
    }
    if (!intDigits && !fracDigits)
        return false;
    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (!isDigits(s, i, s.size()))
            return false;
        exponent = true;
        i = s.size();
    }
    // The whole token must be used up and must have a dot or an exponent: 1. and .5 and 1e5 pass,
    // 12 and 1.5x do not.
    return i == s.size() && (dot || exponent);
}

std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Value readReal(const std::string& token) {
    double d = std::strtod(token.c_str(), nullptr);
    // A literal such as 1e999 overflows to infinity in strtod and is refused here.
    if (!std::isfinite(d))
        throw LispError("a number out of range: " + token.substr(0, 40));
    return makeReal(d);
}

} // namespace

Value parseAtom(const std::string& token) {
    if (looksInteger(token)) {
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // spoil the test below.
        errno = 0;
        long long n = std::strtoll(token.c_str(), nullptr, 10);
        if (errno == 0 && n <= Value::fixMax && n >= Value::fixMin)
            return Value::fix(n);
        // An integer too large for a small integer is read as a real: 99999999999999999999 becomes
        // 1e20.
        return readReal(token);
    }
    if (looksReal(token))
        return readReal(token);
    // Names are folded to upper case, so foo and FOO give the same symbol.
    std::string name = upper(token);
    if (name == "NIL")
        return Value();
    return intern(name);
}

// Returns the next significant character without consuming it, or a negative value at the end. '#'
// is the exception: it must be consumed to see whether '|' follows, and bit 0x100, outside the
// byte range, tells readAfter that it is gone.
int Reader::skipSpace() {
    for (;;) {
        int c = src_.peek();
        if (c < 0)
            return c;
        if (c <= ' ') {
            src_.get();
        } else if (c == ';') {
            // Takes the line end too, or stops at the end of input, which the next peek reports.
            while (c >= 0 && c != '\n')
                c = src_.get();
        } else if (c == '#') {
            src_.get();
            if (src_.peek() != '|')
                return '#' | 0x100; // a consumed '#' that starts a dispatch form
            src_.get();
            skipBlockComment();
        } else {
            return c;
        }
    }
}

void Reader::skipBlockComment() {
    // The opening #| is already consumed. Comments nest, so each inner #| needs its own |# before
    // the outer one can end.
    int depth = 1;
    int prev = 0;
    for (;;) {
        int c = src_.get();
        if (c < 0)
            throw LispError("unexpected end of input in a #| comment");
        if (prev == '|' && c == '#') {
            if (--depth == 0)
                return;
            // Clearing c keeps one character from serving in two pairs: in |#| the # closes a
            // comment and does not open another with the second bar.
            c = 0;
        } else if (prev == '#' && c == '|') {
            ++depth;
            c = 0;
        }
        prev = c;
    }
}

bool Reader::read(Value& out) {
    int c = skipSpace();
    if (c < 0)
        return false;
    // Taken after blanks and comments, so it is the line on which the form itself starts.
    formLine_ = src_.line();
    if (c == ')') {
        // Consumed before the error is thrown, so reading on from the same source does not meet
        // the same parenthesis again.
        src_.get();
        throw LispError("unbalanced input: a ) without a matching (");
    }
    out = readAfter(c, 0);
    return true;
}

// first has been consumed by the caller and goes in without a delimiter test.
std::string Reader::readToken(int first) {
    std::string token(1, static_cast<char>(first));
    while (!isDelimiter(src_.peek()))
        token += static_cast<char>(src_.get());
    return token;
}

Value Reader::readForm(int depth) {
    return readAfter(skipSpace(), depth);
}

// c must come straight from skipSpace: still unread, unless it is the marked '#'. That case
// therefore has to branch off before the get below, which would otherwise swallow the character
// after the '#'.
Value Reader::readAfter(int c, int depth) {
    if (depth > maxDepth)
        throw LispError("input nested too deeply (more than " + std::to_string(maxDepth) +
                        " levels)");
    if (c < 0)
        throw LispError("unexpected end of input: a ( without a matching )");
    if (c == ('#' | 0x100))
        return readDispatch(depth);
    src_.get();
    switch (c) {
    case '(':
        return readList(depth, ')');
    case ')':
        throw LispError("unbalanced input: a ) without a matching (");
    case '"':
        return readString();
    case '\'':
        // 'x becomes a two-element list headed by S.quote, the shape printList shortens again.
        return cons(S.quote, cons(readForm(depth + 1), Value()));
    case '`':
        return cons(S.backquote, cons(readForm(depth + 1), Value()));
    case ',':
        if (src_.peek() == '@') {
            src_.get();
            return cons(S.commaAt, cons(readForm(depth + 1), Value()));
        }
        return cons(S.comma, cons(readForm(depth + 1), Value()));
    default:
        return parseAtom(readToken(c));
    }
}

// Expects the opening parenthesis to be consumed, and consumes the closing one itself.
Value Reader::readList(int depth, int close) {
    ListBuilder list;
    for (;;) {
        int c = skipSpace();
        if (c < 0)
            throw LispError("unexpected end of input: a ( without a matching )");
        if (c == close) {
            src_.get();
            return list.take();
        }
        if (c == '.') {
            src_.get();
            // A dot followed by a delimiter marks a dotted tail, as in (a . b); otherwise it
            // starts a token, as in (a .5).
            if (isDelimiter(src_.peek())) {
                if (list.empty())
                    throw LispError("misplaced dot in a list");
                list.end(readForm(depth + 1));
                // Exactly one form may follow the dot, so (a . b c) is refused.
                if (skipSpace() != close)
                    throw LispError("misplaced dot in a list");
                src_.get();
                return list.take();
            }
            list.push(parseAtom(readToken('.')));
            continue;
        }
        list.push(readAfter(c, depth + 1));
    }
}

Value Reader::readString() {
    std::string s;
    for (;;) {
        int c = src_.get();
        if (c < 0)
            throw LispError("unexpected end of input in a string");
        if (c == '"')
            return makeString(std::move(s));
        if (c == '\\') {
            c = src_.get();
            if (c < 0)
                throw LispError("unexpected end of input in a string");
            // Other escaped characters stand for themselves, which covers \" and \\. Unescaped
            // line breaks are kept in the string.
            switch (c) {
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            default:
                break;
            }
        }
        s += static_cast<char>(c);
    }
}

Value Reader::readDispatch(int depth) {
    int c = src_.get();
    switch (c) {
    case '\'':
        return cons(S.function, cons(readForm(depth + 1), Value()));
    case '(': {
        // The elements are read as a list first and then copied into the vector.
        Value list = readList(depth, ')');
        std::vector<Value> items;
        for (Value p = list; isCons(p); p = cdr(p))
            items.push_back(car(p));
        return makeVector(std::move(items));
    }
    case '\\': {
        // Taken as it is, so delimiters can be written too, as in #\( or #\;.
        int first = src_.get();
        if (first < 0)
            throw LispError("unexpected end of input after #\\");
        // A delimiter right after it means a single character, whose case is kept; otherwise the
        // token is a name in any case, as in #\Space.
        if (isDelimiter(src_.peek()))
            return Value::chr(static_cast<unsigned char>(first));
        std::string name = upper(readToken(first));
        static const std::pair<const char*, unsigned char> names[] = {
            {"SPACE", ' '},     {"NEWLINE", '\n'}, {"TAB", '\t'},  {"RETURN", '\r'},
            {"LINEFEED", '\n'}, {"NUL", 0},        {"ESCAPE", 27}, {"BACKSPACE", 8}};
        for (const auto& [n, code] : names)
            if (name == n)
                return Value::chr(code);
        throw LispError("unknown character name #\\" + name.substr(0, 40));
    }
    default:
        if (c < 0)
            throw LispError("unexpected end of input after #");
        // Characters that would not show are given by their decimal code, so # before a line end
        // is reported as #\10.
        std::string shown =
            c > ' ' && c < 127 ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c);
        throw LispError("unknown # syntax: #" + shown);
    }
}

} // namespace sorvane
