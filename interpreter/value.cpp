#include "value.h"

#include <new>
#include <unordered_map>

namespace sorvane {

size_t g_memoryInUse = 0;
size_t g_memoryLimit = size_t{1} << 30;
size_t g_objectsInUse = 0;
Syms S;

void charge(size_t bytes) {
    if (bytes > g_memoryLimit || g_memoryInUse > g_memoryLimit - bytes)
        throw LispError("out of memory (the limit is " + std::to_string(g_memoryLimit >> 20) +
                        " MB)");
    g_memoryInUse += bytes;
}

namespace {

size_t objectBytes(const Obj* o) {
    switch (o->type) {
    case Type::Cons:
        return sizeof(Cons);
    case Type::Symbol:
        return sizeof(Symbol) + static_cast<const Symbol*>(o)->name.size();
    case Type::String:
        return sizeof(String) + static_cast<const String*>(o)->s.size();
    case Type::Real:
        return sizeof(Real);
    case Type::Vector:
        return sizeof(Vector) + static_cast<const Vector*>(o)->items.size() * sizeof(Value);
    case Type::Closure:
        return sizeof(Closure);
    case Type::Builtin:
        return sizeof(Builtin);
    case Type::Sound:
        return sizeof(Sound) + static_cast<const Sound*>(o)->bytes;
    case Type::Env:
        return sizeof(Env);
    }
    return 0;
}

void destroy(Obj* o) {
    refund(objectBytes(o));
    --g_objectsInUse;
    switch (o->type) {
    case Type::Cons:
        delete static_cast<Cons*>(o);
        break;
    case Type::Symbol:
        delete static_cast<Symbol*>(o);
        break;
    case Type::String:
        delete static_cast<String*>(o);
        break;
    case Type::Real:
        delete static_cast<Real*>(o);
        break;
    case Type::Vector:
        delete static_cast<Vector*>(o);
        break;
    case Type::Closure:
        delete static_cast<Closure*>(o);
        break;
    case Type::Builtin:
        delete static_cast<Builtin*>(o);
        break;
    case Type::Sound:
        delete static_cast<Sound*>(o);
        break;
    case Type::Env:
        delete static_cast<Env*>(o);
        break;
    }
}

std::vector<Obj*> g_dying;
bool g_draining = false;

std::unordered_map<std::string, Value>& obarray() {
    static auto* table = new std::unordered_map<std::string, Value>();
    return *table;
}

} // namespace

void releaseObj(Obj* o) {
    g_dying.push_back(o);
    if (g_draining)
        return;
    g_draining = true;
    while (!g_dying.empty()) {
        Obj* next = g_dying.back();
        g_dying.pop_back();
        destroy(next);
    }
    g_draining = false;
}

Value makeString(std::string s) {
    charge(s.size());
    try {
        return make<String>(std::move(s));
    } catch (...) {
        refund(s.size());
        throw;
    }
}

Value makeReal(double d) {
    return make<Real>(d);
}

Value makeVector(std::vector<Value> items) {
    size_t bytes = items.size() * sizeof(Value);
    charge(bytes);
    try {
        return make<Vector>(std::move(items));
    } catch (...) {
        refund(bytes);
        throw;
    }
}

Value makeSound(dsp::SignalRef* signal, size_t bytes) {
    try {
        return make<Sound>(signal, bytes);
    } catch (...) {
        refund(bytes);
        throw;
    }
}

Value makeUninternedSymbol(std::string name) {
    charge(name.size());
    try {
        return make<Symbol>(std::move(name));
    } catch (...) {
        refund(name.size());
        throw;
    }
}

Value intern(const std::string& upperName) {
    auto& table = obarray();
    auto it = table.find(upperName);
    if (it != table.end())
        return it->second;
    Value sym = makeUninternedSymbol(upperName);
    if (!upperName.empty() && upperName[0] == ':') {
        auto* s = sym.as<Symbol>();
        s->value = sym;
        s->bound = true;
        s->constant = true;
    }
    table.emplace(upperName, sym);
    return sym;
}

Value findSymbol(const std::string& upperName) {
    auto& table = obarray();
    auto it = table.find(upperName);
    return it == table.end() ? Value() : it->second;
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
    S.otherwise = intern("OTHERWISE");
    S.test = intern(":TEST");
    S.testNot = intern(":TEST-NOT");
    S.key_ = intern(":KEY");
    S.initialElement = intern(":INITIAL-ELEMENT");
}

} // namespace sorvane
