// Values of the Sorvane interpreter: tagged words for integers and characters,
// collected heap objects for everything else. NIL is the null word.
//
// A Value is a counted handle: the count of an object is the number of Values
// that hold it, wherever they live. The collector (heap.cpp) subtracts the
// holds it finds inside heap objects; what is left are the holds of the C++
// stack, temporaries and globals, the roots it marks from. Objects are freed
// only by the collector, so cycles go as well. They live in cells of the
// collector's own chunks, one chunk for objects of one size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvane {

namespace dsp {
struct SignalRef; // sound/signal.h
}

enum class Type : uint8_t {
    Cons,
    Symbol,
    String,
    Real,
    Vector,
    Closure,
    Builtin,
    Sound,
    Env,
    HashTable,
    Stream,
};

struct Obj {
    uint32_t rc = 0;
    Type type;
    bool marked = false;   // reached from a root in the current collection
    bool traced = false;   // a function whose calls and returns are printed
    bool freeCell = false; // a cell of the collector that holds no object
    explicit Obj(Type t) : type(t) {}

    // Cells of the collector's chunks (heap.cpp).
    static constexpr size_t largestCell = 256;
    static void* operator new(size_t bytes);
    static void operator delete(void* cell, size_t bytes) noexcept;
};

class Value {
public:
    Value() = default;
    explicit Value(Obj* o) : bits_(reinterpret_cast<uintptr_t>(o)) {
        if (o)
            ++o->rc;
    }
    Value(const Value& o) : bits_(o.bits_) {
        if (isObj())
            ++obj()->rc;
    }
    Value(Value&& o) noexcept : bits_(o.bits_) { o.bits_ = 0; }
    Value& operator=(const Value& o) {
        Value tmp(o);
        std::swap(bits_, tmp.bits_);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        std::swap(bits_, o.bits_);
        return *this;
    }
    ~Value() {
        if (isObj())
            --obj()->rc;
    }

    static constexpr int64_t fixMax = INT64_MAX >> 1;
    static constexpr int64_t fixMin = INT64_MIN >> 1;
    static Value fix(int64_t n) {
        Value v;
        v.bits_ = (static_cast<uintptr_t>(n) << 1) | 1;
        return v;
    }
    static Value chr(unsigned char c) {
        Value v;
        v.bits_ = (static_cast<uintptr_t>(c) << 2) | 2;
        return v;
    }

    bool isNil() const { return bits_ == 0; }
    bool truthy() const { return bits_ != 0; }
    bool isFix() const { return bits_ & 1; }
    bool isChar() const { return (bits_ & 3) == 2; }
    bool isObj() const { return bits_ != 0 && (bits_ & 3) == 0; }
    int64_t fixVal() const { return static_cast<int64_t>(bits_) >> 1; }
    unsigned char charVal() const { return static_cast<unsigned char>(bits_ >> 2); }
    Obj* obj() const { return reinterpret_cast<Obj*>(bits_); }
    bool is(Type t) const { return isObj() && obj()->type == t; }
    template <class T> T* as() const { return static_cast<T*>(obj()); }
    bool eq(const Value& o) const { return bits_ == o.bits_; }
    uintptr_t bits() const { return bits_; }
    // Drops the reference without touching the object: the collector's way
    // of emptying a field of an object it frees along with its target.
    void forget() { bits_ = 0; }

private:
    uintptr_t bits_ = 0;
};

struct Cons : Obj {
    Value car, cdr;
    Cons(Value a, Value d) : Obj(Type::Cons), car(std::move(a)), cdr(std::move(d)) {}
};

struct Symbol : Obj {
    std::string name;
    Value value;
    Value function;
    Value plist;
    bool bound = false;
    bool constant = false;
    bool special = false;         // bound dynamically by let and lambda lists
    bool keyword = false;         // named without its colon, printed with it
    bool lexicalFunction = false; // named by some flet, labels or macrolet
    uint8_t form = 0;             // special-form number, 0 when none
    explicit Symbol(std::string n) : Obj(Type::Symbol), name(std::move(n)) {}
};

struct String : Obj {
    std::string s;
    explicit String(std::string v) : Obj(Type::String), s(std::move(v)) {}
};

struct Real : Obj {
    double d;
    explicit Real(double v) : Obj(Type::Real), d(v) {}
};

struct Vector : Obj {
    std::vector<Value> items;
    explicit Vector(std::vector<Value> v) : Obj(Type::Vector), items(std::move(v)) {}
};

// The bindings of one scope, (name, value) pairs in the order they were
// made. The first two live in the scope itself, so most calls allocate
// nothing more for their arguments.
class Bindings {
public:
    using Binding = std::pair<Value, Value>;
    Bindings() = default;
    ~Bindings() {
        if (data_ != inline_)
            delete[] data_;
    }
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;

    Binding* begin() { return data_; }
    Binding* end() { return data_ + size_; }
    Binding& back() { return data_[size_ - 1]; }
    size_t size() const { return size_; }
    void emplace_back(const Value& name, Value v) {
        if (size_ == capacity_)
            grow();
        data_[size_].first = name;
        data_[size_].second = std::move(v);
        ++size_;
    }

private:
    void grow() {
        uint32_t capacity = 2 * capacity_;
        auto* bigger = new Binding[capacity];
        for (size_t i = 0; i < size_; ++i)
            bigger[i] = std::move(data_[i]);
        if (data_ != inline_)
            delete[] data_;
        data_ = bigger;
        capacity_ = capacity;
    }
    static constexpr uint32_t inlineSize = 2;
    Binding inline_[inlineSize];
    Binding* data_ = inline_;
    uint32_t size_ = 0, capacity_ = inlineSize;
};

struct Env : Obj {
    Value parent; // Env or NIL
    Bindings vars;
    bool functions = false; // the names are of local functions (flet, labels, macrolet)
    explicit Env(Value p) : Obj(Type::Env), parent(std::move(p)) {}
};

struct LambdaList {
    struct Opt {
        Value sym, init, given;
    };
    struct Key {
        Value sym, keyword, init, given;
    };
    std::vector<Value> required;
    // For each required parameter, the lambda list it destructures (macros
    // and destructuring-bind), or null for a plain variable.
    std::vector<std::unique_ptr<LambdaList>> nested;
    std::vector<Opt> optional;
    Value rest;
    bool hasKey = false;
    bool allowOtherKeys = false;
    std::vector<Key> keys;
    std::vector<std::pair<Value, Value>> aux;
};

struct Closure : Obj {
    Value name;
    LambdaList params;
    Value body;
    Value env;
    bool macro = false;
    Closure() : Obj(Type::Closure) {}
};

class Args;
using BuiltinFn = Value (*)(Args&);

struct Builtin : Obj {
    const char* name;
    BuiltinFn fn;
    int minArgs, maxArgs; // maxArgs -1: any number
    bool command = false; // a session command: the REPL prints no value for it
    bool values = false;  // leaves multiple values as it returns
    Builtin(const char* n, BuiltinFn f, int lo, int hi)
        : Obj(Type::Builtin), name(n), fn(f), minArgs(lo), maxArgs(hi) {}
};

// A sound: the signal that computes it (owned), and the bytes of samples it
// holds in memory, charged while it lives.
struct Sound : Obj {
    dsp::SignalRef* signal;
    size_t bytes;
    Sound(dsp::SignalRef* s, size_t b) : Obj(Type::Sound), signal(s), bytes(b) {}
    ~Sound(); // in sound.cpp
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
};

// A hash table: entries in buckets by the hash of their key under the test.
struct HashTable : Obj {
    enum Test : uint8_t { Eq, Eql, Equal } test;
    std::unordered_map<size_t, std::vector<std::pair<Value, Value>>> buckets;
    size_t count = 0;
    explicit HashTable(Test t) : Obj(Type::HashTable), test(t) {}
};

// A string read as a stream of characters.
struct Stream : Obj {
    std::string text;
    size_t pos = 0;
    explicit Stream(std::string t) : Obj(Type::Stream), text(std::move(t)) {}
};

// An error of the program being run: printed as "error: " + message.
struct LispError : std::runtime_error {
    using std::runtime_error::runtime_error;
    bool located = false; // the message names the file and line it came from
};

// Memory accounting. Every allocation of the process counts (heap.cpp
// replaces operator new); passing the limit raises "out of memory" instead of
// letting the process be killed.
extern size_t g_memoryInUse;
extern size_t g_memoryLimit;
extern size_t g_objectsInUse;
extern size_t g_collectAt; // the collector runs when the memory in use passes this
// The limit holds while the session evaluates; it is lifted where an error is
// being reported, so that reporting cannot fail in turn.
extern bool g_limitArmed;
// What operator new throws at the limit.
struct OutOfMemory : std::bad_alloc {
    const char* what() const noexcept override;
};
// Reserves room for an allocation about to be made, collecting garbage first
// when it would not fit; raises "out of memory" when it still does not.
void charge(size_t bytes);
void refund(size_t bytes); // gives a reservation back
// Frees every object no root reaches.
void collectGarbage();

template <class T, class... A> Value make(A&&... a) {
    static_assert(sizeof(T) <= Obj::largestCell && alignof(T) <= 8, "every object fits a cell");
    if (g_memoryInUse > g_collectAt)
        collectGarbage();
    T* o = new T(std::forward<A>(a)...);
    ++g_objectsInUse;
    return Value(o);
}

inline Value cons(Value a, Value d) {
    return make<Cons>(std::move(a), std::move(d));
}

// Builds a list front to back, keeping its last cell at hand.
class ListBuilder {
public:
    void push(Value item) {
        Value cell = cons(std::move(item), Value());
        Cons* raw = cell.as<Cons>();
        end(std::move(cell));
        tail_ = raw;
    }
    // Puts `rest` after the last cell: a dotted end, or a list to share.
    void end(Value rest) {
        if (tail_)
            tail_->cdr = std::move(rest);
        else
            head_ = std::move(rest);
    }
    bool empty() const { return tail_ == nullptr; }
    Value take() {
        tail_ = nullptr;
        return std::move(head_);
    }

private:
    Value head_;
    Cons* tail_ = nullptr;
};
Value makeString(std::string s);
Value makeReal(double d);
Value makeVector(std::vector<Value> items);
// Takes over the signal; `bytes` is the reservation made for its samples before they were
// allocated.
Value makeSound(dsp::SignalRef* signal, size_t bytes = 0);

// Symbols. Interned symbols live as long as the program. A name that starts
// with a colon interns the keyword of the rest of the name.
Value intern(const std::string& upperName);
Value makeUninternedSymbol(std::string name);
Value findSymbol(const std::string& upperName);
std::vector<Value> internedSymbols(); // in no order

inline bool isCons(const Value& v) {
    return v.is(Type::Cons);
}
inline bool isSymbol(const Value& v) {
    return v.isNil() || v.is(Type::Symbol);
}
// NIL for functions that return a reference (constant-initialized, so read
// without a guard).
inline const Value nilValue;
inline const Value& car(const Value& v) {
    return isCons(v) ? v.as<Cons>()->car : nilValue;
}
inline const Value& cdr(const Value& v) {
    return isCons(v) ? v.as<Cons>()->cdr : nilValue;
}

// Symbols the evaluator and reader use by identity.
struct Syms {
    Value t, quote, function, lambda, backquote, comma, commaAt, optional, rest, key, aux, body,
        allowOtherKeys, allowOtherKeysKey, otherwise, test, testNot, key_, initialElement;
};
extern Syms S;
void initSymbols();

} // namespace sorvane
