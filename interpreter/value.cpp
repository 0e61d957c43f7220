/*
 * Builds strings, reals, vectors, sounds and symbols as Lisp values and keeps the table that gives
 * each interned name its one symbol. intern() enters a symbol when the name is new, while
 * findSymbol() only looks. initSymbols() interns the names the interpreter refers to itself and
 * stores them in S, so it has to run before code that compares against S. As a name keeps its
 * symbol, comparing identity is enough.
 */
#include "value.h"

#include <cmath>
#include <new>
#include <unordered_map>

namespace sorvane {

Syms S;

namespace {

std::unordered_map<std::string, Value>& obarray() {
    // Allocated once and not deleted, so the symbols stay valid while other static objects are
    // destroyed at exit.
    static auto* table = new std::unordered_map<std::string, Value>();
    return *table;
}

} // namespace

Value makeString(std::string s) {
    return make<String>(std::move(s));
}

// Reals are finite: an overflow or an undefined result is an error, so every
// real printed reads back.
Value makeReal(double d) {
    if (!std::isfinite(d))
        throw LispError(std::isnan(d) ? "arithmetic: the result is not a number"
                                      : "arithmetic: floating-point overflow");
    return make<Real>(d);
}

Value makeVector(std::vector<Value> items) {
    return make<Vector>(std::move(items));
}

Value makeSound(dsp::SignalRef* signal, size_t bytes) {
    // The samples were counted as they were allocated: the reservation made
    // for them beforehand goes back.
    refund(bytes);
    return make<Sound>(signal, bytes);
}

Value makeUninternedSymbol(std::string name) {
    return make<Symbol>(std::move(name));
}

Value intern(const std::string& upperName) {
    auto& table = obarray();
    auto it = table.find(upperName);
    if (it != table.end())
        return it->second;
    bool keyword = !upperName.empty() && upperName[0] == ':';
    // The table key keeps the colon and the symbol's name loses it: ":TEST" and "TEST" are two
    // entries whose symbols are both named TEST.
    Value sym = makeUninternedSymbol(keyword ? upperName.substr(1) : upperName);
    if (keyword) {
        auto* s = sym.as<Symbol>();
        // A keyword is its own value.
        s->value = sym;
        s->bound = true;
        s->constant = true;
        s->keyword = true;
    }
    table.emplace(upperName, sym);
    return sym;
}

Value findSymbol(const std::string& upperName) {
    auto& table = obarray();
    auto it = table.find(upperName);
    // A default Value means that the name is not interned.
    return it == table.end() ? Value() : it->second;
}

std::vector<Value> internedSymbols() {
    std::vector<Value> all;
    // The order is that of the hash table, so callers that need a fixed order must sort.
    for (const auto& [name, sym] : obarray())
        all.push_back(sym);
    return all;
}

void initSymbols() {
    S.t = intern("T");
    S.t.as<Symbol>()->value = S.t;
    S.t.as<Symbol>()->bound = true;
    S.t.as<Symbol>()->constant = true;
    S.quote = intern("QUOTE");
    S.function = intern("FUNCTION");
    S.lambda = intern("LAMBDA");
    S.backquote = intern("BACKQUOTE");
    S.comma = intern("COMMA");
    S.commaAt = intern("COMMA-AT");
    S.optional = intern("&OPTIONAL");
    S.rest = intern("&REST");
    S.key = intern("&KEY");
    S.aux = intern("&AUX");
    S.body = intern("&BODY");
    S.allowOtherKeys = intern("&ALLOW-OTHER-KEYS");
    S.allowOtherKeysKey = intern(":ALLOW-OTHER-KEYS");
    S.otherwise = intern("OTHERWISE");
    S.test = intern(":TEST");
    S.testNot = intern(":TEST-NOT");
    // The keyword :KEY, distinct from the lambda-list marker &KEY in S.key.
    S.key_ = intern(":KEY");
    S.initialElement = intern(":INITIAL-ELEMENT");
}

} // namespace sorvane
