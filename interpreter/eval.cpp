#include "eval.h"

#include "output.h"
#include "printer.h"

#include <algorithm>
#include <cctype>

namespace sorvane {

std::atomic<int> g_pendingKey{0};
void (*g_keyHandler)(int key) = nullptr;
int g_depth = 0;
int g_maxDepth = 100000;
uintptr_t g_stackBase = 0;
size_t g_stackSize = 0;

bool g_multiple = false;
std::vector<Value> g_values;

Value values(std::vector<Value> all) {
    Value primary = all.empty() ? Value() : all[0];
    g_values = std::move(all);
    g_multiple = true;
    return primary;
}

std::vector<Value> valuesOf(Value primary) {
    if (g_multiple) {
        g_multiple = false;
        return std::move(g_values);
    }
    return {std::move(primary)};
}

void serviceKeys() {
    int key = g_pendingKey.exchange(0);
    if (key != 0 && g_keyHandler)
        g_keyHandler(key);
}

void fail(const std::string& message) {
    throw LispError(message);
}

std::string Args::who() const {
    std::string s = name_;
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Args::bad(size_t i, const char* expected) {
    fail(who() + ": " + expected + " expected, got " + shortText(data_[i]));
}

int64_t Args::integer(size_t i) {
    if (!data_[i].isFix())
        bad(i, "an integer");
    return data_[i].fixVal();
}

double Args::number(size_t i) {
    if (data_[i].isFix())
        return static_cast<double>(data_[i].fixVal());
    if (data_[i].is(Type::Real))
        return data_[i].as<Real>()->d;
    bad(i, "a number");
}

const std::string& Args::string(size_t i) {
    if (!data_[i].is(Type::String))
        bad(i, "a string");
    return data_[i].as<String>()->s;
}

Sound* Args::sound(size_t i) {
    if (!data_[i].is(Type::Sound))
        bad(i, "a sound");
    return data_[i].as<Sound>();
}

Symbol* Args::symbol(size_t i) {
    if (!data_[i].is(Type::Symbol))
        bad(i, "a symbol");
    return data_[i].as<Symbol>();
}

double toNumber(const Value& v, const char* who) {
    if (v.isFix())
        return static_cast<double>(v.fixVal());
    if (v.is(Type::Real))
        return v.as<Real>()->d;
    fail(std::string(who) + ": a number expected, got " + shortText(v));
}

Value list(std::vector<Value> items) {
    Value result;
    for (size_t i = items.size(); i-- > 0;)
        result = cons(std::move(items[i]), std::move(result));
    return result;
}

bool isFunction(const Value& v) {
    return v.is(Type::Closure) || v.is(Type::Builtin);
}

bool eql(const Value& a, const Value& b) {
    if (a.eq(b))
        return true;
    if (a.is(Type::Real) && b.is(Type::Real))
        return a.as<Real>()->d == b.as<Real>()->d;
    return false;
}

namespace {

// Identical structure is equal at once; two distinct circular lists are an
// error once the walk is longer than any list of distinct cells can be.
bool equalAt(const Value& a, const Value& b, int depth) {
    if (depth > 100000)
        fail("equal: structure nested too deeply");
    const Value* x = &a;
    const Value* y = &b;
    size_t steps = 0;
    while (isCons(*x) && isCons(*y)) {
        if (x->eq(*y))
            return true;
        if (!equalAt(car(*x), car(*y), depth + 1))
            return false;
        checkKeys();
        if (++steps > g_objectsInUse)
            fail("equal: a circular list");
        x = &cdr(*x);
        y = &cdr(*y);
    }
    if (eql(*x, *y))
        return true;
    if (x->is(Type::String) && y->is(Type::String))
        return x->as<String>()->s == y->as<String>()->s;
    if (x->is(Type::Vector) && y->is(Type::Vector)) {
        const auto& u = x->as<Vector>()->items;
        const auto& w = y->as<Vector>()->items;
        if (u.size() != w.size())
            return false;
        for (size_t i = 0; i < u.size(); ++i)
            if (!equalAt(u[i], w[i], depth + 1))
                return false;
        return true;
    }
    return false;
}

} // namespace

bool equal(const Value& a, const Value& b) {
    return equalAt(a, b, 0);
}

void defineBuiltin(const char* name, BuiltinFn fn, int minArgs, int maxArgs, bool command) {
    Value b = make<Builtin>(name, fn, minArgs, maxArgs);
    b.as<Builtin>()->command = command;
    intern(name).as<Symbol>()->function = b;
}

void defineValuesBuiltin(const char* name, BuiltinFn fn, int minArgs, int maxArgs) {
    defineBuiltin(name, fn, minArgs, maxArgs);
    intern(name).as<Symbol>()->function.as<Builtin>()->values = true;
}

namespace {

enum Form : uint8_t {
    F_NONE,
    F_QUOTE,
    F_FUNCTION,
    F_LAMBDA,
    F_IF,
    F_COND,
    F_CASE,
    F_AND,
    F_OR,
    F_WHEN,
    F_UNLESS,
    F_LET,
    F_LETSTAR,
    F_SETQ,
    F_SETF,
    F_DEFUN,
    F_DEFMACRO,
    F_PROGN,
    F_PROG1,
    F_DOLIST,
    F_DOTIMES,
    F_DO,
    F_DOSTAR,
    F_LOOP,
    F_BLOCK,
    F_RETURN,
    F_RETURN_FROM,
    F_CATCH,
    F_UNWIND_PROTECT,
    F_ERRSET,
    F_DEFVAR,
    F_DEFPARAMETER,
    F_PUSH,
    F_POP,
    F_INCF,
    F_DECF,
    F_BACKQUOTE,
    F_DECLARE,
    F_MULTIPLE_VALUE_BIND,
    F_MULTIPLE_VALUE_LIST,
    F_DESTRUCTURING_BIND,
};

std::string nameOf(const Value& sym) {
    return sym.is(Type::Symbol) ? sym.as<Symbol>()->name : shortText(sym);
}

class DepthGuard {
public:
    DepthGuard() {
        char probe;
        if (++g_depth > g_maxDepth ||
            (g_stackSize != 0 && g_stackBase - reinterpret_cast<uintptr_t>(&probe) > g_stackSize)) {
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

// Up to six arguments live on the stack.
class ArgBuffer {
public:
    void push(Value v) {
        if (n_ < inlineSize) {
            inline_[n_++] = std::move(v);
            return;
        }
        if (heap_.empty())
            for (auto& x : inline_)
                heap_.push_back(std::move(x));
        heap_.push_back(std::move(v));
        ++n_;
    }
    Value* data() { return n_ <= inlineSize ? inline_ : heap_.data(); }
    size_t size() const { return n_; }

private:
    static constexpr size_t inlineSize = 6;
    Value inline_[inlineSize];
    std::vector<Value> heap_;
    size_t n_ = 0;
};

// The catch tags and block names in force, innermost last. A throw or a
// return-from that nothing would catch is an error where it is raised, so
// errset and break levels see it like any other.
std::vector<Value> g_catchTags;
std::vector<Value> g_blockNames;

class Within {
public:
    Within(std::vector<Value>& stack, const Value& name) : stack_(stack) { stack_.push_back(name); }
    ~Within() { stack_.pop_back(); }
    Within(const Within&) = delete;
    Within& operator=(const Within&) = delete;

private:
    std::vector<Value>& stack_;
};

bool active(const std::vector<Value>& stack, const Value& name) {
    return std::find_if(stack.rbegin(), stack.rend(), [&](const Value& v) { return v.eq(name); }) !=
           stack.rend();
}

[[noreturn]] void returnFrom(const Value& name, Value v) {
    if (!active(g_blockNames, name))
        fail("return-from: no block named " + shortText(name));
    throw BlockExit{name, std::move(v)};
}

Value* findLexical(const Value& sym, const Value& env) {
    for (const Value* e = &env; e->isObj(); e = &e->as<Env>()->parent)
        for (auto& [s, v] : e->as<Env>()->vars)
            if (s.eq(sym))
                return &v;
    return nullptr;
}

void checkVariable(const Value& sym, const char* who) {
    if (!sym.is(Type::Symbol))
        fail(std::string(who) + ": a variable name expected, got " + shortText(sym));
    if (sym.as<Symbol>()->constant)
        fail(std::string(who) + ": " + nameOf(sym) + " is a constant");
}

void bindVar(Env* e, DynamicBindings& dyn, const Value& sym, Value v) {
    if (sym.as<Symbol>()->special)
        dyn.bind(sym, std::move(v));
    else
        e->vars.emplace_back(sym, std::move(v));
}

void setVariable(const Value& sym, Value v, const Value& env) {
    checkVariable(sym, "setq");
    auto* s = sym.as<Symbol>();
    if (!s->special)
        if (Value* slot = findLexical(sym, env)) {
            *slot = std::move(v);
            return;
        }
    s->value = std::move(v);
    s->bound = true;
}

Value evalBody(const Value& body, const Value& env) {
    Value result;
    for (const Value* p = &body; isCons(*p); p = &nextCell(*p))
        result = eval(car(*p), env);
    return result;
}

const Value& second(const Value& form) {
    return car(cdr(form));
}
const Value& third(const Value& form) {
    return car(cdr(cdr(form)));
}

// A lambda list. With `destructuring`, a required parameter may itself be a
// lambda list that takes its argument apart.
LambdaList parseLambdaList(const Value& params, const char* who, bool destructuring = false) {
    LambdaList ll;
    enum { Req, Opt, Rest, Key, Aux } mode = Req;
    const Value* p = &params;
    for (; isCons(*p); p = &nextCell(*p)) {
        const Value& item = car(*p);
        if (item.eq(S.optional)) {
            mode = Opt;
            continue;
        }
        if (item.eq(S.rest) || item.eq(S.body)) {
            mode = Rest;
            continue;
        }
        if (item.eq(S.key)) {
            mode = Key;
            ll.hasKey = true;
            continue;
        }
        if (item.eq(S.aux)) {
            mode = Aux;
            continue;
        }
        if (item.eq(S.allowOtherKeys)) {
            ll.allowOtherKeys = true;
            continue;
        }
        if (mode == Req && isCons(item)) {
            if (!destructuring)
                fail(std::string(who) + ": bad parameter " + shortText(item));
            ll.required.push_back(item);
            ll.nested.push_back(
                std::make_unique<LambdaList>(parseLambdaList(item, who, destructuring)));
            continue;
        }
        Value sym = isCons(item) ? car(item) : item;
        Value init = isCons(item) ? second(item) : Value();
        Value given = isCons(item) ? third(item) : Value();
        checkVariable(sym, who);
        switch (mode) {
        case Req:
            ll.required.push_back(sym);
            ll.nested.emplace_back();
            break;
        case Opt:
            ll.optional.push_back({sym, init, given});
            break;
        case Rest:
            if (!ll.rest.isNil())
                fail(std::string(who) + ": more than one &rest parameter");
            ll.rest = sym;
            break;
        case Key:
            ll.keys.push_back({sym, intern(":" + sym.as<Symbol>()->name), init, given});
            break;
        case Aux:
            ll.aux.emplace_back(sym, init);
            break;
        }
    }
    if (!p->isNil()) { // (a b . rest)
        checkVariable(*p, who);
        ll.rest = *p;
    }
    return ll;
}

Value makeClosure(const Value& name, const Value& params, const Value& body, const Value& env,
                  bool macro, const char* who) {
    Value c = make<Closure>();
    auto* cl = c.as<Closure>();
    cl->name = name;
    cl->params = parseLambdaList(params, who, macro);
    cl->body = body;
    cl->env = env;
    cl->macro = macro;
    return c;
}

std::string functionName(const Closure* c) {
    if (!c)
        return "destructuring-bind";
    return c->name.isNil() ? "an anonymous function" : nameOf(c->name);
}

// The elements of a list that a lambda list takes apart.
std::vector<Value> partsOf(const Value& whole, const Value& pattern, const Closure* c) {
    std::vector<Value> parts;
    const Value* q = &whole;
    for (; isCons(*q); q = &nextCell(*q))
        parts.push_back(car(*q));
    if (!q->isNil())
        fail(functionName(c) + ": " + shortText(whole) + " does not match " + shortText(pattern));
    return parts;
}

// Binds the parameters of ll to args in the environment envValue (an Env);
// c names the function in messages.
void bindParameters(const LambdaList& ll, const Closure* c, Value* args, size_t n,
                    const Value& envValue, DynamicBindings& dyn) {
    Env* e = envValue.as<Env>();
    if (n < ll.required.size())
        fail("too few arguments to " + functionName(c));
    size_t i = 0;
    for (size_t r = 0; r < ll.required.size(); ++r, ++i) {
        if (!ll.nested[r]) {
            bindVar(e, dyn, ll.required[r], args[i]);
            continue;
        }
        std::vector<Value> parts = partsOf(args[i], ll.required[r], c);
        bindParameters(*ll.nested[r], c, parts.data(), parts.size(), envValue, dyn);
    }
    for (const auto& opt : ll.optional) {
        bool given = i < n;
        bindVar(e, dyn, opt.sym, given ? args[i++] : eval(opt.init, envValue));
        if (!opt.given.isNil())
            bindVar(e, dyn, opt.given, given ? S.t : Value());
    }
    if (!ll.rest.isNil()) {
        Value rest;
        for (size_t j = n; j-- > i;)
            rest = cons(args[j], std::move(rest));
        bindVar(e, dyn, ll.rest, std::move(rest));
    }
    if (ll.hasKey) {
        if ((n - i) % 2 != 0)
            fail("odd number of keyword arguments to " + functionName(c));
        bool allowOthers = ll.allowOtherKeys;
        for (size_t j = i; j < n; j += 2)
            if (args[j].eq(S.allowOtherKeysKey) && args[j + 1].truthy())
                allowOthers = true;
        if (!allowOthers)
            for (size_t j = i; j < n; j += 2) {
                bool known = args[j].eq(S.allowOtherKeysKey);
                for (const auto& key : ll.keys)
                    known = known || key.keyword.eq(args[j]);
                if (!known)
                    fail("unknown keyword " + shortText(args[j]) + " for " + functionName(c));
            }
        for (const auto& key : ll.keys) {
            size_t found = n;
            for (size_t j = i; j < n && found == n; j += 2)
                if (key.keyword.eq(args[j]))
                    found = j;
            bindVar(e, dyn, key.sym, found < n ? args[found + 1] : eval(key.init, envValue));
            if (!key.given.isNil())
                bindVar(e, dyn, key.given, found < n ? S.t : Value());
        }
    } else if (ll.rest.isNil() && i < n) {
        fail("too many arguments to " + functionName(c));
    }
    for (const auto& [sym, init] : ll.aux)
        bindVar(e, dyn, sym, eval(init, envValue));
}

Value bindArguments(const Closure* c, Value* args, size_t n, DynamicBindings& dyn) {
    Value envValue = make<Env>(c->env);
    bindParameters(c->params, c, args, n, envValue, dyn);
    return envValue;
}

Value applyClosure(const Closure* c, Value* args, size_t n) {
    DynamicBindings dyn;
    Value env = bindArguments(c, args, n, dyn);
    if (c->name.isNil())
        return evalBody(c->body, env);
    Within within(g_blockNames, c->name);
    try {
        return evalBody(c->body, env);
    } catch (BlockExit& exit) {
        if (!exit.tag.eq(c->name))
            throw;
        return std::move(exit.value);
    }
}

Value functionOf(const Value& head, const Value& env) {
    if (head.is(Type::Symbol)) {
        const Value& fn = head.as<Symbol>()->function;
        if (fn.isNil())
            fail("unbound function - " + shortText(head));
        return fn;
    }
    if (isCons(head) && car(head).eq(S.lambda))
        return makeClosure(Value(), second(head), cdr(cdr(head)), env, false, "lambda");
    fail("bad function - " + shortText(head));
}

Value expandMacro(const Closure* macro, const Value& form) {
    ArgBuffer args;
    for (const Value* p = &cdr(form); isCons(*p); p = &nextCell(*p))
        args.push(car(*p));
    return applyClosure(macro, args.data(), args.size());
}

// A place of setf, push, pop, incf and decf, with its subforms evaluated once.
struct Place {
    enum Kind { Variable, Car, Cdr, Element } kind;
    Value sym;    // Variable
    Value target; // the cons or the vector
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
        }
    }
};

Place resolvePlace(const Value& place, const Value& env) {
    if (place.is(Type::Symbol)) {
        checkVariable(place, "setf");
        return {Place::Variable, place, Value()};
    }
    if (!isCons(place) || !car(place).is(Type::Symbol))
        fail("setf: not a place - " + shortText(place));
    const std::string& op = car(place).as<Symbol>()->name;
    if (op == "CAR" || op == "FIRST" || op == "CDR" || op == "REST") {
        Value target = eval(second(place), env);
        if (!isCons(target))
            fail("setf: a cons expected, got " + shortText(target));
        return {op == "CAR" || op == "FIRST" ? Place::Car : Place::Cdr, Value(), target};
    }
    if (op == "NTH") {
        Value index = eval(second(place), env);
        Value target = eval(third(place), env);
        if (!index.isFix() || index.fixVal() < 0)
            fail("setf: nth needs a non-negative integer, got " + shortText(index));
        for (int64_t i = index.fixVal(); i > 0 && isCons(target); --i)
            target = nextCell(target);
        if (!isCons(target))
            fail("setf: nth index beyond the end of the list");
        return {Place::Car, Value(), target};
    }
    if (op == "AREF") {
        Value target = eval(second(place), env);
        Value index = eval(third(place), env);
        if (!target.is(Type::Vector))
            fail("setf: aref needs an array, got " + shortText(target));
        if (!index.isFix() || index.fixVal() < 0 ||
            static_cast<size_t>(index.fixVal()) >= target.as<Vector>()->items.size())
            fail("setf: array index out of range - " + shortText(index));
        return {Place::Element, Value(), target, static_cast<size_t>(index.fixVal())};
    }
    const Value& fn = car(place).as<Symbol>()->function;
    if (fn.is(Type::Closure) && fn.as<Closure>()->macro)
        return resolvePlace(expandMacro(fn.as<Closure>(), place), env);
    fail("setf: not a place - " + shortText(place));
}

Value addNumbers(const Value& a, const Value& b, const char* who) {
    if (a.isFix() && b.isFix()) {
        int64_t r;
        if (!__builtin_add_overflow(a.fixVal(), b.fixVal(), &r) && r <= Value::fixMax &&
            r >= Value::fixMin)
            return Value::fix(r);
    }
    return makeReal(toNumber(a, who) + toNumber(b, who));
}

Value backquote(const Value& tmpl, const Value& env, int depth);

Value backquoteList(const Value& tmpl, const Value& env, int depth) {
    ListBuilder list;
    const Value* p = &tmpl;
    for (; isCons(*p); p = &nextCell(*p)) {
        const Value& item = car(*p);
        if (item.eq(S.comma) && isCons(cdr(*p)) && cdr(cdr(*p)).isNil())
            break; // `(a . ,b)
        if (isCons(item) && car(item).eq(S.commaAt) && depth == 1) {
            Value spliced = eval(second(item), env);
            for (const Value* q = &spliced; isCons(*q); q = &nextCell(*q))
                list.push(car(*q));
            continue;
        }
        list.push(backquote(item, env, depth));
    }
    list.end(p->isNil() ? Value() : backquote(*p, env, depth));
    return list.take();
}

Value backquote(const Value& tmpl, const Value& env, int depth) {
    DepthGuard guard;
    if (tmpl.is(Type::Vector)) {
        Value items = backquoteList(list(tmpl.as<Vector>()->items), env, depth);
        std::vector<Value> filled;
        for (const Value* p = &items; isCons(*p); p = &nextCell(*p))
            filled.push_back(car(*p));
        return makeVector(std::move(filled));
    }
    if (!isCons(tmpl))
        return tmpl;
    const Value& op = car(tmpl);
    if (op.eq(S.comma)) {
        if (depth == 1)
            return eval(second(tmpl), env);
        return list({S.comma, backquote(second(tmpl), env, depth - 1)});
    }
    if (op.eq(S.backquote))
        return list({S.backquote, backquote(second(tmpl), env, depth + 1)});
    return backquoteList(tmpl, env, depth);
}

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

Value evalLet(const Value& form, const Value& env, bool sequential) {
    Value newEnv = make<Env>(env);
    Env* e = newEnv.as<Env>();
    DynamicBindings dyn;
    std::vector<std::pair<Value, Value>> pending;
    for (const Value* p = &second(form); isCons(*p); p = &nextCell(*p)) {
        const Value& binding = car(*p);
        Value sym = isCons(binding) ? car(binding) : binding;
        checkVariable(sym, sequential ? "let*" : "let");
        Value v = isCons(binding) ? eval(second(binding), sequential ? newEnv : env) : Value();
        if (sequential)
            bindVar(e, dyn, sym, std::move(v));
        else
            pending.emplace_back(std::move(sym), std::move(v));
    }
    for (auto& [sym, v] : pending)
        bindVar(e, dyn, sym, std::move(v));
    return evalBody(cdr(cdr(form)), newEnv);
}

Value evalDo(const Value& form, const Value& env, bool sequential) {
    Value newEnv = make<Env>(env);
    Env* e = newEnv.as<Env>();
    DynamicBindings dyn;
    struct Step {
        Value sym, step;
    };
    std::vector<Step> steps;
    std::vector<std::pair<Value, Value>> pending;
    for (const Value* p = &second(form); isCons(*p); p = &nextCell(*p)) {
        const Value& spec = car(*p);
        Value sym = isCons(spec) ? car(spec) : spec;
        checkVariable(sym, "do");
        Value v = isCons(spec) ? eval(second(spec), sequential ? newEnv : env) : Value();
        if (isCons(spec) && isCons(cdr(cdr(spec))))
            steps.push_back({sym, third(spec)});
        if (sequential)
            bindVar(e, dyn, sym, std::move(v));
        else
            pending.emplace_back(std::move(sym), std::move(v));
    }
    for (auto& [sym, v] : pending)
        bindVar(e, dyn, sym, std::move(v));
    const Value& endClause = third(form);
    const Value& body = cdr(cdr(cdr(form)));
    return withBlock(Value(), [&]() -> Value {
        for (;;) {
            checkKeys();
            if (eval(car(endClause), newEnv).truthy())
                return evalBody(cdr(endClause), newEnv);
            evalBody(body, newEnv);
            if (sequential) {
                for (const auto& s : steps)
                    setVariable(s.sym, eval(s.step, newEnv), newEnv);
            } else {
                std::vector<Value> values;
                for (const auto& s : steps)
                    values.push_back(eval(s.step, newEnv));
                for (size_t i = 0; i < steps.size(); ++i)
                    setVariable(steps[i].sym, std::move(values[i]), newEnv);
            }
        }
    });
}

Value evalSpecial(uint8_t id, const Value& form, const Value& env) {
    const Value& args = cdr(form);
    switch (static_cast<Form>(id)) {
    case F_NONE:
        break;
    case F_QUOTE:
        return car(args);
    case F_FUNCTION: {
        const Value& f = car(args);
        if (isCons(f) && car(f).eq(S.lambda))
            return makeClosure(Value(), second(f), cdr(cdr(f)), env, false, "lambda");
        return functionOf(f, env);
    }
    case F_LAMBDA:
        return makeClosure(Value(), car(args), cdr(args), env, false, "lambda");
    case F_IF:
        if (eval(car(args), env).truthy())
            return eval(second(args), env);
        return evalBody(cdr(cdr(args)), env);
    case F_COND:
        for (const Value* p = &args; isCons(*p); p = &nextCell(*p)) {
            const Value& clause = car(*p);
            Value test = eval(car(clause), env);
            if (test.truthy())
                return isCons(cdr(clause)) ? evalBody(cdr(clause), env) : test;
        }
        return Value();
    case F_CASE: {
        Value key = eval(car(args), env);
        for (const Value* p = &cdr(args); isCons(*p); p = &nextCell(*p)) {
            const Value& clause = car(*p);
            const Value& keys = car(clause);
            bool match = keys.eq(S.t) || keys.eq(S.otherwise);
            if (keys.isNil()) {
                // an empty key list matches nothing
            } else if (!match && isCons(keys)) {
                for (const Value* k = &keys; isCons(*k) && !match; k = &nextCell(*k))
                    match = eql(car(*k), key);
            } else if (!match) {
                match = eql(keys, key);
            }
            if (match)
                return evalBody(cdr(clause), env);
        }
        return Value();
    }
    case F_AND: {
        Value result = S.t;
        for (const Value* p = &args; isCons(*p); p = &nextCell(*p))
            if ((result = eval(car(*p), env)).isNil())
                return result;
        return result;
    }
    case F_OR:
        for (const Value* p = &args; isCons(*p); p = &nextCell(*p))
            if (Value v = eval(car(*p), env); v.truthy())
                return v;
        return Value();
    case F_WHEN:
        return eval(car(args), env).truthy() ? evalBody(cdr(args), env) : Value();
    case F_UNLESS:
        return eval(car(args), env).truthy() ? Value() : evalBody(cdr(args), env);
    case F_LET:
        return evalLet(form, env, false);
    case F_LETSTAR:
        return evalLet(form, env, true);
    case F_SETQ: {
        Value v;
        for (const Value* p = &args; isCons(*p); p = &nextCell(cdr(*p))) {
            if (!isCons(cdr(*p)))
                fail("setq: odd number of arguments");
            v = eval(second(*p), env);
            setVariable(car(*p), v, env);
        }
        g_multiple = false;
        return v;
    }
    case F_SETF: {
        Value v;
        for (const Value* p = &args; isCons(*p); p = &nextCell(cdr(*p))) {
            if (!isCons(cdr(*p)))
                fail("setf: odd number of arguments");
            Place place = resolvePlace(car(*p), env);
            v = eval(second(*p), env);
            place.set(v, env);
        }
        g_multiple = false;
        return v;
    }
    case F_DEFUN:
    case F_DEFMACRO: {
        const Value& name = car(args);
        checkVariable(name, id == F_DEFUN ? "defun" : "defmacro");
        Value body = cdr(cdr(args));
        if (isCons(body) && car(body).is(Type::String) && isCons(cdr(body)))
            body = cdr(body); // documentation string
        name.as<Symbol>()->function = makeClosure(name, second(args), body, env, id == F_DEFMACRO,
                                                  id == F_DEFUN ? "defun" : "defmacro");
        return name;
    }
    case F_PROGN:
        return evalBody(args, env);
    case F_PROG1: {
        Value first = eval(car(args), env);
        evalBody(cdr(args), env);
        return first;
    }
    case F_DOLIST: {
        const Value& spec = car(args);
        const Value& sym = car(spec);
        checkVariable(sym, "dolist");
        Value items = eval(second(spec), env);
        Value newEnv = make<Env>(env);
        Env* e = newEnv.as<Env>();
        DynamicBindings dyn;
        bindVar(e, dyn, sym, Value());
        Value* slot = sym.as<Symbol>()->special ? nullptr : &e->vars.back().second;
        return withBlock(Value(), [&]() -> Value {
            for (Value p = items; isCons(p); p = nextCell(p)) {
                checkKeys();
                if (slot)
                    *slot = car(p);
                else
                    setVariable(sym, car(p), newEnv);
                evalBody(cdr(args), newEnv);
            }
            if (slot)
                *slot = Value();
            else
                setVariable(sym, Value(), newEnv);
            return eval(third(spec), newEnv);
        });
    }
    case F_DOTIMES: {
        const Value& spec = car(args);
        const Value& sym = car(spec);
        checkVariable(sym, "dotimes");
        Value count = eval(second(spec), env);
        if (!count.isFix())
            fail("dotimes: an integer count expected, got " + shortText(count));
        Value newEnv = make<Env>(env);
        Env* e = newEnv.as<Env>();
        DynamicBindings dyn;
        bindVar(e, dyn, sym, Value::fix(0));
        Value* slot = sym.as<Symbol>()->special ? nullptr : &e->vars.back().second;
        return withBlock(Value(), [&]() -> Value {
            int64_t n = count.fixVal();
            for (int64_t i = 0; i < n; ++i) {
                checkKeys();
                if (slot)
                    *slot = Value::fix(i);
                else
                    setVariable(sym, Value::fix(i), newEnv);
                evalBody(cdr(args), newEnv);
            }
            if (slot)
                *slot = Value::fix(n < 0 ? 0 : n);
            else
                setVariable(sym, Value::fix(n < 0 ? 0 : n), newEnv);
            return eval(third(spec), newEnv);
        });
    }
    case F_DO:
        return evalDo(form, env, false);
    case F_DOSTAR:
        return evalDo(form, env, true);
    case F_LOOP:
        return withBlock(Value(), [&]() -> Value {
            for (;;) {
                checkKeys();
                evalBody(args, env);
            }
        });
    case F_BLOCK:
        return withBlock(car(args), [&] { return evalBody(cdr(args), env); });
    case F_RETURN:
        returnFrom(Value(), eval(car(args), env));
    case F_RETURN_FROM:
        returnFrom(car(args), eval(second(args), env));
    case F_CATCH: {
        Value tag = eval(car(args), env);
        Within within(g_catchTags, tag);
        try {
            return evalBody(cdr(args), env);
        } catch (ThrowExit& exit) {
            if (!exit.tag.eq(tag))
                throw;
            return std::move(exit.value);
        }
    }
    case F_UNWIND_PROTECT: {
        Value result;
        try {
            result = eval(car(args), env);
        } catch (...) {
            evalBody(cdr(args), env);
            throw;
        }
        evalBody(cdr(args), env);
        return result;
    }
    case F_ERRSET: {
        try {
            return cons(eval(car(args), env), Value());
        } catch (const LispError& error) {
            if (!isCons(cdr(args)) || eval(second(args), env).truthy())
                outError(error.what());
            return Value();
        } catch (const std::bad_alloc&) {
            if (!isCons(cdr(args)) || eval(second(args), env).truthy())
                outError("out of memory");
            return Value();
        }
    }
    case F_DEFVAR:
    case F_DEFPARAMETER: {
        const Value& sym = car(args);
        checkVariable(sym, id == F_DEFVAR ? "defvar" : "defparameter");
        auto* s = sym.as<Symbol>();
        s->special = true;
        if (isCons(cdr(args)) && (id == F_DEFPARAMETER || !s->bound)) {
            s->value = eval(second(args), env);
            s->bound = true;
        }
        return sym;
    }
    case F_PUSH: {
        Value item = eval(car(args), env);
        Place place = resolvePlace(second(args), env);
        Value v = cons(std::move(item), place.get(env));
        place.set(v, env);
        return v;
    }
    case F_POP: {
        Place place = resolvePlace(car(args), env);
        Value old = place.get(env);
        place.set(cdr(old), env);
        return car(old);
    }
    case F_INCF:
    case F_DECF: {
        Place place = resolvePlace(car(args), env);
        Value delta = isCons(cdr(args)) ? eval(second(args), env) : Value::fix(1);
        if (id == F_DECF)
            delta =
                delta.isFix() ? Value::fix(-delta.fixVal()) : makeReal(-toNumber(delta, "decf"));
        Value v = addNumbers(place.get(env), delta, id == F_INCF ? "incf" : "decf");
        place.set(v, env);
        return v;
    }
    case F_BACKQUOTE:
        return backquote(car(args), env, 1);
    case F_DECLARE:
        return Value();
    case F_MULTIPLE_VALUE_BIND: {
        std::vector<Value> all = valuesOf(eval(second(args), env));
        Value newEnv = make<Env>(env);
        DynamicBindings dyn;
        size_t i = 0;
        for (const Value* p = &car(args); isCons(*p); p = &nextCell(*p), ++i) {
            checkVariable(car(*p), "multiple-value-bind");
            bindVar(newEnv.as<Env>(), dyn, car(*p), i < all.size() ? all[i] : Value());
        }
        return evalBody(cdr(cdr(args)), newEnv);
    }
    case F_MULTIPLE_VALUE_LIST:
        return list(valuesOf(eval(car(args), env)));
    case F_DESTRUCTURING_BIND: {
        LambdaList ll = parseLambdaList(car(args), "destructuring-bind", true);
        Value whole = eval(second(args), env);
        std::vector<Value> parts = partsOf(whole, car(args), nullptr);
        Value newEnv = make<Env>(env);
        DynamicBindings dyn;
        bindParameters(ll, nullptr, parts.data(), parts.size(), newEnv, dyn);
        return evalBody(cdr(cdr(args)), newEnv);
    }
    }
    return Value();
}

const std::pair<const char*, Form> specialForms[] = {
    {"QUOTE", F_QUOTE},
    {"FUNCTION", F_FUNCTION},
    {"LAMBDA", F_LAMBDA},
    {"IF", F_IF},
    {"COND", F_COND},
    {"CASE", F_CASE},
    {"AND", F_AND},
    {"OR", F_OR},
    {"WHEN", F_WHEN},
    {"UNLESS", F_UNLESS},
    {"LET", F_LET},
    {"LET*", F_LETSTAR},
    {"SETQ", F_SETQ},
    {"SETF", F_SETF},
    {"DEFUN", F_DEFUN},
    {"DEFMACRO", F_DEFMACRO},
    {"PROGN", F_PROGN},
    {"PROG1", F_PROG1},
    {"DOLIST", F_DOLIST},
    {"DOTIMES", F_DOTIMES},
    {"DO", F_DO},
    {"DO*", F_DOSTAR},
    {"LOOP", F_LOOP},
    {"BLOCK", F_BLOCK},
    {"RETURN", F_RETURN},
    {"RETURN-FROM", F_RETURN_FROM},
    {"CATCH", F_CATCH},
    {"UNWIND-PROTECT", F_UNWIND_PROTECT},
    {"ERRSET", F_ERRSET},
    {"DEFVAR", F_DEFVAR},
    {"DEFPARAMETER", F_DEFPARAMETER},
    {"PUSH", F_PUSH},
    {"POP", F_POP},
    {"INCF", F_INCF},
    {"DECF", F_DECF},
    {"BACKQUOTE", F_BACKQUOTE},
    {"DECLARE", F_DECLARE},
    {"MULTIPLE-VALUE-BIND", F_MULTIPLE_VALUE_BIND},
    {"MULTIPLE-VALUE-LIST", F_MULTIPLE_VALUE_LIST},
    {"DESTRUCTURING-BIND", F_DESTRUCTURING_BIND},
};

} // namespace

Value eval(const Value& form, const Value& env) {
    g_multiple = false;
    if (!form.isObj())
        return form;
    switch (form.obj()->type) {
    case Type::Symbol: {
        auto* s = form.as<Symbol>();
        if (!s->special)
            if (Value* slot = findLexical(form, env))
                return *slot;
        if (!s->bound)
            fail("unbound variable - " + shortText(form));
        return s->value;
    }
    case Type::Cons:
        break;
    default:
        return form;
    }
    checkKeys();
    DepthGuard guard;
    const Value& head = car(form);
    if (head.is(Type::Symbol)) {
        auto* s = head.as<Symbol>();
        if (s->form)
            return evalSpecial(s->form, form, env);
        const Value& fn = s->function;
        if (fn.is(Type::Closure) && fn.as<Closure>()->macro) {
            Value expansion = expandMacro(fn.as<Closure>(), form);
            return eval(expansion, env);
        }
    }
    Value fn = functionOf(head, env);
    ArgBuffer args;
    for (const Value* p = &cdr(form); isCons(*p); p = &nextCell(*p))
        args.push(eval(car(*p), env));
    return apply(fn, args.data(), args.size());
}

Value apply(const Value& fn, Value* args, size_t n) {
    if (fn.is(Type::Builtin)) {
        auto* b = fn.as<Builtin>();
        if (static_cast<int>(n) < b->minArgs)
            fail(std::string("too few arguments to ") + b->name);
        if (b->maxArgs >= 0 && static_cast<int>(n) > b->maxArgs)
            fail(std::string("too many arguments to ") + b->name);
        Args a(args, n, b->name);
        if (b->values)
            return b->fn(a);
        Value r = b->fn(a);
        g_multiple = false;
        return r;
    }
    if (fn.is(Type::Closure)) {
        if (fn.as<Closure>()->macro)
            fail("cannot apply the macro " + functionName(fn.as<Closure>()));
        DepthGuard guard;
        return applyClosure(fn.as<Closure>(), args, n);
    }
    if (fn.is(Type::Symbol) && !fn.as<Symbol>()->function.isNil()) {
        Value f = fn.as<Symbol>()->function;
        return apply(f, args, n);
    }
    if (isCons(fn) && car(fn).eq(S.lambda))
        return apply(functionOf(fn, Value()), args, n);
    fail("not a function - " + shortText(fn));
}

void throwTo(const Value& tag, Value v) {
    if (!active(g_catchTags, tag))
        fail("throw: no catch for the tag " + shortText(tag));
    throw ThrowExit{tag, std::move(v)};
}

Value apply(const Value& fn, std::vector<Value>& args) {
    return apply(fn, args.data(), args.size());
}

void initEvaluator() {
    initSymbols();
    for (const auto& [name, id] : specialForms)
        intern(name).as<Symbol>()->form = id;
    initBuiltins();
    initSound();
}

} // namespace sorvane
