// Built-in functions on sequences (lists, vectors and strings) with :test,
// :test-not and :key, property lists and hash tables.
#include "eval.h"
#include "printer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sorvane {

namespace {

Value boolean(bool b) {
    return b ? S.t : Value();
}

// The elements of a list, a vector or a string.
std::vector<Value> elementsOf(const Value& seq, const std::string& who) {
    // The elements are copied out first, so a :test or :key function that changes the sequence
    // does not disturb the loop over it. An improper list loses its tail: (1 2 . 3) gives 1 and 2.
    std::vector<Value> items;
    if (seq.is(Type::Vector))
        return seq.as<Vector>()->items;
    if (seq.is(Type::String)) {
        for (char c : seq.as<String>()->s)
            items.push_back(Value::chr(static_cast<unsigned char>(c)));
        return items;
    }
    if (!seq.isNil() && !isCons(seq))
        fail(who + ": a sequence expected, got " + shortText(seq));
    for (const Value* p = &seq; isCons(*p); p = &nextCell(*p))
        items.push_back(car(*p));
    return items;
}

// A result of the same kind as the sequence it came from.
Value sequenceLike(const Value& seq, std::vector<Value> items) {
    if (seq.is(Type::Vector))
        return makeVector(std::move(items));
    if (seq.is(Type::String)) {
        std::string s;
        for (const auto& v : items)
            s += static_cast<char>(v.charVal());
        return makeString(std::move(s));
    }
    return list(std::move(items));
}

// The keyword arguments of the sequence functions.
struct Options {
    // A nil test means eql, and a nil key means the element itself. An end of -1 stands for the
    // length; count is read by removeFrom() alone.
    Value test, key, initial, count;
    bool negate = false, hasInitial = false, fromEnd = false;
    int64_t start = 0, end = -1;

    Value keyOf(const Value& x) const {
        if (key.isNil())
            return x;
        Value arg = x;
        return apply(key, &arg, 1);
    }
    // The key is applied to the element, not to item, and item is the first argument of the test,
    // which matters for a test such as <. With :test-not, negate turns the answer round.
    bool matches(const Value& item, const Value& element) const {
        Value x = keyOf(element);
        bool r;
        if (test.isNil()) {
            r = eql(item, x);
        } else {
            Value args[2] = {item, x};
            r = apply(test, args, 2).truthy();
        }
        return r != negate;
    }
    bool satisfies(const Value& pred, const Value& element) const {
        Value x = keyOf(element);
        return apply(pred, &x, 1).truthy();
    }
    // The index range [from, to) of n elements.
    void range(size_t n, size_t& from, size_t& to, const std::string& who) const {
        // Start and end are checked before the casts, so from <= to <= n holds afterwards. For n =
        // 5, start 2 with no end gives [2, 5), while start 3 with end 2 fails.
        auto last = end < 0 ? static_cast<int64_t>(n) : end;
        if (start < 0 || last > static_cast<int64_t>(n) || start > last)
            fail(who + ": :start " + std::to_string(start) + " and :end " + std::to_string(last) +
                 " out of range for a length of " + std::to_string(n));
        from = static_cast<size_t>(start);
        to = static_cast<size_t>(last);
    }
};

Options optionsFrom(Args& a, size_t from) {
    Options o;
    if ((a.size() - from) % 2 != 0)
        fail(a.who() + ": odd number of keyword arguments");
    for (size_t i = from; i < a.size(); i += 2) {
        const Value& k = a[i];
        const std::string name =
            k.is(Type::Symbol) && k.as<Symbol>()->keyword ? k.as<Symbol>()->name : std::string();
        const Value& v = a[i + 1];
        if (name == "TEST") {
            o.test = v;
        } else if (name == "TEST-NOT") {
            o.test = v;
            o.negate = true;
        } else if (name == "KEY") {
            o.key = v;
        } else if (name == "INITIAL-VALUE") {
            o.initial = v;
            o.hasInitial = true;
        } else if (name == "FROM-END") {
            o.fromEnd = v.truthy();
        } else if (name == "START" || name == "END") {
            if (!(v.isFix() || (name == "END" && v.isNil())))
                fail(a.who() + ": :" + name + " needs an integer, got " + shortText(v));
            (name == "START" ? o.start : o.end) = v.isNil() ? -1 : v.fixVal();
        } else if (name == "COUNT") {
            o.count = v;
        } else {
            fail(a.who() + ": unknown keyword " + shortText(k));
        }
    }
    return o;
}

// find, position and count with an item or a predicate.
enum class Want { Element, Position, Count };

Value search(Args& a, Want want, int predicate) { // predicate: 0 item, 1 -if, -1 -if-not
    Options o = optionsFrom(a, 2);
    std::vector<Value> items = elementsOf(a[1], a.who());
    size_t from, to;
    o.range(items.size(), from, to, a.who());
    int64_t count = 0;
    for (size_t k = 0; k < to - from; ++k) {
        // From the end, a range with from 1 and to 4 visits 3, 2, 1; the position returned still
        // counts from the start of the whole sequence.
        size_t i = o.fromEnd ? to - 1 - k : from + k;
        checkKeys();
        // Comparing with predicate > 0 makes a false answer the hit for the -if-not forms.
        bool hit = predicate == 0 ? o.matches(a[0], items[i])
                                  : o.satisfies(a[0], items[i]) == (predicate > 0);
        if (!hit)
            continue;
        if (want == Want::Element)
            return items[i];
        if (want == Want::Position)
            return Value::fix(static_cast<int64_t>(i));
        ++count;
    }
    return want == Want::Count ? Value::fix(count) : Value();
}

Value removeFrom(Args& a, int predicate) {
    Options o = optionsFrom(a, 2);
    std::vector<Value> items = elementsOf(a[1], a.who());
    size_t from, to;
    o.range(items.size(), from, to, a.who());
    int64_t limit = o.count.isFix() ? o.count.fixVal() : -1;
    // Matches are marked first and the rest copied in order later, so :from-end chooses which ones
    // go without reversing the result. Removing 1 from (1 2 1 3 1) with :count 2 from the end
    // marks indexes 4 and 2 and gives (1 2 3).
    std::vector<bool> drop(items.size(), false);
    int64_t dropped = 0;
    for (size_t k = 0; k < to - from && (limit < 0 || dropped < limit); ++k) {
        size_t i = o.fromEnd ? to - 1 - k : from + k;
        checkKeys();
        bool hit = predicate == 0 ? o.matches(a[0], items[i])
                                  : o.satisfies(a[0], items[i]) == (predicate > 0);
        if (hit) {
            drop[i] = true;
            ++dropped;
        }
    }
    std::vector<Value> kept;
    for (size_t i = 0; i < items.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(items[i]));
    return sequenceLike(a[1], std::move(kept));
}

Value member(Args& a) {
    Options o = optionsFrom(a, 2);
    if (!a[1].isNil() && !isCons(a[1]))
        a.bad(1, "a list");
    // The result is the tail itself, not a copy: looking for 2 in (1 2 3) returns the list's own
    // cells (2 3).
    for (Value p = a[1]; isCons(p); p = nextCell(p))
        if (o.matches(a[0], car(p)))
            return p;
    return Value();
}

Value assoc(Args& a) {
    Options o = optionsFrom(a, 2);
    if (!a[1].isNil() && !isCons(a[1]))
        a.bad(1, "a list");
    // Elements that are not conses, nil included, are passed over. The pair returned is the one in
    // the list, so changing it changes the list.
    for (Value p = a[1]; isCons(p); p = nextCell(p))
        if (isCons(car(p)) && o.matches(a[0], car(car(p))))
            return car(p);
    return Value();
}

Value reduce(Args& a) {
    Options o = optionsFrom(a, 2);
    std::vector<Value> items = elementsOf(a[1], "reduce");
    size_t from, to;
    o.range(items.size(), from, to, "reduce");
    // The key runs once for each element in the range, before the first call of the function, and
    // is not applied to the initial value.
    std::vector<Value> keyed;
    for (size_t i = from; i < to; ++i)
        keyed.push_back(o.keyOf(items[i]));
    // One forward loop serves both directions: the elements are reversed and the arguments of each
    // call swapped. For - on (1 2 3 4) from the end, acc goes 4, 3-4 = -1, 2-(-1) = 3, 1-3 = -2.
    if (o.fromEnd)
        std::reverse(keyed.begin(), keyed.end());
    if (keyed.empty())
        return o.hasInitial ? o.initial : apply(a[0], nullptr, 0);
    Value acc = o.hasInitial ? o.initial : keyed[0];
    for (size_t i = o.hasInitial ? 0 : 1; i < keyed.size(); ++i) {
        checkKeys();
        Value args[2] = {o.fromEnd ? keyed[i] : acc, o.fromEnd ? acc : keyed[i]};
        acc = apply(a[0], args, 2);
    }
    return acc;
}

// every, some, notany and notevery over one or more sequences, to the shortest.
Value quantify(Args& a, bool wantAll, bool negate) {
    std::vector<std::vector<Value>> seqs;
    // At least one sequence must be given, or n would stay at SIZE_MAX; the registrations ask for
    // two arguments.
    size_t n = SIZE_MAX;
    for (size_t i = 1; i < a.size(); ++i) {
        seqs.push_back(elementsOf(a[i], a.who()));
        n = std::min(n, seqs.back().size());
    }
    std::vector<Value> args(seqs.size());
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < seqs.size(); ++i)
            args[i] = seqs[i][k];
        // The qualified name matters: with a std::vector argument, argument-dependent lookup could
        // otherwise bring in std::apply as well.
        Value r = sorvane::apply(a[0], args);
        // The first nil settles every (nil) and notevery (T). The first true value settles notany
        // (nil) and some, which returns that value itself.
        if (wantAll && r.isNil())
            return boolean(negate);
        if (!wantAll && r.truthy())
            return negate ? Value() : r;
    }
    // No call settled it, as with an empty sequence: every and notany give T, some and notevery
    // give nil.
    return boolean(wantAll != negate);
}

// Joins lists by changing the last cell of each.
Value nconcLists(Value* lists, size_t n) {
    Value result;
    Cons* last = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const Value& l = lists[i];
        if (l.isNil())
            continue;
        if (last)
            last->cdr = l;
        else
            result = l;
        // A value that is not a list is accepted only as the last argument, where it becomes a
        // dotted end: (1 2) and 3 give (1 2 . 3).
        if (!isCons(l)) {
            if (i + 1 < n)
                fail("nconc: a list expected, got " + shortText(l));
            break;
        }
        const Value* p = &l;
        while (isCons(cdr(*p)))
            p = &nextCell(*p);
        last = p->as<Cons>();
    }
    return result;
}

Value mapcan(Args& a) {
    std::vector<Value> lists(a.begin() + 1, a.end());
    std::vector<Value> results;
    std::vector<Value> args(lists.size());
    for (;;) {
        for (size_t i = 0; i < lists.size(); ++i) {
            // The shortest list ends the walk, and arguments gathered so far in this pass are
            // dropped. The results are joined by changing their cells, so the function should
            // return fresh lists.
            if (!isCons(lists[i]))
                return nconcLists(results.data(), results.size());
            args[i] = car(lists[i]);
            lists[i] = nextCell(lists[i]);
        }
        results.push_back(sorvane::apply(a[0], args));
    }
}

// --- property lists ---

Value* propertySlot(Symbol* s, const Value& indicator) {
    // A property list alternates indicator and value, so p moves two cells at a time. The pointer
    // returned leads into the value's cell, for setProperty() to write through.
    for (Value* p = &s->plist; isCons(*p) && isCons(cdr(*p));
         p = &p->as<Cons>()->cdr.as<Cons>()->cdr) {
        checkKeys();
        if (car(*p).eq(indicator))
            return &cdr(*p).as<Cons>()->car;
    }
    return nullptr;
}

Value getf(Args& a) {
    for (const Value* p = &a[0]; isCons(*p) && isCons(cdr(*p)); p = &nextCell(cdr(*p)))
        if (car(*p).eq(a[1]))
            return car(cdr(*p));
    return a.size() > 2 ? a[2] : Value();
}

Value remprop(Args& a) {
    Symbol* s = a.symbol(0);
    // p points to the link that leads to the pair, either the plist field or a cdr, so overwriting
    // it unlinks first and later pairs alike. Removing a from (a 1 b 2) leaves (b 2).
    for (Value* p = &s->plist; isCons(*p) && isCons(cdr(*p));
         p = &p->as<Cons>()->cdr.as<Cons>()->cdr) {
        checkKeys();
        if (car(*p).eq(a[1])) {
            *p = Value(cdr(cdr(*p)));
            return S.t;
        }
    }
    return Value();
}

// --- hash tables ---

size_t hashOf(const Value& v, HashTable::Test test, int depth) {
    // Two Real objects with the same bits have to meet in one bucket for eql and equal; under eq
    // only identity counts.
    if (v.is(Type::Real) && test != HashTable::Eq)
        return std::hash<uint64_t>()(std::bit_cast<uint64_t>(v.as<Real>()->d));
    if (test == HashTable::Equal && depth < 4) {
        // An equal table hashes the contents of a string key, so changing that string in place
        // would leave its entry under the old hash.
        if (v.is(Type::String))
            return std::hash<std::string>()(v.as<String>()->s);
        if (isCons(v)) {
            // At most eight elements count, so longer lists with the same start share a bucket and
            // sameKey() tells them apart.
            size_t h = 17, n = 0;
            for (const Value* p = &v; isCons(*p) && n < 8; p = &cdr(*p), ++n)
                h = h * 31 + hashOf(car(*p), test, depth + 1);
            return h;
        }
        if (v.is(Type::Vector))
            return v.as<Vector>()->items.size();
    }
    return std::hash<uintptr_t>()(v.bits());
}

bool sameKey(const Value& x, const Value& y, HashTable::Test test) {
    switch (test) {
    case HashTable::Eq:
        return x.eq(y);
    case HashTable::Eql:
        return eql(x, y);
    case HashTable::Equal:
        return equal(x, y);
    }
    return false;
}

HashTable* tableArg(Args& a, size_t i) {
    if (!a[i].is(Type::HashTable))
        a.bad(i, "a hash table");
    return a[i].as<HashTable>();
}

Value makeHashTable(Args& a) {
    HashTable::Test test = HashTable::Eql;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        if (!a[i].eq(S.test))
            continue; // :size and the others: nothing to do
        Value fn = a[i + 1];
        // The test may be given as 'equal or as #'equal, and only the name is compared. Other
        // kinds of function get a name that matches nothing and end in the error.
        const char* name = fn.is(Type::Symbol)    ? fn.as<Symbol>()->name.c_str()
                           : fn.is(Type::Builtin) ? fn.as<Builtin>()->name
                                                  : "";
        if (std::strcmp(name, "EQ") == 0)
            test = HashTable::Eq;
        else if (std::strcmp(name, "EQL") == 0)
            test = HashTable::Eql;
        else if (std::strcmp(name, "EQUAL") == 0)
            test = HashTable::Equal;
        else
            fail("make-hash-table: the test must be eq, eql or equal, got " + shortText(fn));
    }
    return make<HashTable>(test);
}

Value gethash(Args& a) {
    HashTable* h = tableArg(a, 1);
    // find() adds no bucket for a missing key. The second value returned, T or nil, tells a stored
    // nil from a missing key.
    auto it = h->buckets.find(hashOf(a[0], h->test, 0));
    if (it != h->buckets.end())
        for (auto& [key, v] : it->second)
            if (sameKey(key, a[0], h->test))
                return values({v, S.t});
    return values({a.size() > 2 ? a[2] : Value(), Value()});
}

Value remhash(Args& a) {
    HashTable* h = tableArg(a, 1);
    auto it = h->buckets.find(hashOf(a[0], h->test, 0));
    if (it == h->buckets.end())
        return Value();
    auto& bucket = it->second;
    for (size_t i = 0; i < bucket.size(); ++i)
        if (sameKey(bucket[i].first, a[0], h->test)) {
            bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
            // Empty buckets are taken out so that removed keys leave nothing behind in the map.
            // After that erase the reference bucket is dead and only h may be used.
            if (bucket.empty())
                h->buckets.erase(it);
            --h->count;
            return S.t;
        }
    return Value();
}

Value maphash(Args& a) {
    HashTable* h = tableArg(a, 1);
    // The walk runs over a copy, so the function may add, change or remove entries. Ones added
    // meanwhile are not visited; removed ones still are.
    std::vector<std::pair<Value, Value>> entries;
    for (auto& [hash, bucket] : h->buckets)
        for (auto& entry : bucket)
            entries.push_back(entry);
    for (auto& [key, v] : entries) {
        Value args[2] = {key, v};
        apply(a[0], args, 2);
    }
    return Value();
}

#define FN(...) []([[maybe_unused]] Args& a) -> Value { __VA_ARGS__ }

} // namespace

void setHash(const Value& table, const Value& key, Value v) {
    auto* h = table.as<HashTable>();
    auto& bucket = h->buckets[hashOf(key, h->test, 0)];
    // A known key keeps its old key object and just gets the new value; only a new key raises
    // count.
    for (auto& entry : bucket)
        if (sameKey(entry.first, key, h->test)) {
            entry.second = std::move(v);
            return;
        }
    bucket.emplace_back(key, std::move(v));
    ++h->count;
}

Value getProperty(const Value& sym, const Value& indicator) {
    Value* slot = propertySlot(sym.as<Symbol>(), indicator);
    return slot ? *slot : Value();
}

void setProperty(const Value& sym, const Value& indicator, Value v) {
    auto* s = sym.as<Symbol>();
    if (Value* slot = propertySlot(s, indicator)) {
        *slot = std::move(v);
        return;
    }
    // New pairs go to the front: setting b to 2 on (a 1) gives (b 2 a 1).
    s->plist = cons(indicator, cons(std::move(v), s->plist));
}

void initSequences() {
    // The minimum of two arguments is relied on: the functions with options read a[1] and start
    // the options at index 2 with no check of their own.
    const int many = -1;
    defineBuiltin("MEMBER", member, 2, many);
    defineBuiltin("ASSOC", assoc, 2, many);
    defineBuiltin("FIND", FN(return search(a, Want::Element, 0);), 2, many);
    defineBuiltin("FIND-IF", FN(return search(a, Want::Element, 1);), 2, many);
    defineBuiltin("FIND-IF-NOT", FN(return search(a, Want::Element, -1);), 2, many);
    defineBuiltin("POSITION", FN(return search(a, Want::Position, 0);), 2, many);
    defineBuiltin("POSITION-IF", FN(return search(a, Want::Position, 1);), 2, many);
    defineBuiltin("COUNT", FN(return search(a, Want::Count, 0);), 2, many);
    defineBuiltin("COUNT-IF", FN(return search(a, Want::Count, 1);), 2, many);
    defineBuiltin("REMOVE", FN(return removeFrom(a, 0);), 2, many);
    defineBuiltin("REMOVE-IF", FN(return removeFrom(a, 1);), 2, many);
    defineBuiltin("REMOVE-IF-NOT", FN(return removeFrom(a, -1);), 2, many);
    defineBuiltin("REDUCE", reduce, 2, many);
    defineBuiltin("EVERY", FN(return quantify(a, true, false);), 2, many);
    defineBuiltin("SOME", FN(return quantify(a, false, false);), 2, many);
    defineBuiltin("NOTEVERY", FN(return quantify(a, true, true);), 2, many);
    defineBuiltin("NOTANY", FN(return quantify(a, false, true);), 2, many);
    defineBuiltin("NCONC", FN(return nconcLists(a.begin(), a.size());), 0, many);
    defineBuiltin("MAPCAN", mapcan, 2, many);
    defineBuiltin("IDENTITY", FN(return a[0];), 1, 1);

    // A property whose value is nil counts as missing here, so the default is returned for it.
    defineBuiltin("GET",
                  FN(Value v = getProperty(Value(a.symbol(0)), a[1]);
                     return v.isNil() && a.size() > 2 ? a[2] : v;),
                  2, 3);
    // The call order is symbol, value, indicator, so a[2] names the property and a[1] is stored.
    defineBuiltin("PUTPROP", FN(setProperty(Value(a.symbol(0)), a[2], a[1]); return a[1];), 3, 3);
    defineBuiltin("REMPROP", remprop, 2, 2);
    defineBuiltin("SYMBOL-PLIST", FN(return a[0].isNil() ? Value() : a.symbol(0)->plist;), 1, 1);
    defineBuiltin("GETF", getf, 2, 3);

    defineBuiltin("MAKE-HASH-TABLE", makeHashTable, 0, many);
    defineValuesBuiltin("GETHASH", gethash, 2, 3);
    defineBuiltin("REMHASH", remhash, 2, 2);
    defineBuiltin("MAPHASH", maphash, 2, 2);
    defineBuiltin("HASH-TABLE-COUNT",
                  FN(return Value::fix(static_cast<int64_t>(tableArg(a, 0)->count));), 1, 1);
    defineBuiltin("CLRHASH",
                  FN(HashTable* h = tableArg(a, 0); h->buckets.clear(); h->count = 0; return a[0];),
                  1, 1);
    defineBuiltin("HASH-TABLE-P", FN(return boolean(a[0].is(Type::HashTable));), 1, 1);
}

} // namespace sorvane
