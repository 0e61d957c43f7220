// The special forms: their evaluation and their names.
#include "evaluator.h"
#include "output.h"
#include "printer.h"

#include <algorithm>

namespace sorvane {

namespace {

// Evaluates the special forms, whose arguments arrive unevaluated, and gives each form name its
// number. defineSpecialForms stores the number in the symbol, and evalSpecial and evalSpecialTail
// switch on it, handing longer forms to helpers for backquote, let, local functions, do and trace.
// A form that binds variables makes a child environment, announces it with a Scope and fills it
// through bindVar, with a DynamicBindings that restores special variables on the way out. Exits
// such as return and throw travel as C++ exceptions, so that cleanup happens in destructors.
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
    F_FLET,
    F_LABELS,
    F_MACROLET,
    F_TRACE,
    F_UNTRACE,
    F_WITH_INPUT_FROM_STRING,
};

Value backquote(const Value& tmpl, const Value& env, int depth);

// Fills in a list template cell by cell at the given backquote depth and builds a fresh list. The
// walk ends at NIL, at an atom in the last cdr, or at a comma in dotted position.
Value backquoteList(const Value& tmpl, const Value& env, int depth) {
    ListBuilder list;
    const Value* p = &tmpl;
    for (; isCons(*p); p = &nextCell(*p)) {
        const Value& item = car(*p);
        // A dotted comma is stored as two more elements of the list, so `(a . ,b) is (a COMMA b).
        // When exactly one element follows the comma symbol, the rest of the list is itself a
        // comma form, and it is left for the tail below.
        if (item.eq(S.comma) && isCons(cdr(*p)) && cdr(cdr(*p)).isNil())
            break; // `(a . ,b)
        if (isCons(item) && car(item).eq(S.commaAt) && depth == 1) {
            // The spliced list is held in a local because the walk below keeps a pointer into its
            // cells. Its elements are pushed one at a time, so a value of NIL adds nothing.
            Value spliced = eval(second(item), env);
            for (const Value* q = &spliced; isCons(*q); q = &nextCell(*q))
                list.push(car(*q));
            continue;
        }
        list.push(backquote(item, env, depth));
    }
    // After a break, *p is the comma form and its value becomes the tail: with b bound to (2 3),
    // `(a . ,b) gives (a 2 3). A plain atom, as in `(a . b), comes back unchanged as the tail.
    list.end(p->isNil() ? Value() : backquote(*p, env, depth));
    return list.take();
}

// Depth counts the backquotes around the template, and a comma is evaluated only at depth 1. With
// x bound to 5, `(a `(b ,(c ,x))) gives (a `(b ,(c 5))): the inner backquote raises the depth to
// 2, the first comma is kept and lowers it to 1, and there ,x is evaluated.
Value backquote(const Value& tmpl, const Value& env, int depth) {
    // Nested templates recurse on the C++ stack without passing through eval, so they need a guard
    // of their own.
    DepthGuard guard;
    if (tmpl.is(Type::Vector)) {
        // Going through a list lets a splice change the length of a vector: with x bound to (2 3),
        // a template of 1 and ,@x fills three elements.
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
        // This comma belongs to an inner backquote. The form is rebuilt around its argument, so
        // that the inner template can still be evaluated later.
        return list({S.comma, backquote(second(tmpl), env, depth - 1)});
    }
    if (op.eq(S.backquote))
        return list({S.backquote, backquote(second(tmpl), env, depth + 1)});
    return backquoteList(tmpl, env, depth);
}

// With an outer a of 5, (let ((a 1) (b a)) b) gives 5, and the same with let* gives 1. A binding
// written as a bare symbol starts as NIL.
Value evalLet(const Value& form, const Value& env, bool sequential, TailCall* tail = nullptr) {
    Value newEnv = make<Env>(env);
    // Scope stores the address of newEnv, so newEnv must be declared first and outlive it. The
    // same order is needed wherever the two appear together.
    Scope scope(newEnv);
    Env* e = newEnv.as<Env>();
    // Declared outside the loop so that bindings last through the body. If a later initial value
    // fails, the destructor still restores the special variables bound so far, last one first.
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
    // The names of a plain let are bound only after all the initial values are known. Binding a
    // special variable sooner would let the remaining initial forms see its new value.
    for (auto& [sym, v] : pending)
        bindVar(e, dyn, sym, std::move(v));
    // A call left in tail runs after this function has returned and dyn has restored the old
    // values. With a special variable bound here, the last form must therefore be evaluated in
    // place, at the cost of a nested call.
    return evalBodyTail(cdr(cdr(form)), newEnv, dyn.empty() ? tail : nullptr);
}

// flet, labels and macrolet: local functions (or macros) in a frame of their
// own. The functions of labels see one another and themselves.
Value evalLocalFunctions(const Value& form, const Value& env, bool recursive, bool macros) {
    const char* who = macros ? "macrolet" : recursive ? "labels" : "flet";
    Value newEnv = make<Env>(env);
    Scope scope(newEnv);
    Env* e = newEnv.as<Env>();
    // Marks the frame as holding functions, so findLexical skips it: a local function named x does
    // not hide a variable x.
    e->functions = true;
    for (const Value* p = &second(form); isCons(*p); p = &nextCell(*p)) {
        const Value& def = car(*p);
        const Value& name = car(def);
        checkVariable(name, who);
        Value body = cdr(cdr(def));
        if (isCons(body) && car(body).is(Type::String) && isCons(cdr(body)))
            body = cdr(body); // documentation string
        // For flet the closure gets the outer env, so a call to its own name inside the body
        // reaches an outer definition. Functions of labels and macros of macrolet get newEnv, and
        // find the ones added to it later too, since they share the frame.
        Value fn =
            makeClosure(name, second(def), body, recursive || macros ? newEnv : env, macros, who);
        name.as<Symbol>()->lexicalFunction = true;
        e->vars.emplace_back(name, std::move(fn));
    }
    return evalBody(cdr(cdr(form)), newEnv);
}

// trace and untrace: the functions of the named symbols.
std::vector<Value> g_traced;

// Returns the list of the names handled. Untrace without names switches off all that g_traced
// records. If a name in the middle is refused, the changes made for the names before it stay.
Value traceFunctions(const Value& names, bool on) {
    if (!on && names.isNil()) {
        for (const Value& sym : g_traced)
            if (sym.as<Symbol>()->function.isObj())
                sym.as<Symbol>()->function.obj()->traced = false;
        g_traced.clear();
        return Value();
    }
    ListBuilder done;
    for (const Value* p = &names; isCons(*p); p = &nextCell(*p)) {
        const Value& sym = car(*p);
        if (!sym.is(Type::Symbol) || !isFunction(sym.as<Symbol>()->function))
            fail(std::string(on ? "trace" : "untrace") + ": not a function - " + shortText(sym));
        // The flag is on the function object, not on the symbol, so two symbols that share a
        // function are traced together. g_traced remembers the symbol, once, for listing and for a
        // bare untrace.
        sym.as<Symbol>()->function.obj()->traced = on;
        auto at = std::find_if(g_traced.begin(), g_traced.end(),
                               [&](const Value& v) { return v.eq(sym); });
        if (on && at == g_traced.end())
            g_traced.push_back(sym);
        if (!on && at != g_traced.end())
            g_traced.erase(at);
        done.push(sym);
    }
    return done.take();
}

// The form is (do (specs) (test result...) body...). Initial values follow the rules of let, or of
// let* when sequential.
Value evalDo(const Value& form, const Value& env, bool sequential) {
    Value newEnv = make<Env>(env);
    Scope scope(newEnv);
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
        // Only variables with a step form are recorded. The others keep their value between rounds
        // unless the body assigns them.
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
    // The NIL block surrounds the loop but not the initial values, so a return in an initial value
    // leaves an outer block instead. The test runs before each round, and the body may not run at
    // all.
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
                // All the steps are evaluated before any variable changes. With a at 1 and b at 2,
                // the steps b for a and a for b swap them to 2 and 1, while do* above gives 2 and
                // 2.
                std::vector<Value> values;
                for (const auto& s : steps)
                    values.push_back(eval(s.step, newEnv));
                for (size_t i = 0; i < steps.size(); ++i)
                    setVariable(steps[i].sym, std::move(values[i]), newEnv);
            }
        }
    });
}

} // namespace

// Evaluates a form completely, with no call left pending. An id without a case, F_NONE included,
// gives NIL.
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
        // Whatever follows the second argument is the else branch, run as a body: (if nil 1 2 3)
        // evaluates 2 and 3.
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
            // T and OTHERWISE as bare keys match wherever the clause stands, so clauses after it
            // are not reached. To match the symbol T itself, it has to be in a key list, as in
            // ((t) ...).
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
        // Steps over two cells at a time. Pairs are assigned from left to right, so a later value
        // sees the earlier assignments, and those remain when an odd argument is found at the end.
        for (const Value* p = &args; isCons(*p); p = &nextCell(cdr(*p))) {
            if (!isCons(cdr(*p)))
                fail("setq: odd number of arguments");
            v = eval(second(*p), env);
            setVariable(car(*p), v, env);
        }
        // The last value form may have returned several values. The flag is cleared so that only
        // the assigned one is passed on.
        g_multiple = false;
        return v;
    }
    case F_SETF: {
        Value v;
        for (const Value* p = &args; isCons(*p); p = &nextCell(cdr(*p))) {
            if (!isCons(cdr(*p)))
                fail("setf: odd number of arguments");
            // The subforms of the place are evaluated before the new value, and once only, because
            // Place keeps their results.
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
        // A leading string is dropped only when more follows. In (defun f () "x") the string is
        // the body, and so the result.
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
        Scope scope(newEnv);
        Env* e = newEnv.as<Env>();
        DynamicBindings dyn;
        bindVar(e, dyn, sym, Value());
        // An ordinary variable is the last entry of the new frame and can be written directly. A
        // special one lives in its symbol, so it has to go through setVariable.
        Value* slot = sym.as<Symbol>()->special ? nullptr : &e->vars.back().second;
        return withBlock(Value(), [&]() -> Value {
            // p is a Value and not a pointer into the list, so the current cell stays alive even
            // if the body unlinks it.
            for (Value p = items; isCons(p); p = nextCell(p)) {
                checkKeys();
                if (slot)
                    *slot = car(p);
                else
                    setVariable(sym, car(p), newEnv);
                evalBody(cdr(args), newEnv);
            }
            // The variable is NIL while the result form runs. That form is inside the block too,
            // so a return works there.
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
        Scope scope(newEnv);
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
        if (car(args).is(Type::Symbol))
            return evalLoopClauses(args, env);
        return withBlock(Value(), [&]() -> Value {
            for (;;) {
                checkKeys();
                evalBody(args, env);
            }
        });
    case F_BLOCK:
        return withBlock(car(args), [&] { return evalBody(cdr(args), env); });
    case F_RETURN:
        // returnFrom does not return, so control cannot run into the next case. The value is
        // evaluated before the exit starts.
        returnFrom(Value(), eval(car(args), env));
    case F_RETURN_FROM:
        returnFrom(car(args), eval(second(args), env));
    case F_CATCH: {
        Value tag = eval(car(args), env);
        // The tag is registered before the body runs, since throwTo refuses a tag that is not in
        // force. Tags are compared with eq, and an exit meant for another catch is passed on.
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
        // The cleanup forms run after any C++ exception, be it an error, a throw, a return or an
        // exit signal. If they raise one themselves, it replaces the first.
        try {
            result = eval(car(args), env);
        } catch (...) {
            evalBody(cdr(args), env);
            throw;
        }
        // This stays outside the try, where a failing cleanup form is not caught above and run a
        // second time.
        evalBody(cdr(args), env);
        return result;
    }
    case F_ERRSET: {
        try {
            // Success wraps the value in a list, so (errset nil) gives (NIL) and can be told from
            // the NIL of an error. Throws, returns and other signals pass through.
            return cons(eval(car(args), env), Value());
        } catch (const LispError& error) {
            forgetErrorContext();
            // The message is printed unless a second argument evaluates to NIL. That argument is
            // evaluated only once an error has occurred.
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
        // defvar leaves a variable that already has a value alone and does not evaluate the form,
        // while defparameter assigns each time. Without a value form, both only mark the symbol as
        // special.
        if (isCons(cdr(args)) && (id == F_DEFPARAMETER || !s->bound)) {
            s->value = eval(second(args), env);
            s->bound = true;
        }
        return sym;
    }
    case F_PUSH: {
        // The item is evaluated before the subforms of the place, in the order they are written.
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
        // The amount is evaluated before the place is read, so a change it makes to the place
        // counts. decf adds the negated amount: with x at 10, (decf x 3) adds -3 and stores 7.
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
    case F_FLET:
        return evalLocalFunctions(form, env, false, false);
    case F_LABELS:
        return evalLocalFunctions(form, env, true, false);
    case F_MACROLET:
        return evalLocalFunctions(form, env, false, true);
    case F_TRACE:
        if (args.isNil())
            return list(g_traced);
        return traceFunctions(args, true);
    case F_UNTRACE:
        return traceFunctions(args, false);
    case F_WITH_INPUT_FROM_STRING: {
        const Value& spec = car(args);
        checkVariable(car(spec), "with-input-from-string");
        // The string is evaluated in the outer environment, before the stream variable exists.
        Value text = eval(second(spec), env);
        if (!text.is(Type::String))
            fail("with-input-from-string: a string expected, got " + shortText(text));
        Value newEnv = make<Env>(env);
        Scope scope(newEnv);
        DynamicBindings dyn;
        bindVar(newEnv.as<Env>(), dyn, car(spec), make<Stream>(text.as<String>()->s));
        return evalBody(cdr(args), newEnv);
    }
    case F_MULTIPLE_VALUE_BIND: {
        std::vector<Value> all = valuesOf(eval(second(args), env));
        Value newEnv = make<Env>(env);
        Scope scope(newEnv);
        DynamicBindings dyn;
        size_t i = 0;
        for (const Value* p = &car(args); isCons(*p); p = &nextCell(*p), ++i) {
            checkVariable(car(*p), "multiple-value-bind");
            // Variables beyond the last value get NIL and surplus values are dropped: three
            // variables for two values leave the third NIL.
            bindVar(newEnv.as<Env>(), dyn, car(*p), i < all.size() ? all[i] : Value());
        }
        return evalBody(cdr(cdr(args)), newEnv);
    }
    case F_MULTIPLE_VALUE_LIST:
        return list(valuesOf(eval(car(args), env)));
    case F_DESTRUCTURING_BIND: {
        // The pattern is parsed before the value form runs, so a malformed one fails without the
        // side effects of that form.
        LambdaList ll = parseLambdaList(car(args), "destructuring-bind", true);
        Value whole = eval(second(args), env);
        std::vector<Value> parts = partsOf(whole, car(args), nullptr);
        Value newEnv = make<Env>(env);
        Scope scope(newEnv);
        DynamicBindings dyn;
        bindParameters(ll, nullptr, parts.data(), parts.size(), newEnv, dyn);
        return evalBody(cdr(cdr(args)), newEnv);
    }
    }
    return Value();
}

namespace {} // namespace

// Handles the forms whose last subform can be left to the caller as a pending call. Tests are
// still evaluated here in full, since their values choose the branch.
Value evalSpecialTail(uint8_t id, const Value& form, const Value& env, TailCall& tail) {
    const Value& args = cdr(form);
    switch (static_cast<Form>(id)) {
    case F_IF:
        if (eval(car(args), env).truthy())
            return evalTail(second(args), env, tail);
        return evalBodyTail(cdr(cdr(args)), env, &tail);
    case F_PROGN:
        return evalBodyTail(args, env, &tail);
    case F_WHEN:
        return eval(car(args), env).truthy() ? evalBodyTail(cdr(args), env, &tail) : Value();
    case F_UNLESS:
        return eval(car(args), env).truthy() ? Value() : evalBodyTail(cdr(args), env, &tail);
    case F_COND:
        for (const Value* p = &args; isCons(*p); p = &nextCell(*p)) {
            const Value& clause = car(*p);
            Value test = eval(car(clause), env);
            if (test.truthy())
                return isCons(cdr(clause)) ? evalBodyTail(cdr(clause), env, &tail) : test;
        }
        return Value();
    case F_LET:
        return evalLet(form, env, false, &tail);
    case F_LETSTAR:
        return evalLet(form, env, true, &tail);
    // Forms such as block, catch and dolist must stay in force while their body runs, so they are
    // evaluated to the end. So are case, and, and or: a recursive call in their last position
    // nests and counts towards the depth limit.
    default: {
        DepthGuard guard;
        return evalSpecial(id, form, env);
    }
    }
}

namespace {

// A new form needs an enumerator, a row here and a case in evalSpecial, plus one in
// evalSpecialTail if its last form is to be a tail call.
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
    {"FLET", F_FLET},
    {"LABELS", F_LABELS},
    {"MACROLET", F_MACROLET},
    {"TRACE", F_TRACE},
    {"UNTRACE", F_UNTRACE},
    {"WITH-INPUT-FROM-STRING", F_WITH_INPUT_FROM_STRING},
};

} // namespace

// The enumeration is private to this file, so the symbol carries its number as a plain integer,
// the same one evalSpecial casts back.
void defineSpecialForms() {
    for (const auto& [name, id] : specialForms)
        intern(name).as<Symbol>()->form = id;
}

} // namespace sorvane
