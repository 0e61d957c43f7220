/*
 * Evaluates Lisp forms and applies functions. A call form goes through eval, which runs special
 * forms, evaluates macro expansions, or collects evaluated arguments for apply; apply checks a
 * builtin's argument count or runs a closure in applyClosure's loop. In tail position evalTail
 * leaves the next closure and its arguments in a TailCall for that loop instead of recursing.
 * Multiple values, block names, catch tags, call frames and the captured error context travel in
 * globals, so the places where these are set, cleared and restored matter as much as the return
 * values.
 */
#include "eval.h"

#include "evaluator.h"
#include "output.h"
#include "printer.h"

#include <algorithm>
#include <cctype>

namespace sorvane {

// Zero means that no key is waiting.
std::atomic<int> g_pendingKey{0};
void (*g_keyHandler)(int key) = nullptr;
int g_depth = 0;
#if defined(__SANITIZE_ADDRESS__)
int g_maxDepth = 40000; // a sanitizer's frames are larger and it cannot unwind a deeper stack
#else
int g_maxDepth = 100000;
#endif
uintptr_t g_stackBase = 0;
size_t g_stackSize = 0;

// Tells whether g_values belongs to the value just returned. eval clears it on entry, so what an
// earlier form left behind is not taken for the result of a later one.
bool g_multiple = false;
std::vector<Value> g_values;

// The primary value is copied out before the vector is moved. An empty vector returns a default
// Value but still sets the flag, which lets valuesOf tell no values from one nil.
Value values(std::vector<Value> all) {
    Value primary = all.empty() ? Value() : all[0];
    g_values = std::move(all);
    g_multiple = true;
    return primary;
}

// Has to be called right after the call that produced primary, before anything else is evaluated.
// With the flag set, primary is ignored, as g_values already holds it; otherwise the result is a
// vector of that one value.
std::vector<Value> valuesOf(Value primary) {
    if (g_multiple) {
        g_multiple = false;
        return std::move(g_values);
    }
    return {std::move(primary)};
}

void serviceKeys() {
    // Reading and clearing in one atomic step means a key stored meanwhile is kept for the next
    // call and none is handled twice. With no handler set, the key is dropped.
    int key = g_pendingKey.exchange(0);
    if (key != 0 && g_keyHandler)
        g_keyHandler(key);
}

namespace {
void captureErrorContext();
}

// The calls and bindings are kept where the error is raised, before the
// scopes it leaves undo their bindings.
void fail(const std::string& message) {
    captureErrorContext();
    throw LispError(message);
}

std::string Args::who() const {
    std::string s = name_;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Does not return, since fail throws. The accessors below rely on this: they go on to use the
// argument as the checked type, or end without a return.
void Args::bad(size_t i, const char* expected) {
    fail(who() + ": " + expected + " expected, got " + shortText(data_[i]));
}

// Like the other accessors, this checks the type but not the index. The argument limits given to
// defineBuiltin guarantee the required arguments; a builtin must test for optional ones itself.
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
    // Built from the back so that each cons receives a finished tail. The test decrements after
    // comparing, so three items give i = 2, 1, 0 and an empty vector never enters the loop,
    // without the unsigned index being used after wrapping.
    for (size_t i = items.size(); i-- > 0;)
        result = cons(std::move(items[i]), std::move(result));
    return result;
}

bool isFunction(const Value& v) {
    return v.is(Type::Closure) || v.is(Type::Builtin);
}

// Reals compare by number even when they are separate objects, but types are not mixed: 2.5 and
// another 2.5 are eql, 1 and 1.0 are not.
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
    // Depth grows only through cars and vector elements. The cdr direction is walked by the loop
    // below, so a long flat list does not come near this limit.
    if (depth > 100000)
        fail("equal: structure nested too deeply");
    const Value* x = &a;
    const Value* y = &b;
    size_t steps = 0;
    while (isCons(*x) && isCons(*y)) {
        // A shared tail settles the rest of both lists at once, and also ends the walk when both
        // reach the same circular part in step.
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
    // At least one side is no longer a cons here. This covers plain atoms, the ends of lists and
    // dotted tails: for (1 2) and (1 2 3), x is nil while y is still a cons, so every test fails
    // and the result is false.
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

// A negative maxArgs means no upper limit. Defining a name again replaces the function its symbol
// had.
void defineBuiltin(const char* name, BuiltinFn fn, int minArgs, int maxArgs, bool command) {
    Value b = make<Builtin>(name, fn, minArgs, maxArgs);
    b.as<Builtin>()->command = command;
    intern(name).as<Symbol>()->function = b;
}

void defineValuesBuiltin(const char* name, BuiltinFn fn, int minArgs, int maxArgs) {
    defineBuiltin(name, fn, minArgs, maxArgs);
    // The builtin has to be installed first, as the flag is set on the object the symbol now
    // holds. Without the flag, applyUntraced reduces the result to its primary value.
    intern(name).as<Symbol>()->function.as<Builtin>()->values = true;
}

std::string nameOf(const Value& sym) {
    return sym.is(Type::Symbol) ? sym.as<Symbol>()->name : shortText(sym);
}

// The catch tags and block names in force, innermost last. A throw or a
// return-from that nothing would catch is an error where it is raised, so
// errset and break levels see it like any other.
std::vector<Value> g_catchTags;
std::vector<Value> g_blockNames;

// Names match by identity, with eq, not by structure.
bool active(const std::vector<Value>& stack, const Value& name) {
    return std::find_if(stack.rbegin(), stack.rend(), [&](const Value& v) { return v.eq(name); }) !=
           stack.rend();
}

[[noreturn]] void returnFrom(const Value& name, Value v) {
    if (!active(g_blockNames, name))
        fail("return-from: no block named " + shortText(name));
    throw BlockExit{name, std::move(v)};
}

void badVariable(const Value& sym, const char* who) {
    if (!sym.is(Type::Symbol))
        fail(std::string(who) + ": a variable name expected, got " + shortText(sym));
    fail(std::string(who) + ": " + nameOf(sym) + " is a constant");
}

// sym must already be known to be a symbol, as it is not checked here. A special variable is bound
// through dyn and undone with it; any other lives in the environment and can be captured by
// closures.
void bindVar(Env* e, DynamicBindings& dyn, const Value& sym, Value v) {
    if (sym.as<Symbol>()->special)
        dyn.bind(sym, std::move(v));
    else
        e->vars.emplace_back(sym, std::move(v));
}

// Assigns the innermost lexical binding if there is one, otherwise the symbol's global value.
// Special variables skip the lexical search, just as eval does when reading them, so both agree on
// which place is meant.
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

// The last form's multiple values survive, because nothing after its eval touches g_multiple. An
// empty body gives a default Value.
Value evalBody(const Value& body, const Value& env) {
    Value result;
    for (const Value* p = &body; isCons(*p); p = &nextCell(*p))
        result = eval(car(*p), env);
    return result;
}

// Head of the chain of calls in progress, innermost first, linked through up.
Frame* Frame::g_frames = nullptr;
Value g_errorEnv;
Value g_errorBacktrace;
bool g_errorCaptured = false;

// Lists the innermost call first, each as its function followed by its arguments. A closure
// without a name appears as LAMBDA.
Value backtrace() {
    ListBuilder calls;
    for (const Frame* f = Frame::g_frames; f; f = f->up) {
        checkKeys();
        ListBuilder call;
        const Value& fn = *f->fn;
        if (fn.is(Type::Closure))
            call.push(fn.as<Closure>()->name.isNil() ? intern("LAMBDA") : fn.as<Closure>()->name);
        else if (fn.is(Type::Builtin))
            call.push(intern(fn.as<Builtin>()->name));
        else
            call.push(fn);
        for (size_t i = 0; i < f->n; ++i)
            call.push(f->args[i]);
        calls.push(call.take());
    }
    return calls.take();
}

const Value* g_topLevelEnv = nullptr;

// Frames of builtins are made without an environment in applyUntraced, so an error inside a
// builtin yields the bindings of the closure that called it. With no such frame, the top level's
// environment is used, if set.
Value innermostEnvironment() {
    for (const Frame* f = Frame::g_frames; f; f = f->up)
        if (f->env && f->env->isObj())
            return *f->env;
    return g_topLevelEnv ? *g_topLevelEnv : Value();
}

// Until this is called, captureErrorContext keeps the old context and ignores later errors.
// Clearing the values also lets go of the objects they hold.
void forgetErrorContext() {
    g_errorCaptured = false;
    g_errorEnv = Value();
    g_errorBacktrace = Value();
}

namespace {

// Keeps the calls in progress and the bindings of the innermost one when an
// error is raised, for the break level it leads to. Errors that do not come
// through fail are kept as they leave a call.
void captureErrorContext() {
    // The first capture wins. An error from fail is recorded where it is raised, and the handlers
    // it passes in applyClosure and applyUntraced then leave that record alone.
    if (g_errorCaptured)
        return;
    // Set before the context is built, so that an error raised during the building returns at once
    // from here instead of starting another capture.
    g_errorCaptured = true;
    // The earlier state is saved and put back, not simply switched on again, because the limit may
    // have been off already.
    bool armed = g_limitArmed;
    g_limitArmed = false;
    g_errorEnv = innermostEnvironment();
    g_errorBacktrace = backtrace();
    g_limitArmed = armed;
}

int g_traceDepth = 0;

void traceLine(int depth, const std::string& text) {
    outFreshLine();
    // Indents by two columns per level, starting at two: depth 0 gives 2 spaces, depth 2 gives 6.
    outText(std::string(static_cast<size_t>(2 * (depth + 1)), ' ') + std::to_string(depth) + ": " +
            text + "\n");
}

// fn must be a builtin or a closure; anything that is not a builtin is read as a closure.
std::string callText(const Value& fn, Value* args, size_t n) {
    std::string s = "(";
    s += fn.is(Type::Builtin) ? fn.as<Builtin>()->name : functionName(fn.as<Closure>());
    for (size_t i = 0; i < n; ++i)
        s += " " + shortText(args[i], 200);
    return s + ")";
}

// Block names of the functions a chain of tail calls has passed through,
// all in force until the chain returns.
class TailBlocks {
public:
    TailBlocks() : base_(g_blockNames.size()) {}
    // Cuts the stack back to its size at construction, also when an exception leaves the call.
    // Copying is forbidden because a second destructor would cut it again.
    ~TailBlocks() { g_blockNames.resize(base_); }
    TailBlocks(const TailBlocks&) = delete;
    TailBlocks& operator=(const TailBlocks&) = delete;
    void add(const Value& name) {
        // Skipping names already present keeps the stack from growing when a function loops by
        // calling itself in tail position.
        if (!name.isNil() && !has(name))
            g_blockNames.push_back(name);
    }
    bool has(const Value& name) const {
        // Starts at base_, so a block of an outer call is not mistaken for one of this chain.
        for (size_t i = base_; i < g_blockNames.size(); ++i)
            if (g_blockNames[i].eq(name))
                return true;
        return false;
    }

private:
    size_t base_;
};

} // namespace

// Runs one closure and then, in the same C++ frame, each closure reached by a tail call, so such a
// chain does not deepen the stack. The first arguments belong to the caller; later ones live in
// currentArgs.
Value applyClosure(const Closure* c, Value* args, size_t n) {
    // Holding a Value keeps the closure alive even if its symbol is redefined while it runs. The
    // frame points at this variable, so a backtrace shows the current callee.
    Value current(const_cast<Closure*>(c)); // the closure running, after a tail call its callee
    std::vector<Value> currentArgs;         // the arguments of a tail call
    TailBlocks blocks;
    TailCall tail;
    Frame frame(&current, args, n);
    for (;;) {
        // Declared inside the loop so that one call's special bindings are undone before the next
        // begins.
        DynamicBindings dyn;
        Value env = bindArguments(c, args, n, dyn);
        frame.env = &env;
        blocks.add(c->name);
        // A call in tail position reuses this frame, unless bindings of
        // special variables or a trace must be undone when it returns.
        TailCall* t = dyn.empty() && !c->traced ? &tail : nullptr;
        Value result;
        try {
            result = evalBodyTail(c->body, env, t);
        } catch (BlockExit& exit) {
            // A return-from may name any function the chain has passed through, and then ends the
            // whole chain: if f tail-calls g, leaving block f from g returns from this call. Other
            // tags go on to an outer call.
            if (!blocks.has(exit.tag))
                throw;
            return std::move(exit.value);
        } catch (const LispError&) {
            captureErrorContext();
            throw;
        }
        if (!tail.pending)
            return result;
        tail.pending = false;
        current = std::move(tail.fn);
        std::swap(currentArgs, tail.args); // the buffers are reused from call to call
        tail.args.clear();
        // c, args and n must be taken again after the move and the swap, since they would
        // otherwise still describe the finished call.
        c = current.as<Closure>();
        args = currentArgs.data();
        n = currentArgs.size();
        frame.args = args;
        frame.n = n;
        checkKeys();
    }
}

// Searches outward and looks only into environments marked as holding functions, so a variable of
// the same name is not taken for one. The pointer leads into the vars vector and is good only
// until that changes.
Value* findLexicalFunction(const Value& sym, const Value& env) {
    for (const Value* e = &env; e->isObj(); e = &e->as<Env>()->parent)
        if (e->as<Env>()->functions)
            for (auto& [s, v] : e->as<Env>()->vars)
                if (s.eq(sym))
                    return &v;
    return nullptr;
}

// A local function shadows the global one. A lambda expression as head becomes a closure over env,
// so its body sees the variables around the call.
Value functionOf(const Value& head, const Value& env) {
    if (head.is(Type::Symbol)) {
        auto* s = head.as<Symbol>();
        if (s->lexicalFunction)
            if (Value* local = findLexicalFunction(head, env))
                return *local;
        if (s->function.isNil())
            fail("unbound function - " + shortText(head));
        return s->function;
    }
    if (isCons(head) && car(head).eq(S.lambda))
        return makeClosure(Value(), second(head), cdr(cdr(head)), env, false, "lambda");
    fail("bad function - " + shortText(head));
}

// The macro receives the argument forms unevaluated. The result is only the expansion; the caller
// evaluates it in its own environment.
Value expandMacro(const Closure* macro, const Value& form) {
    ArgBuffer args;
    for (const Value* p = &cdr(form); isCons(*p); p = &nextCell(*p))
        args.push(car(*p));
    return applyClosure(macro, args.data(), args.size());
}

// The macro a form calls, or null.
const Closure* macroOf(const Value& head, const Value& env) {
    // head must be a symbol. A local function that is not a macro hides a global macro of the same
    // name, and the result is then null.
    auto* s = head.as<Symbol>();
    const Value* fn = &s->function;
    if (s->lexicalFunction)
        if (Value* local = findLexicalFunction(head, env))
            fn = local;
    return fn->is(Type::Closure) && fn->as<Closure>()->macro ? fn->as<Closure>() : nullptr;
}

Value evalBodyTail(const Value& body, const Value& env, TailCall* tail) {
    if (!tail)
        return evalBody(body, env);
    Value result;
    for (const Value* p = &body; isCons(*p); p = &nextCell(*p)) {
        // Only the last form is in tail position. For a body (a b c), a and b go through eval and
        // c through evalTail.
        if (!isCons(cdr(*p)))
            return evalTail(car(*p), env, *tail);
        result = eval(car(*p), env);
    }
    return result;
}

// Either returns a finished value with tail.pending still false, or fills tail, sets pending and
// returns a placeholder that applyClosure ignores.
Value evalTail(const Value& form, const Value& env, TailCall& tail) {
    if (!isCons(form))
        return eval(form, env);
    checkKeys();
    const Value& head = car(form);
    Value fn;
    if (head.is(Type::Symbol)) {
        auto* s = head.as<Symbol>();
        if (s->form)
            return evalSpecialTail(s->form, form, env, tail);
        const Value* local = s->lexicalFunction ? findLexicalFunction(head, env) : nullptr;
        fn = local ? *local : s->function;
        if (fn.is(Type::Closure) && fn.as<Closure>()->macro) {
            // An expansion is evaluated by a nested evalTail, so the guard counts it; a macro that
            // keeps expanding into itself meets the depth limit.
            DepthGuard guard;
            Value expansion = expandMacro(fn.as<Closure>(), form);
            return evalTail(expansion, env, tail);
        }
        if (fn.isNil())
            fail("unbound function - " + shortText(head));
    } else {
        fn = functionOf(head, env);
    }
    // A traced closure must also return here, since applyTraced prints its result after the call.
    if (!fn.is(Type::Closure) || fn.as<Closure>()->traced) {
        // Anything but a closure is called at once, as eval would.
        DepthGuard guard;
        ArgBuffer args;
        for (const Value* p = &cdr(form); isCons(*p); p = &nextCell(*p))
            args.push(eval(car(*p), env));
        return apply(fn, args.data(), args.size());
    }
    g_multiple = false;
    // Straight into the buffer the caller's loop keeps from call to call
    // (arguments are evaluated by eval, which never fills this one).
    tail.args.clear();
    for (const Value* p = &cdr(form); isCons(*p); p = &nextCell(*p))
        tail.args.push_back(eval(car(*p), env));
    tail.fn = std::move(fn);
    // Set last: if evaluating an argument throws, no half-filled call is left pending.
    tail.pending = true;
    return Value();
}

Value eval(const Value& form, const Value& env) {
    g_multiple = false;
    if (!form.isObj())
        return form;
    switch (form.obj()->type) {
    case Type::Symbol: {
        auto* s = form.as<Symbol>();
        // A special variable is read from its symbol even where an environment holds the same
        // name.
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
    // Placed after the returns for atoms, so only nested call forms count towards the depth.
    DepthGuard guard;
    const Value& head = car(form);
    if (head.is(Type::Symbol)) {
        auto* s = head.as<Symbol>();
        if (s->form)
            return evalSpecial(s->form, form, env);
        if (const Closure* macro = macroOf(head, env)) {
            Value expansion = expandMacro(macro, form);
            return eval(expansion, env);
        }
    }
    // A global function, the usual case, without the search for local ones.
    Value fn = head.is(Type::Symbol) && !head.as<Symbol>()->lexicalFunction &&
                       head.as<Symbol>()->function.isObj()
                   ? head.as<Symbol>()->function
                   : functionOf(head, env);
    ArgBuffer args;
    for (const Value* p = &cdr(form); isCons(*p); p = &nextCell(*p))
        args.push(eval(car(*p), env));
    return apply(fn, args.data(), args.size());
}

namespace {

Value applyUntraced(const Value& fn, Value* args, size_t n);

Value applyTraced(const Value& fn, Value* args, size_t n) {
    int depth = g_traceDepth;
    traceLine(depth, callText(fn, args, n));
    g_traceDepth = depth + 1;
    // Restored by a destructor so that the depth is right again even when the call leaves by a
    // throw or an error.
    struct Restore {
        int depth;
        ~Restore() { g_traceDepth = depth; }
    } restore{depth};
    // All values are taken out before anything is printed and handed back through values at the
    // end, so tracing does not lose the additional ones.
    std::vector<Value> all = valuesOf(applyUntraced(fn, args, n));
    std::string shown;
    for (const auto& v : all)
        shown += (shown.empty() ? "" : " ") + shortText(v, 200);
    std::string name =
        fn.is(Type::Builtin) ? fn.as<Builtin>()->name : functionName(fn.as<Closure>());
    traceLine(depth, name + " returned " + (all.empty() ? "no values" : shown));
    return values(std::move(all));
}

Value applyUntraced(const Value& fn, Value* args, size_t n) {
    if (fn.is(Type::Builtin)) {
        auto* b = fn.as<Builtin>();
        // Counts are checked before the frame is made, so a wrong count is recorded in the
        // caller's context.
        if (static_cast<int>(n) < b->minArgs)
            fail(std::string("too few arguments to ") + b->name);
        if (b->maxArgs >= 0 && static_cast<int>(n) > b->maxArgs)
            fail(std::string("too many arguments to ") + b->name);
        Args a(args, n, b->name);
        Frame frame(&fn, args, n);
        try {
            if (b->values)
                return b->fn(a);
            Value r = b->fn(a);
            // Evaluation inside the builtin may have left the flag set; clearing it keeps those
            // values from being taken for this result.
            g_multiple = false;
            return r;
        } catch (const LispError&) {
            captureErrorContext();
            throw;
        }
    }
    if (fn.is(Type::Closure)) {
        if (fn.as<Closure>()->macro)
            fail("cannot apply the macro " + functionName(fn.as<Closure>()));
        DepthGuard guard;
        return applyClosure(fn.as<Closure>(), args, n);
    }
    if (fn.is(Type::Symbol) && !fn.as<Symbol>()->function.isNil()) {
        Value f = fn.as<Symbol>()->function;
        // Goes back through apply rather than calling itself, so a traced function is also traced
        // when it is called by its symbol.
        return apply(f, args, n);
    }
    // The closure gets an empty environment, so free variables in a quoted lambda list resolve to
    // global values, not to the caller's locals.
    if (isCons(fn) && car(fn).eq(S.lambda))
        return apply(functionOf(fn, Value()), args, n);
    fail("not a function - " + shortText(fn));
}

} // namespace

Value apply(const Value& fn, Value* args, size_t n) {
    if (fn.isObj() && fn.obj()->traced)
        return applyTraced(fn, args, n);
    return applyUntraced(fn, args, n);
}

void throwTo(const Value& tag, Value v) {
    // Checked before the C++ throw, while the calls in progress are still there for the backtrace.
    if (!active(g_catchTags, tag))
        fail("throw: no catch for the tag " + shortText(tag));
    throw ThrowExit{tag, std::move(v)};
}

Value apply(const Value& fn, std::vector<Value>& args) {
    return apply(fn, args.data(), args.size());
}

// Has to run before any form is evaluated, as eval reaches special forms and builtins through
// their symbols.
void initEvaluator() {
    initSymbols();
    defineSpecialForms();
    initBuiltins();
    initSequences();
    initStreams();
    initSound();
}

} // namespace sorvane
