// The evaluator: special forms, function application, non-local exits.
#pragma once

#include "value.h"

#include <atomic>
#include <string>
#include <vector>

namespace sorvane {

// Arguments of a built-in, already evaluated.
class Args {
public:
    Args(Value* data, size_t n, const char* name) : data_(data), n_(n), name_(name) {}
    size_t size() const { return n_; }
    Value& operator[](size_t i) { return data_[i]; }
    Value* begin() { return data_; }
    Value* end() { return data_ + n_; }
    const char* name() const { return name_; }
    std::string who() const; // the name in lower case, for messages

    int64_t integer(size_t i);
    double number(size_t i);
    const std::string& string(size_t i);
    Sound* sound(size_t i);
    Symbol* symbol(size_t i); // NIL is refused
    [[noreturn]] void bad(size_t i, const char* expected);

private:
    Value* data_;
    size_t n_;
    const char* name_;
};

[[noreturn]] void fail(const std::string& message);

// Multiple values. A call that returns more than one value leaves them all in
// g_values and sets g_multiple; every other evaluation clears the flag, so
// only a form in tail position passes its values on.
extern bool g_multiple;
extern std::vector<Value> g_values;
Value values(std::vector<Value> all); // sets the register, returns the primary value
// The values of the last evaluation that gave `primary`.
std::vector<Value> valuesOf(Value primary);

Value eval(const Value& form, const Value& env);
// Applies a function object (or the function of a symbol) to arguments.
Value apply(const Value& fn, Value* args, size_t n);
Value apply(const Value& fn, std::vector<Value>& args);
Value list(std::vector<Value> items);
bool isFunction(const Value& v);
bool eql(const Value& a, const Value& b);
bool equal(const Value& a, const Value& b);
double toNumber(const Value& v, const char* who); // integers and reals

void defineBuiltin(const char* name, BuiltinFn fn, int minArgs, int maxArgs, bool command = false);
// A built-in whose multiple values (or those of the function it calls) are kept.
void defineValuesBuiltin(const char* name, BuiltinFn fn, int minArgs, int maxArgs);
void initEvaluator(); // symbols, special forms and every built-in
void initBuiltins();
void initSequences();
void initStreams();

// Property lists and hash tables, for the places of setf.
Value getProperty(const Value& sym, const Value& indicator);
void setProperty(const Value& sym, const Value& indicator, Value v);
void setHash(const Value& table, const Value& key, Value v);
void initSound();

// Non-local exits to a catch or block in force; one with no target is an
// error where it is raised.
[[noreturn]] void throwTo(const Value& tag, Value v);
struct BlockExit {
    Value tag;
    Value value;
};
struct ThrowExit {
    Value tag;
    Value value;
};
struct AbortTo { // leave break levels down to the given one
    int level;
};
struct ContinueSignal {};
struct ExitSignal {
    int code;
};

// Keys from the key channel. The REPL installs the handler; the evaluator
// polls the flag at every step.
extern std::atomic<int> g_pendingKey;
extern void (*g_keyHandler)(int key);
void serviceKeys();
inline void checkKeys() {
    if (g_pendingKey.load(std::memory_order_relaxed) != 0)
        serviceKeys();
}

// The rest of a list, polling for keys: every walk along a list that may be
// circular steps with it.
inline const Value& nextCell(const Value& cell) {
    checkKeys();
    return cdr(cell);
}

// The calls in progress, innermost first: each lives on the C++ stack for as
// long as its call runs.
struct Frame {
    const Value* fn;
    const Value* args;
    size_t n;
    const Value* env = nullptr; // a closure's bindings, once they are made
    Frame* up;
    Frame(const Value* f, const Value* a, size_t count) : fn(f), args(a), n(count), up(g_frames) {
        g_frames = this;
    }
    ~Frame() { g_frames = up; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    static Frame* g_frames;
};
// The bindings of the innermost scope in force outside any call (a let typed
// at top level), or null.
extern const Value* g_topLevelEnv;
// The calls in progress as a list of (name argument...) lists, innermost first.
Value backtrace();
// The bindings in force in the innermost closure call in progress, else
// those of a scope outside any call (NIL when there are none).
Value innermostEnvironment();
// The same two as they were when the last error was raised, kept for the
// break level it leads to; g_errorCaptured says they are waiting there.
extern Value g_errorEnv;
extern Value g_errorBacktrace;
extern bool g_errorCaptured;
void forgetErrorContext(); // the error was caught: nothing waits

// Recursion limit: a depth count plus a check of the remaining stack.
extern int g_depth;
extern int g_maxDepth;
extern uintptr_t g_stackBase;
extern size_t g_stackSize;

} // namespace sorvane
