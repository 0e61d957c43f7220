// Lambda lists: parsing them into closures and binding a call's arguments.
#include "evaluator.h"
#include "printer.h"

namespace sorvane {

// A lambda list. With `destructuring`, a required parameter may itself be a
// lambda list that takes its argument apart.
LambdaList parseLambdaList(const Value& params, const char* who, bool destructuring) {
    // Each marker such as &optional only switches the mode; the parameters after it are filed
    // under that mode until the next marker.
    LambdaList ll;
    enum { Req, Opt, Rest, Key, Aux } mode = Req;
    // p points into the list's own cells, so when the loop stops it refers to whatever ended the
    // list: NIL, or the tail of a dotted list.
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
            // required and nested grow in step, so nested[r] belongs to required[r] and is null
            // for a plain symbol. (a (b c)) gives required {a, (b c)} and nested {null, the list
            // of b and c}. The pattern itself is kept for partsOf to print.
            ll.required.push_back(item);
            ll.nested.push_back(
                std::make_unique<LambdaList>(parseLambdaList(item, who, destructuring)));
            continue;
        }
        // (x 5 x-p) is taken apart as variable x, default form 5 and x-p, the variable that tells
        // whether an argument was passed. A bare x leaves the last two NIL.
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
            // The keyword is interned here, once, so that binding can compare arguments by
            // identity. A parameter COUNT is matched by :COUNT.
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
    // The macro flag doubles as the destructuring flag, so only macros may have nested required
    // parameters here.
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
    // A null closure stands for destructuring-bind, which binds a pattern without having a
    // function.
    if (!c)
        return "destructuring-bind";
    return c->name.isNil() ? "an anonymous function" : nameOf(c->name);
}

// The elements of a list that a lambda list takes apart.
std::vector<Value> partsOf(const Value& whole, const Value& pattern, const Closure* c) {
    // The list is copied into a vector because bindParameters wants an array. A dotted list such
    // as (1 2 . 3) fails, since what ends it is not NIL.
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
    // Parameters are bound from left to right, and default forms are evaluated in the same
    // environment, so a default may use any parameter before it.
    Env* e = envValue.as<Env>();
    if (n < ll.required.size())
        fail("too few arguments to " + functionName(c));
    size_t i = 0;
    for (size_t r = 0; r < ll.required.size(); ++r, ++i) {
        if (!ll.nested[r]) {
            bindVar(e, dyn, ll.required[r], args[i]);
            continue;
        }
        // The inner pattern binds into the same environment, so its variables stand beside the
        // outer ones. parts must live until the recursive call returns, as that call works on its
        // storage.
        std::vector<Value> parts = partsOf(args[i], ll.required[r], c);
        bindParameters(*ll.nested[r], c, parts.data(), parts.size(), envValue, dyn);
    }
    for (const auto& opt : ll.optional) {
        // Presence is decided by position alone: an explicit NIL counts as given and keeps the
        // default form from being evaluated.
        bool given = i < n;
        bindVar(e, dyn, opt.sym, given ? args[i++] : eval(opt.init, envValue));
        if (!opt.given.isNil())
            bindVar(e, dyn, opt.given, given ? S.t : Value());
    }
    if (!ll.rest.isNil()) {
        // Built from the last argument backwards, which keeps the order. i is not advanced, so
        // &key below reads the same arguments that &rest collected.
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
            // found == n means absent. The search stops at the first match, so :x 1 :x 2 binds x
            // to 1.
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
    // A fresh environment for each call, with the closure's own as parent. The caller gets it back
    // filled, and keeps ownership of dyn.
    Value envValue = make<Env>(c->env);
    bindParameters(c->params, c, args, n, envValue, dyn);
    return envValue;
}

} // namespace sorvane
