// What the files of the evaluator share: scopes, bindings, lambda lists,
// places and the special forms.
#pragma once

#include "eval.h"

#include <memory>
#include <new>
#include <vector>

namespace sorvane {

std::string nameOf(const Value& sym);

// One level of nesting, refused past the depth limit or near the end of the stack.
class DepthGuard {
public:
    DepthGuard() {
        // The frame address, not that of a local: a sanitizer may keep locals elsewhere.
        auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (++g_depth > g_maxDepth || (g_stackSize != 0 && g_stackBase - here > g_stackSize)) {
            --g_depth;
            fail("recursion too deep (the limit is " + std::to_string(g_maxDepth) +
                 " nested evaluations)");
        }
    }
    ~DepthGuard() { --g_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Dynamic bindings of special variables, undone when the scope ends.
class DynamicBindings {
public:
    DynamicBindings() = default;
    DynamicBindings(const DynamicBindings&) = delete;
    DynamicBindings& operator=(const DynamicBindings&) = delete;
    ~DynamicBindings() {
        for (size_t i = saved_.size(); i-- > 0;) {
            auto* s = saved_[i].sym.as<Symbol>();
            s->value = std::move(saved_[i].value);
            s->bound = saved_[i].bound;
        }
    }
    bool empty() const { return saved_.empty(); }
    void bind(const Value& sym, Value v) {
        auto* s = sym.as<Symbol>();
        saved_.push_back({sym, s->value, s->bound});
        s->value = std::move(v);
        s->bound = true;
    }

private:
    struct Saved {
        Value sym, value;
        bool bound;
    };
    std::vector<Saved> saved_;
};

// Up to six arguments live on the stack, made only as they are pushed.
class ArgBuffer {
public:
    ArgBuffer() = default;
    ~ArgBuffer() {
        for (size_t i = 0; i < n_ && i < inlineSize; ++i)
            std::destroy_at(slot(i));
    }
    ArgBuffer(const ArgBuffer&) = delete;
    ArgBuffer& operator=(const ArgBuffer&) = delete;

    [[gnu::always_inline]] void push(Value v) {
        if (n_ < inlineSize) {
            ::new (slot(n_++)) Value(std::move(v));
            return;
        }
        if (heap_.empty())
            for (size_t i = 0; i < inlineSize; ++i)
                heap_.push_back(std::move(*slot(i)));
        heap_.push_back(std::move(v));
        ++n_;
    }
    Value* data() { return n_ <= inlineSize ? slot(0) : heap_.data(); }
    size_t size() const { return n_; }

private:
    static constexpr size_t inlineSize = 6;
    Value* slot(size_t i) { return std::launder(reinterpret_cast<Value*>(storage_)) + i; }
    alignas(Value) unsigned char storage_[inlineSize * sizeof(Value)];
    size_t n_ = 0;
    std::vector<Value> heap_;
};

// The catch tags and block names in force, innermost last. A throw or a
// return-from that nothing would catch is an error where it is raised, so
// errset and break levels see it like any other.
extern std::vector<Value> g_catchTags;
extern std::vector<Value> g_blockNames;

// Keeps a name in one of those stacks for as long as it lives.
class Within {
public:
    Within(std::vector<Value>& stack, const Value& name) : stack_(stack) { stack_.push_back(name); }
    ~Within() { stack_.pop_back(); }
    Within(const Within&) = delete;
    Within& operator=(const Within&) = delete;

private:
    std::vector<Value>& stack_;
};

bool active(const std::vector<Value>& stack, const Value& name);
[[noreturn]] void returnFrom(const Value& name, Value v);

template <class F> Value withBlock(const Value& name, F&& body) {
    Within within(g_blockNames, name);
    try {
        return body();
    } catch (BlockExit& exit) {
        if (!exit.tag.eq(name))
            throw;
        return std::move(exit.value);
    }
}

// Makes the bindings of a new scope those of the call in progress (or, with
// none, those of top level), for the break level an error in it leads to,
// until the scope ends.
class Scope {
public:
    explicit Scope(const Value& env)
        : slot_(Frame::g_frames ? &Frame::g_frames->env : &g_topLevelEnv), saved_(*slot_) {
        *slot_ = &env;
    }
    ~Scope() { *slot_ = saved_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const Value** slot_;
    const Value* saved_;
};

// Variables.
inline Value* findLexical(const Value& sym, const Value& env) {
    for (const Value* e = &env; e->isObj(); e = &e->as<Env>()->parent)
        if (!e->as<Env>()->functions)
            for (auto& [s, v] : e->as<Env>()->vars)
                if (s.eq(sym))
                    return &v;
    return nullptr;
}
[[noreturn]] void badVariable(const Value& sym, const char* who);
inline void checkVariable(const Value& sym, const char* who) {
    if (!sym.is(Type::Symbol) || sym.as<Symbol>()->constant)
        badVariable(sym, who);
}
void bindVar(Env* e, DynamicBindings& dyn, const Value& sym, Value v);
void setVariable(const Value& sym, Value v, const Value& env);

Value evalBody(const Value& body, const Value& env);
inline const Value& second(const Value& form) {
    return car(cdr(form));
}
inline const Value& third(const Value& form) {
    return car(cdr(cdr(form)));
}

// Lambda lists (lambda_list.cpp). With `destructuring`, a required parameter
// may itself be a lambda list that takes its argument apart.
LambdaList parseLambdaList(const Value& params, const char* who, bool destructuring = false);
Value makeClosure(const Value& name, const Value& params, const Value& body, const Value& env,
                  bool macro, const char* who);
std::string functionName(const Closure* c); // null: destructuring-bind
std::vector<Value> partsOf(const Value& whole, const Value& pattern, const Closure* c);
// Binds the parameters of ll to args in the environment envValue (an Env);
// c names the function in messages.
void bindParameters(const LambdaList& ll, const Closure* c, Value* args, size_t n,
                    const Value& envValue, DynamicBindings& dyn);
Value bindArguments(const Closure* c, Value* args, size_t n, DynamicBindings& dyn);

// A call in tail position, left for the calling closure's loop to make in
// place of a nested call, so that tail recursion runs in constant stack.
struct TailCall {
    Value fn;
    std::vector<Value> args;
    bool pending = false;
};
// Evaluates a form in tail position: a call of a closure is left in `tail`.
Value evalTail(const Value& form, const Value& env, TailCall& tail);
// A body whose last form is in tail position (none when tail is null).
Value evalBodyTail(const Value& body, const Value& env, TailCall* tail);

Value applyClosure(const Closure* c, Value* args, size_t n);
Value* findLexicalFunction(const Value& sym, const Value& env);
Value functionOf(const Value& head, const Value& env); // local functions first
const Closure* macroOf(const Value& head, const Value& env);
Value expandMacro(const Closure* macro, const Value& form);

// Places of setf, push, pop, incf and decf (places.cpp).
// A place with its subforms evaluated once.
struct Place {
    enum Kind { Variable, Car, Cdr, Element, Property, Hash } kind;
    Value sym;    // Variable; the indicator of a Property, the key of a Hash
    Value target; // the cons, the vector, the symbol or the hash table
    size_t index = 0;

    Value get(const Value& env) const {
        switch (kind) {
        case Variable:
            return eval(sym, env);
        case Car:
            return car(target);
        case Cdr:
            return cdr(target);
        case Element:
            return target.as<Vector>()->items[index];
        case Property:
            return getProperty(target, sym);
        case Hash: {
            Value args[2] = {sym, target};
            return apply(intern("GETHASH"), args, 2);
        }
        }
        return Value();
    }
    void set(Value v, const Value& env) const {
        switch (kind) {
        case Variable:
            setVariable(sym, std::move(v), env);
            break;
        case Car:
            target.as<Cons>()->car = std::move(v);
            break;
        case Cdr:
            target.as<Cons>()->cdr = std::move(v);
            break;
        case Element:
            target.as<Vector>()->items[index] = std::move(v);
            break;
        case Property:
            setProperty(target, sym, std::move(v));
            break;
        case Hash:
            setHash(target, sym, std::move(v));
            break;
        }
    }
};
Place resolvePlace(const Value& place, const Value& env);
Value addNumbers(const Value& a, const Value& b, const char* who);

// Special forms (evaluator_forms.cpp).
Value evalSpecial(uint8_t id, const Value& form, const Value& env);
// The same with the form in tail position.
Value evalSpecialTail(uint8_t id, const Value& form, const Value& env, TailCall& tail);
void defineSpecialForms();
// loop with clauses: for, repeat, while, until, with, collect, sum, do... (loop.cpp)
Value evalLoopClauses(const Value& clauses, const Value& env);

} // namespace sorvane
