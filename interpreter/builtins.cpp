// Built-in functions: numbers, lists, predicates, strings, arrays, symbols.
#include "eval.h"
#include "output.h"
#include "printer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <random>

namespace sorvane {

namespace {

// Truth is the symbol T held in S.t and falsity is nil, which a default-constructed Value stands
// for throughout these functions.
Value boolean(bool b) {
    return b ? S.t : Value();
}

Value number(double d) {
    return makeReal(d);
}

bool isNumber(const Value& v) {
    return v.isFix() || v.is(Type::Real);
}

// True for no arguments at all, so (+) and (*) take the integer path and return their starting
// values 0 and 1 as integers.
bool allIntegers(Args& a) {
    for (auto& v : a)
        if (!v.isFix())
            return false;
    return true;
}

// Arithmetic functions call this first, so a wrong type is reported with its argument index before
// any work is done. The code after such a check goes on as if bad() does not return.
void checkNumbers(Args& a) {
    for (size_t i = 0; i < a.size(); ++i)
        if (!isNumber(a[i]))
            a.bad(i, "a number");
}

// Integers are summed exactly in 64 bits. If that overflows or leaves the integer range, the sum
// is done again from the arguments as a real, because the integer sum has wrapped by then.
Value add(Args& a) {
    checkNumbers(a);
    if (allIntegers(a)) {
        int64_t sum = 0;
        bool overflow = false;
        for (auto& v : a)
            overflow = overflow || __builtin_add_overflow(sum, v.fixVal(), &sum);
        // Both tests are needed: the flag catches a sum that wrapped 64 bits, the range test one
        // that still fits int64_t but passes the limits of Value::fix.
        if (!overflow && sum <= Value::fixMax && sum >= Value::fixMin)
            return Value::fix(sum);
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a.number(i);
    return number(sum);
}

// With one argument the result is its negation, got by starting from 0 and subtracting from index
// 0. With more, the first is the start: (- 10 3 2) goes 10, 7, 5. Registration requires at least
// one argument, which a[0] depends on.
Value subtract(Args& a) {
    checkNumbers(a);
    if (allIntegers(a)) {
        int64_t r = a.size() == 1 ? 0 : a[0].fixVal();
        bool overflow = false;
        for (size_t i = a.size() == 1 ? 0 : 1; i < a.size(); ++i)
            overflow = overflow || __builtin_sub_overflow(r, a[i].fixVal(), &r);
        if (!overflow && r <= Value::fixMax && r >= Value::fixMin)
            return Value::fix(r);
    }
    double r = a.size() == 1 ? 0 : a.number(0);
    for (size_t i = a.size() == 1 ? 0 : 1; i < a.size(); ++i)
        r -= a.number(i);
    return number(r);
}

// Same scheme as add, with 1 as the start: an exact integer product if it fits, otherwise the
// product is worked out afresh in reals.
Value multiply(Args& a) {
    checkNumbers(a);
    if (allIntegers(a)) {
        int64_t r = 1;
        bool overflow = false;
        for (auto& v : a)
            overflow = overflow || __builtin_mul_overflow(r, v.fixVal(), &r);
        if (!overflow && r <= Value::fixMax && r >= Value::fixMin)
            return Value::fix(r);
    }
    double r = 1;
    for (size_t i = 0; i < a.size(); ++i)
        r *= a.number(i);
    return number(r);
}

// Integers divide to a truncated integer, as in the small Lisps of old.
Value divide(Args& a) {
    checkNumbers(a);
    // Index of the first divisor. A single argument is itself the divisor of 1, so (/ 4.0) is
    // 0.25.
    size_t first = a.size() == 1 ? 0 : 1;
    // All divisors are tested before the first division. The integer loop below depends on this,
    // since dividing an integer by zero is undefined in C++.
    for (size_t i = first; i < a.size(); ++i)
        if (a.number(i) == 0)
            fail("division by zero");
    // Truncation happens at every step and goes toward zero: (/ 20 3 2) gives 6, then 3, and (/ -7
    // 2) gives -3.
    if (allIntegers(a)) {
        int64_t r = a.size() == 1 ? 1 : a[0].fixVal();
        for (size_t i = first; i < a.size(); ++i) {
            // The negation of fixMin lies above fixMax. Unlike add and multiply, which turn to
            // reals, division raises an error here.
            if (r == Value::fixMin && a[i].fixVal() == -1)
                fail("integer overflow");
            r /= a[i].fixVal();
        }
        return Value::fix(r);
    }
    double r = a.size() == 1 ? 1 : a.number(0);
    for (size_t i = first; i < a.size(); ++i)
        r /= a.number(i);
    return number(r);
}

// The remainder has the sign of the dividend, the modulo that of the divisor. Both start from the
// C++ remainder, and modulo adds the divisor when the signs differ: -7 and 3 give -1, then -1 + 3
// = 2.
Value remainderOrModulo(Args& a, bool modulo) {
    checkNumbers(a);
    if (a.number(1) == 0)
        fail("division by zero");
    if (allIntegers(a)) {
        int64_t x = a[0].fixVal(), y = a[1].fixVal();
        // The remainder by -1 is zero for every integer. Answering early also keeps the smallest
        // int64_t from meeting % -1, which is undefined in C++.
        if (y == -1)
            return Value::fix(0);
        int64_t r = x % y;
        if (modulo && r != 0 && ((r < 0) != (y < 0)))
            r += y;
        return Value::fix(r);
    }
    double x = a.number(0), y = a.number(1);
    // fmod also takes the sign of the dividend, so the same correction applies: -7.5 and 2 give
    // -1.5, then 0.5 for modulo.
    double r = std::fmod(x, y);
    if (modulo && r != 0 && ((r < 0) != (y < 0)))
        r += y;
    return number(r);
}

// Only neighbours are compared, which is enough for an ordering: (< 1 3 2) passes 1 < 3 and fails
// on 3 < 2. One argument has no neighbour and gives T. The comparison is a generic lambda because
// it is called with int64_t as well as double.
template <class Cmp> Value compare(Args& a, Cmp cmp) {
    checkNumbers(a);
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        // Two integers are compared as int64_t, since a double cannot tell apart all integers
        // beyond 2^53. A pair with a real in it is compared as doubles.
        bool ok = a[i].isFix() && a[i + 1].isFix() ? cmp(a[i].fixVal(), a[i + 1].fixVal())
                                                   : cmp(a.number(i), a.number(i + 1));
        if (!ok)
            return Value();
    }
    return S.t;
}

// Every pair has to be tested, not just neighbours: in (/= 1 2 1) the neighbours differ but the
// first and last are equal.
Value notEqual(Args& a) {
    checkNumbers(a);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            if (a.number(i) == a.number(j))
                return Value();
    return S.t;
}

// Remembers the index of the best argument and returns that argument itself, so its type is kept:
// (max 1 2.5 2) is 2.5. The comparison is strict, so the first of equal values wins and (max 1
// 1.0) is 1.
Value minMax(Args& a, bool wantMax) {
    checkNumbers(a);
    size_t best = 0;
    for (size_t i = 1; i < a.size(); ++i)
        if (wantMax ? a.number(i) > a.number(best) : a.number(i) < a.number(best))
            best = i;
    return a[best];
}

// Turns a NaN into a Lisp error naming the function, for example from the sine of an infinity. An
// infinite result passes through.
Value realResult(double r, const char* who) {
    if (std::isnan(r))
        fail(std::string(who) + ": the result is not a number");
    return number(r);
}

enum class Rounding { Floor, Ceiling, Truncate, Round };

// C++ division truncates toward zero and leaves a remainder with the sign of x, so each mode only
// has to decide whether to move q by one. The caller must have ruled out y = 0 and fixMin divided
// by -1.
int64_t roundQuotient(int64_t x, int64_t y, Rounding mode) {
    int64_t q = x / y, r = x % y;
    if (r == 0)
        return q;
    // The sign of the exact quotient is taken from r and y because q may be 0: for -1 and 2, q is
    // 0 and r is -1, and floor must give -1.
    bool negative = (r < 0) != (y < 0);
    switch (mode) {
    case Rounding::Floor:
        return negative ? q - 1 : q;
    case Rounding::Ceiling:
        return negative ? q : q + 1;
    case Rounding::Truncate:
        return q;
    case Rounding::Round: {
        // |r| against |y| / 2, halves to the even quotient
        uint64_t twice = 2 * static_cast<uint64_t>(r < 0 ? -r : r);
        uint64_t whole = static_cast<uint64_t>(y < 0 ? -y : y);
        // For 7 and 2, q is 3 and r is 1: twice equals whole and q is odd, so the result is 4. For
        // 5 and 2, q is 2, which is even and stays.
        bool away = twice > whole || (twice == whole && (q & 1) != 0);
        return away ? (negative ? q - 1 : q + 1) : q;
    }
    }
    // The four modes all return inside the switch; this gives the function a result on the
    // remaining path.
    return q;
}

// floor, ceiling, truncate and round: the quotient as an integer and the
// remainder as a second value.
Value divideToInteger(Args& a, Rounding mode) {
    // A missing divisor counts as 1, so (floor 2.5) gives 2 and 0.5.
    checkNumbers(a);
    if (a.size() > 1 && a.number(1) == 0)
        fail(a.who() + ": division by zero");
    if (allIntegers(a)) {
        int64_t x = a[0].fixVal(), y = a.size() > 1 ? a[1].fixVal() : 1;
        if (x == Value::fixMin && y == -1)
            fail("integer overflow");
        int64_t q = roundQuotient(x, y, mode);
        // The remainder follows from the rounded quotient, so x = q * y + remainder holds in each
        // mode: -7 and 2 give -4 and 1 under floor, -3 and -1 under truncate.
        return values({Value::fix(q), Value::fix(x - q * y)});
    }
    double x = a.number(0), y = a.size() > 1 ? a.number(1) : 1;
    double ratio = x / y, q = 0;
    switch (mode) {
    case Rounding::Floor:
        q = std::floor(ratio);
        break;
    case Rounding::Ceiling:
        q = std::ceil(ratio);
        break;
    case Rounding::Truncate:
        q = std::trunc(ratio);
        break;
    case Rounding::Round:
        // nearbyint uses the current floating-point rounding mode, by default halves to even,
        // which matches the integer path: 2.5 gives 2 and 3.5 gives 4.
        q = std::nearbyint(ratio);
        break;
    }
    // The test must come before the cast, as converting a double outside the range of int64_t is
    // undefined. It is written as a negation so that a NaN, which fails every comparison, is
    // rejected too.
    if (!(q >= static_cast<double>(Value::fixMin) && q <= static_cast<double>(Value::fixMax)))
        fail(a.who() + ": " + shortText(a[0]) + " does not fit an integer");
    return values({Value::fix(static_cast<int64_t>(q)), number(x - q * y)});
}

// One engine serves the whole process. It is seeded from the system on the first call, so random
// numbers differ from run to run.
std::mt19937_64& rng() {
    static std::mt19937_64 engine(std::random_device{}());
    return engine;
}

Value expt(Args& a) {
    checkNumbers(a);
    // Zero to a negative power is caught here because pow would return an infinity, which
    // realResult lets through.
    if (a.number(0) == 0 && a.number(1) < 0)
        fail("expt: division by zero");
    // Exact power by repeated squaring, where each set bit of the exponent multiplies the current
    // square into r. For 3 to the 5th: r = 3, base 9, base 81, r = 243. A negative exponent goes
    // to the real path below.
    if (allIntegers(a) && a[1].fixVal() >= 0) {
        int64_t base = a[0].fixVal(), e = a[1].fixVal(), r = 1;
        bool overflow = false;
        while (e > 0 && !overflow) {
            if (e & 1)
                overflow = __builtin_mul_overflow(r, base, &r);
            e >>= 1;
            // Squares only while exponent bits remain, since a square nobody uses could raise a
            // false overflow: for 2 to the 32nd the base ends at 2^32, and one more squaring would
            // pass 64 bits.
            if (e > 0)
                overflow = overflow || __builtin_mul_overflow(base, base, &base);
        }
        if (!overflow && r <= Value::fixMax && r >= Value::fixMin)
            return Value::fix(r);
        return number(std::pow(a.number(0), a.number(1)));
    }
    // A negative base with a fractional exponent, as in (expt -8 0.5), makes pow return a NaN,
    // which becomes an error here.
    return realResult(std::pow(a.number(0), a.number(1)), "expt");
}

// --- lists ---

const Value& listArg(Args& a, size_t i) {
    // Looks at the first cell only. A dotted tail is not reported; loops that test isCons simply
    // stop at it.
    if (!a[i].isNil() && !isCons(a[i]))
        a.bad(i, "a list");
    return a[i];
}

// letters: the a and d letters of c...r, applied from the last one.
Value cxr(Args& a, const char* letters, size_t n) {
    Value v = a[0];
    // Walks the letters from last to first, as nested calls would run: for CADR on (1 2 3) the D
    // gives (2 3), then the A gives 2. The type is checked at each step, with nil allowed.
    for (const char* p = letters + n; p-- != letters;) {
        if (!v.isNil() && !isCons(v))
            fail(a.who() + ": a list expected, got " + shortText(v));
        v = *p == 'A' ? car(v) : cdr(v);
    }
    return v;
}

// Built from the back, so that each new cell already has its tail. With from equal to the argument
// count the result is nil.
Value listFrom(Args& a, size_t from) {
    Value r;
    for (size_t i = a.size(); i-- > from;)
        r = cons(a[i], std::move(r));
    return r;
}

// The length of a string is its size in bytes. For a list the cells are counted, and a dotted tail
// is not included.
size_t lengthOf(const Value& v, const char* who) {
    if (v.is(Type::String))
        return v.as<String>()->s.size();
    if (v.is(Type::Vector))
        return v.as<Vector>()->items.size();
    if (!v.isNil() && !isCons(v))
        fail(std::string(who) + ": a sequence expected, got " + shortText(v));
    size_t n = 0;
    for (const Value* p = &v; isCons(*p); p = &nextCell(*p)) {
        ++n;
        // Polling the keys at every cell lets a long count be interrupted; on a circular list the
        // loop has no other way out.
        checkKeys();
    }
    return n;
}

// Copies the cells of all lists but the last, which becomes the tail as it is. The last argument
// is therefore shared with the result and need not be a list: (append '(1) 2) gives (1 . 2).
Value appendLists(Args& a) {
    if (a.size() == 0)
        return Value();
    ListBuilder list;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        listArg(a, i);
        for (const Value* p = &a[i]; isCons(*p); p = &nextCell(*p)) {
            list.push(car(*p));
            checkKeys();
        }
    }
    list.end(a[a.size() - 1]);
    return list.take();
}

// Serves MAPCAR and MAPC. Each round takes one item from every list and calls the function, until
// the shortest list runs out: lists of 3 and 2 items give 2 calls. At least one list is needed,
// since only a list running out ends the loop; the minimum of two arguments in the registration
// sees to that.
Value mapLists(Args& a, bool collect) {
    std::vector<Value> lists(a.begin() + 1, a.end());
    for (size_t i = 1; i < a.size(); ++i)
        listArg(a, i);
    std::vector<Value> results;
    std::vector<Value> args(lists.size());
    for (;;) {
        for (size_t i = 0; i < lists.size(); ++i) {
            // Arguments already gathered in this round are dropped when a later list is empty.
            // MAPC returns its first list argument from the start, not the place reached.
            if (!isCons(lists[i]))
                return collect ? list(std::move(results)) : a[1];
            args[i] = car(lists[i]);
            lists[i] = nextCell(lists[i]);
        }
        // The qualified name keeps std::apply out of the overload set, which the std::vector
        // argument could otherwise bring in through argument-dependent lookup.
        Value r = sorvane::apply(a[0], args);
        if (collect)
            results.push_back(std::move(r));
    }
}

// The last argument is a list that is spread out after the others: (apply f 1 '(2 3)) calls f with
// 1, 2 and 3. Stepping back from the end needs the two arguments that the registration demands.
Value applyFn(Args& a) {
    std::vector<Value> args(a.begin() + 1, a.end() - 1);
    for (Value p = listArg(a, a.size() - 1); isCons(p); p = nextCell(p))
        args.push_back(car(p));
    return sorvane::apply(a[0], args);
}

// Sorts a copy of the items and returns a new vector or list of the same kind as the argument,
// whose own cells or items stay as they were.
Value sortList(Args& a) {
    std::vector<Value> items;
    bool vector = a[0].is(Type::Vector);
    if (vector)
        items = a[0].as<Vector>()->items;
    else
        for (Value p = listArg(a, 0); isCons(p); p = nextCell(p))
            items.push_back(car(p));
    Value pred = a[1];
    std::vector<Value> scratch(items.size());
    // A merge sort that only needs the predicate to say "less".
    for (size_t width = 1; width < items.size(); width *= 2) {
        // Merges neighbouring runs of the current width. The min calls cut the runs at the end:
        // with 5 items and width 2, the second pair has lo 4 and both mid and hi 5, so the single
        // item is just copied.
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, items.size());
            size_t hi = std::min(lo + 2 * width, items.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // The predicate is asked whether the right item is less than the left one. On nil
                // the left item goes first, so equal items keep their order and the sort is
                // stable.
                Value args[2] = {items[j], items[i]};
                checkKeys();
                scratch[k++] = apply(pred, args, 2).truthy() ? items[j++] : items[i++];
            }
            while (i < mid)
                scratch[k++] = items[i++];
            while (j < hi)
                scratch[k++] = items[j++];
        }
        // Each pass has filled every slot of scratch, so after the swap items holds the longer
        // runs, and after the last pass the sorted result.
        std::swap(items, scratch);
    }
    if (vector)
        return makeVector(std::move(items));
    return list(std::move(items));
}

Value subseq(Args& a) {
    int64_t start = a.integer(1);
    int64_t len = static_cast<int64_t>(lengthOf(a[0], "subseq"));
    // A missing or nil end means the length of the sequence.
    int64_t end = a.size() > 2 && !a[2].isNil() ? a.integer(2) : len;
    // Together these three tests give 0 <= start <= end <= length, which the casts, iterator
    // offsets and list walk below depend on. Equal indexes give an empty result.
    if (start < 0 || end > len || start > end)
        fail("subseq: indexes " + std::to_string(start) + " to " + std::to_string(end) +
             " out of range for a length of " + std::to_string(len));
    if (a[0].is(Type::String))
        return makeString(a[0].as<String>()->s.substr(static_cast<size_t>(start),
                                                      static_cast<size_t>(end - start)));
    if (a[0].is(Type::Vector)) {
        const auto& items = a[0].as<Vector>()->items;
        return makeVector(std::vector<Value>(items.begin() + start, items.begin() + end));
    }
    std::vector<Value> items;
    Value p = a[0];
    // Walks from the head, skipping the cells before start, and stops at end, so the cells after
    // it are not visited.
    for (int64_t i = 0; i < end; ++i, p = nextCell(p))
        if (i >= start)
            items.push_back(car(p));
    return list(std::move(items));
}

// --- strings and output ---

std::string textOf(const Value& v, const char* who) {
    if (v.is(Type::String))
        return v.as<String>()->s;
    if (v.is(Type::Symbol))
        return v.as<Symbol>()->name;
    // Nil needs its own case because it is not an object of type Symbol, though it has a name like
    // one.
    if (v.isNil())
        return "NIL";
    if (v.isChar())
        return std::string(1, static_cast<char>(v.charVal()));
    fail(std::string(who) + ": a string expected, got " + shortText(v));
}

// The cast to unsigned char is required, as toupper and tolower are undefined for negative values
// other than EOF. The work is done on a copy, so the argument keeps its text.
Value changeCase(Args& a, int (*op)(int)) {
    std::string s = textOf(a[0], a.who().c_str());
    for (auto& c : s)
        c = static_cast<char>(op(static_cast<unsigned char>(c)));
    return makeString(std::move(s));
}

Value format(Args& a) {
    // The text is gathered in full before any of it is written, so an error halfway through the
    // control string prints nothing. Arguments left over at the end are ignored.
    const std::string& control = a.string(1);
    std::string out;
    size_t next = 2;
    auto arg = [&]() -> Value& {
        if (next >= a.size())
            fail("format: too few arguments for the control string");
        return a[next++];
    };
    for (size_t i = 0; i < control.size(); ++i) {
        // A tilde as the very last character has no directive after it and is copied as plain
        // text.
        if (control[i] != '~' || i + 1 == control.size()) {
            out += control[i];
            continue;
        }
        switch (std::tolower(static_cast<unsigned char>(control[++i]))) {
        case 'a':
            printValue(out, arg(), false);
            break;
        case 's':
            printValue(out, arg(), true);
            break;
        case 'd':
            printValue(out, arg(), false); // a non-integer prints as by ~a
            break;
        case 'f':
            out += formatReal(toNumber(arg(), "format"));
            break;
        case '%':
            out += '\n';
            break;
        case '&':
            // A new line only if the text is not already at the start of one. While nothing has
            // been gathered yet, that depends on the output so far; when the result is a string,
            // its beginning counts as a line start.
            if (!out.empty() ? out.back() != '\n' : (a[0].truthy() && !outIsAtLineStart()))
                out += '\n';
            break;
        case '~':
            out += '~';
            break;
        default:
            fail(std::string("format: unknown directive ~") + control[i]);
        }
    }
    // A nil destination returns the text as a string; any other value writes it to the output and
    // returns nil.
    if (a[0].isNil())
        return makeString(std::move(out));
    outText(out);
    return Value();
}

// PRINT puts a new line before the value and a space after it, while PRIN1 and PRINC add neither.
// The value itself is returned, so a call can stand inside another expression.
Value printOut(Args& a, bool escape, bool newline) {
    std::string s = newline ? "\n" : "";
    printValue(s, a[0], escape);
    if (newline)
        s += ' ';
    outText(s);
    return a[0];
}

Value stringCompare(Args& a, int want) {
    int c = textOf(a[0], a.who().c_str()).compare(textOf(a[1], a.who().c_str()));
    // compare() promises only the sign of its result, so it is brought down to -1, 0 or 1 before
    // being matched with the wanted order.
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return boolean(c == want);
}

// --- arrays ---

Value makeArray(Args& a) {
    int64_t n = a.integer(0);
    if (n < 0)
        fail("make-array: a negative size " + std::to_string(n));
    Value init;
    // Options come in pairs of key and value after the size. Other keys are passed over, and
    // elements start as nil when no initial one is given.
    for (size_t i = 1; i + 1 < a.size(); i += 2)
        if (a[i].eq(S.initialElement))
            init = a[i + 1];
    // Tested before the vector is allocated, and by dividing the limit, so that the comparison
    // itself cannot overflow for a huge n.
    if (static_cast<uint64_t>(n) > g_memoryLimit / sizeof(Value))
        charge(static_cast<size_t>(n) * sizeof(Value)); // raises "out of memory"
    return makeVector(std::vector<Value>(static_cast<size_t>(n), init));
}

Value aref(Args& a) {
    int64_t i = a.integer(1);
    if (a[0].is(Type::String)) {
        const std::string& s = a[0].as<String>()->s;
        // The negative case is tested first, since a negative index cast to size_t would become a
        // huge number.
        if (i < 0 || static_cast<size_t>(i) >= s.size())
            fail("aref: index " + std::to_string(i) + " out of range");
        // Going through unsigned char keeps bytes above 127 as codes 128 to 255 instead of
        // negative ones.
        return Value::chr(static_cast<unsigned char>(s[static_cast<size_t>(i)]));
    }
    if (!a[0].is(Type::Vector))
        a.bad(0, "an array");
    const auto& items = a[0].as<Vector>()->items;
    if (i < 0 || static_cast<size_t>(i) >= items.size())
        fail("aref: index " + std::to_string(i) + " out of range for an array of " +
             std::to_string(items.size()));
    return items[static_cast<size_t>(i)];
}

// --- symbols ---

Value gensym(Args& a) {
    // One counter runs for all prefixes: (gensym) followed by (gensym "X") gives G1 and X2 in a
    // fresh process. The symbol is not interned, so reading the same name does not yield it.
    static int64_t counter = 1;
    std::string prefix = a.size() > 0 && a[0].is(Type::String) ? a.string(0) : "G";
    return makeUninternedSymbol(prefix + std::to_string(counter++));
}

std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Makes a built-in out of a function body. The macro is variadic because commas in the body would
// otherwise split it into several arguments, and the lambda captures nothing, so it converts to a
// plain function pointer like add or divide.
#define FN(...) []([[maybe_unused]] Args& a) -> Value { __VA_ARGS__ }

} // namespace

// Gives each function its Lisp name and its least and greatest number of arguments. The functions
// index a[0], a[1] and so on without a check of their own, so lowering a minimum here means adding
// a check there. Functions that return several values, or pass on the result of a call or
// evaluation, are registered with defineValuesBuiltin.
void initBuiltins() {
    const int many = -1;
    defineBuiltin("+", add, 0, many);
    defineBuiltin("-", subtract, 1, many);
    defineBuiltin("*", multiply, 0, many);
    defineBuiltin("/", divide, 1, many);
    defineBuiltin("REM", FN(return remainderOrModulo(a, false);), 2, 2);
    defineBuiltin("MOD", FN(return remainderOrModulo(a, true);), 2, 2);
    // Reuses add through a two-argument frame carrying the name 1+, so going past the largest
    // integer yields a real here too.
    defineBuiltin("1+",
                  FN(Value one = Value::fix(1); Value args[2] = {a[0], one}; Args b(args, 2, "1+");
                     return add(b);),
                  1, 1);
    defineBuiltin("1-",
                  FN(Value one = Value::fix(1); Value args[2] = {a[0], one}; Args b(args, 2, "1-");
                     return subtract(b);),
                  1, 1);
    defineBuiltin("=", FN(return compare(a, [](auto x, auto y) { return x == y; });), 1, many);
    defineBuiltin("/=", notEqual, 1, many);
    defineBuiltin("<", FN(return compare(a, [](auto x, auto y) { return x < y; });), 1, many);
    defineBuiltin(">", FN(return compare(a, [](auto x, auto y) { return x > y; });), 1, many);
    defineBuiltin("<=", FN(return compare(a, [](auto x, auto y) { return x <= y; });), 1, many);
    defineBuiltin(">=", FN(return compare(a, [](auto x, auto y) { return x >= y; });), 1, many);
    defineBuiltin("MIN", FN(return minMax(a, false);), 1, many);
    defineBuiltin("MAX", FN(return minMax(a, true);), 1, many);
    defineBuiltin("ABS", FN(if (a[0].isFix()) {
                      // fixMin has no positive counterpart within the integer range.
                      if (a[0].fixVal() == Value::fixMin)
                          fail("integer overflow");
                      return Value::fix(a[0].fixVal() < 0 ? -a[0].fixVal() : a[0].fixVal());
                  } return number(std::fabs(a.number(0)));),
                  1, 1);
    defineBuiltin("SQRT",
                  FN(if (a.number(0) < 0) fail("sqrt: negative argument " + shortText(a[0]));
                     return number(std::sqrt(a.number(0)));),
                  1, 1);
    defineBuiltin("EXP", FN(return number(std::exp(a.number(0)));), 1, 1);
    defineBuiltin("LOG",
                  FN(if (a.number(0) <= 0) fail("log: non-positive argument " + shortText(a[0]));
                     return number(std::log(a.number(0)));),
                  1, 1);
    defineBuiltin("SIN", FN(return realResult(std::sin(a.number(0)), "sin");), 1, 1);
    defineBuiltin("COS", FN(return realResult(std::cos(a.number(0)), "cos");), 1, 1);
    defineBuiltin("TAN", FN(return realResult(std::tan(a.number(0)), "tan");), 1, 1);
    // With two arguments atan2 uses both signs to find the quadrant: (atan 1 -1) is about 2.356,
    // where the plain arctangent of the ratio would be about -0.785.
    defineBuiltin("ATAN",
                  FN(return number(a.size() > 1 ? std::atan2(a.number(0), a.number(1))
                                                : std::atan(a.number(0)));),
                  1, 2);
    defineBuiltin("EXPT", expt, 2, 2);
    defineBuiltin("RANDOM",
                  FN(if (a[0].isFix()) {
                      // Zero must be refused before the modulo below, and a negative limit would
                      // turn into a huge unsigned one.
                      if (a[0].fixVal() <= 0)
                          fail("random: a positive limit expected, got " + shortText(a[0]));
                      return Value::fix(
                          static_cast<int64_t>(rng()() % static_cast<uint64_t>(a[0].fixVal())));
                  } double limit = a.number(0);
                     if (!(limit > 0)) fail("random: a positive limit expected");
                     return number(std::uniform_real_distribution<double>(0, limit)(rng()));),
                  1, 1);
    defineValuesBuiltin("TRUNCATE", FN(return divideToInteger(a, Rounding::Truncate);), 1, 2);
    defineValuesBuiltin("ROUND", FN(return divideToInteger(a, Rounding::Round);), 1, 2);
    defineValuesBuiltin("FLOOR", FN(return divideToInteger(a, Rounding::Floor);), 1, 2);
    defineValuesBuiltin("CEILING", FN(return divideToInteger(a, Rounding::Ceiling);), 1, 2);
    defineValuesBuiltin("VALUES", FN(return values(std::vector<Value>(a.begin(), a.end()));), 0,
                        many);
    defineValuesBuiltin("VALUES-LIST",
                        FN(std::vector<Value> all; for (Value p = listArg(a, 0); isCons(p);
                                                        p = nextCell(p)) all.push_back(car(p));
                           return values(std::move(all));),
                        1, 1);
    defineBuiltin("FLOAT", FN(return a[0].is(Type::Real) ? a[0] : number(a.number(0));), 1, 1);
    defineBuiltin("ZEROP", FN(return boolean(a.number(0) == 0);), 1, 1);
    defineBuiltin("PLUSP", FN(return boolean(a.number(0) > 0);), 1, 1);
    defineBuiltin("MINUSP", FN(return boolean(a.number(0) < 0);), 1, 1);
    defineBuiltin("EVENP", FN(return boolean(a.integer(0) % 2 == 0);), 1, 1);
    // Compares with zero rather than one, because the remainder of a negative odd number is -1.
    defineBuiltin("ODDP", FN(return boolean(a.integer(0) % 2 != 0);), 1, 1);

    // c[ad]{1,4}r
    static std::vector<std::string> names;
    // Builds the 2 + 4 + 8 + 16 = 30 names from CAR to CDDDDR. Bit i of bits picks letter i:
    // length 2 with bits 2 gives A, then D, hence CADR.
    for (int len = 1; len <= 4; ++len)
        for (int bits = 0; bits < (1 << len); ++bits) {
            std::string path;
            for (int i = 0; i < len; ++i)
                path += (bits >> i) & 1 ? 'D' : 'A';
            names.push_back("C" + path + "R");
        }
    // Registration waits until the vector has stopped growing, as growth can move the strings and
    // the text c_str() points to. The shared lambda cannot capture a name, so it takes the letters
    // from the name it was called under: CADDR without its first and last character is ADD.
    for (const auto& n : names)
        defineBuiltin(n.c_str(), FN(return cxr(a, a.name() + 1, std::strlen(a.name()) - 2);), 1, 1);
    defineBuiltin("CONS", FN(return cons(a[0], a[1]);), 2, 2);
    defineBuiltin("FIRST", FN(return cxr(a, "A", 1);), 1, 1);
    defineBuiltin("SECOND", FN(return cxr(a, "AD", 2);), 1, 1);
    defineBuiltin("THIRD", FN(return cxr(a, "ADD", 3);), 1, 1);
    defineBuiltin("REST", FN(return cxr(a, "D", 1);), 1, 1);
    defineBuiltin("LIST", FN(return listFrom(a, 0);), 0, many);
    // The last argument becomes the tail: (list* 1 2 '(3 4)) gives (1 2 3 4). A single argument is
    // returned as it is.
    defineBuiltin("LIST*",
                  FN(Value r = a[a.size() - 1];
                     for (size_t i = a.size() - 1; i-- > 0;) r = cons(a[i], r); return r;),
                  1, many);
    defineBuiltin("APPEND", appendLists, 0, many);
    // A string is reversed byte by byte. A list is reversed by putting each item in front of a new
    // list, so the old cells are not changed.
    defineBuiltin("REVERSE",
                  FN(if (a[0].is(Type::String)) {
                      std::string s = a.string(0);
                      std::reverse(s.begin(), s.end());
                      return makeString(std::move(s));
                  } Value r;
                     for (Value p = listArg(a, 0); isCons(p); p = nextCell(p)) r = cons(car(p), r);
                     return r;),
                  1, 1);
    defineBuiltin("LENGTH", FN(return Value::fix(static_cast<int64_t>(lengthOf(a[0], "length")));),
                  1, 1);
    // Stops after n steps or at the first value that is not a cell, so an n beyond the end of a
    // proper list gives nil.
    defineBuiltin("NTHCDR",
                  FN(int64_t n = a.integer(0); if (n < 0) a.bad(0, "a non-negative integer");
                     Value p = a[1]; for (; n > 0 && isCons(p); --n) p = nextCell(p); return p;),
                  2, 2);
    defineBuiltin("NTH",
                  FN(int64_t n = a.integer(0); if (n < 0) a.bad(0, "a non-negative integer");
                     Value p = a[1]; for (; n > 0 && isCons(p); --n) p = nextCell(p);
                     return car(p);),
                  2, 2);
    // Returns the last cell, not the last item: (last '(1 2 3)) is (3).
    defineBuiltin("LAST",
                  FN(Value p = listArg(a, 0); while (isCons(cdr(p))) p = nextCell(p); return p;), 1,
                  1);
    defineBuiltin("MAPCAR", FN(return mapLists(a, true);), 2, many);
    defineBuiltin("MAPC", FN(return mapLists(a, false);), 2, many);
    defineValuesBuiltin("APPLY", applyFn, 2, many);
    defineValuesBuiltin("FUNCALL", FN(return apply(a[0], a.begin() + 1, a.size() - 1);), 1, many);
    defineBuiltin("SORT", sortList, 2, 2);
    defineBuiltin("SUBSEQ", subseq, 2, 3);

    defineBuiltin("NULL", FN(return boolean(a[0].isNil());), 1, 1);
    defineBuiltin("NOT", FN(return boolean(a[0].isNil());), 1, 1);
    defineBuiltin("ATOM", FN(return boolean(!isCons(a[0]));), 1, 1);
    defineBuiltin("CONSP", FN(return boolean(isCons(a[0]));), 1, 1);
    defineBuiltin("LISTP", FN(return boolean(a[0].isNil() || isCons(a[0]));), 1, 1);
    defineBuiltin("ENDP", FN(return boolean(listArg(a, 0).isNil());), 1, 1);
    defineBuiltin("SYMBOLP", FN(return boolean(isSymbol(a[0]));), 1, 1);
    defineBuiltin("KEYWORDP",
                  FN(return boolean(a[0].is(Type::Symbol) && a[0].as<Symbol>()->keyword);), 1, 1);
    defineBuiltin("NUMBERP", FN(return boolean(isNumber(a[0]));), 1, 1);
    defineBuiltin("INTEGERP", FN(return boolean(a[0].isFix());), 1, 1);
    defineBuiltin("FLOATP", FN(return boolean(a[0].is(Type::Real));), 1, 1);
    defineBuiltin("STRINGP", FN(return boolean(a[0].is(Type::String));), 1, 1);
    defineBuiltin("CHARACTERP", FN(return boolean(a[0].isChar());), 1, 1);
    defineBuiltin("ARRAYP", FN(return boolean(a[0].is(Type::Vector));), 1, 1);
    defineBuiltin("FUNCTIONP", FN(return boolean(isFunction(a[0]));), 1, 1);
    defineBuiltin("EQ", FN(return boolean(a[0].eq(a[1]));), 2, 2);
    defineBuiltin("EQL", FN(return boolean(eql(a[0], a[1]));), 2, 2);
    defineBuiltin("EQUAL", FN(return boolean(equal(a[0], a[1]));), 2, 2);

    defineBuiltin("STRCAT",
                  FN(std::string s; for (const auto& x
                                         : a) s += textOf(x, "strcat");
                     return makeString(std::move(s));),
                  0, many);
    defineBuiltin("STRING-UPCASE", FN(return changeCase(a, ::toupper);), 1, 1);
    defineBuiltin("STRING-DOWNCASE", FN(return changeCase(a, ::tolower);), 1, 1);
    defineBuiltin("STRING", FN(return makeString(textOf(a[0], "string"));), 1, 1);
    defineBuiltin("STRING=", FN(return stringCompare(a, 0);), 2, 2);
    defineBuiltin("STRING<", FN(return stringCompare(a, -1);), 2, 2);
    defineBuiltin("STRING>", FN(return stringCompare(a, 1);), 2, 2);
    // The string check comes before the call, because aref would also accept a vector. The new
    // frame makes aref report errors under the name char.
    defineBuiltin("CHAR",
                  FN(Value args[2] = {a[0], a[1]}; Args b(args, 2, "char");
                     if (!a[0].is(Type::String)) a.bad(0, "a string"); return aref(b);),
                  2, 2);
    defineBuiltin(
        "CHAR-CODE",
        FN(if (!a[0].isChar()) a.bad(0, "a character"); return Value::fix(a[0].charVal());), 1, 1);
    defineBuiltin("CODE-CHAR",
                  FN(int64_t c = a.integer(0);
                     if (c < 0 || c > 255) a.bad(0, "a character code (0 to 255)");
                     return Value::chr(static_cast<unsigned char>(c));),
                  1, 1);
    defineBuiltin("FORMAT", format, 2, many);
    defineBuiltin("PRINC", FN(return printOut(a, false, false);), 1, 1);
    defineBuiltin("PRIN1", FN(return printOut(a, true, false);), 1, 1);
    defineBuiltin("PRINT", FN(return printOut(a, true, true);), 1, 1);
    defineBuiltin("TERPRI", FN(outText("\n"); return Value();), 0, 0);
    // The further arguments are added to the message in printed form, each after a space. The body
    // has no return and depends on fail leaving by an exception.
    defineBuiltin("ERROR",
                  FN(std::string message = textOf(a[0], "error");
                     for (size_t i = 1; i < a.size(); ++i) message += " " + shortText(a[i], 200);
                     fail(message);),
                  1, many);
    defineBuiltin("THROW", FN(throwTo(a[0], a.size() > 1 ? a[1] : Value());), 1, 2);

    defineBuiltin("MAKE-ARRAY", makeArray, 1, 3);
    defineBuiltin("AREF", aref, 2, 2);
    defineBuiltin("VECTOR", FN(return makeVector(std::vector<Value>(a.begin(), a.end()));), 0,
                  many);

    // The name is put in upper case first, so (intern "foo") gives the symbol FOO, while
    // MAKE-SYMBOL below keeps the letters as given.
    defineBuiltin("INTERN", FN(return intern(upper(a.string(0)));), 1, 1);
    defineBuiltin("MAKE-SYMBOL", FN(return makeUninternedSymbol(a.string(0));), 1, 1);
    defineBuiltin("GENSYM", gensym, 0, 1);
    defineBuiltin(
        "SYMBOL-NAME",
        FN(if (a[0].isNil()) return makeString("NIL"); return makeString(a.symbol(0)->name);), 1,
        1);
    // The bound flag decides, not the value, since a variable may well be bound to nil.
    defineBuiltin("SYMBOL-VALUE",
                  FN(if (a[0].isNil()) return Value(); Symbol* s = a.symbol(0);
                     if (!s->bound) fail("unbound variable - " + s->name); return s->value;),
                  1, 1);
    defineBuiltin(
        "APROPOS-LIST",
        FN(std::string part = upper(textOf(a[0], "apropos-list")); std::vector<Value> found;
           for (auto& sym
                : internedSymbols()) if (sym.as<Symbol>()->name.find(part) != std::string::npos)
               found.push_back(sym);
           std::sort(found.begin(), found.end(),
                     [](auto& x, auto& y) {
                         // The template keyword is needed because x has a deduced type in this
                         // generic lambda, and the compiler would otherwise read the < as a
                         // comparison.
                         return x.template as<Symbol>()->name < y.template as<Symbol>()->name;
                     });
           return list(std::move(found));),
        1, 1);
    defineBuiltin("SPECIAL-OPERATOR-P",
                  FN(return boolean(a[0].is(Type::Symbol) && a.symbol(0)->form != 0);), 1, 1);
    defineBuiltin("BOUNDP", FN(return boolean(a[0].isNil() || a.symbol(0)->bound);), 1, 1);
    // A name counts as callable if it has a function or is a special form, which keeps its code in
    // form and may have an empty function cell.
    defineBuiltin("FBOUNDP",
                  FN(if (a[0].isNil()) return Value(); Symbol* s = a.symbol(0);
                     return boolean(!s->function.isNil() || s->form != 0);),
                  1, 1);
    defineValuesBuiltin("EVAL", FN(return eval(a[0], Value());), 1, 1);
    defineBuiltin(
        "GC", FN(collectGarbage(); return Value::fix(static_cast<int64_t>(g_memoryInUse));), 0, 0);
    // The limit is shifted from bytes to megabytes: 67108864 becomes 64. The optional argument is
    // accepted and not used.
    defineBuiltin("ROOM",
                  FN(outFreshLine();
                     outText("memory: " + std::to_string(g_memoryInUse) + " bytes in " +
                             std::to_string(g_objectsInUse) + " objects, limit " +
                             std::to_string(g_memoryLimit >> 20) + " MB\n");
                     return Value();),
                  0, 1);
    // Leaves by an exception, so the stack unwinds up to whoever catches ExitSignal. Without an
    // integer argument the exit code is 0.
    defineBuiltin(
        "EXIT",
        FN(throw ExitSignal{a.size() > 0 && a[0].isFix() ? static_cast<int>(a[0].fixVal()) : 0};),
        0, 1);
    // QUIT shares the function object of EXIT, so this has to come after EXIT is defined.
    intern("QUIT").as<Symbol>()->function = intern("EXIT").as<Symbol>()->function;
}

} // namespace sorvane
