// The heap: every allocation of the process counted against the memory
// limit, and the mark-and-sweep collector of Lisp objects.
#include "value.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace sorvane {

size_t g_memoryInUse = 0;
size_t g_memoryLimit = size_t{1} << 30;
size_t g_objectsInUse = 0;
size_t g_collectAt = size_t{8} << 20;
bool g_limitArmed = false;

namespace {

size_t g_reserved = 0;
bool g_collecting = false;
std::vector<Obj*>* g_objects = nullptr; // every object, in no order

std::string limitText() {
    return "out of memory (the limit is " + std::to_string(g_memoryLimit >> 20) + " MB)";
}

bool fits(size_t bytes) {
    return bytes <= g_memoryLimit && g_memoryInUse + g_reserved <= g_memoryLimit - bytes;
}

template <class F> void forEachParameter(LambdaList& ll, F&& f) {
    for (auto& v : ll.required)
        f(v);
    for (auto& nested : ll.nested)
        if (nested)
            forEachParameter(*nested, f);
    for (auto& o : ll.optional) {
        f(o.sym);
        f(o.init);
        f(o.given);
    }
    f(ll.rest);
    for (auto& k : ll.keys) {
        f(k.sym);
        f(k.keyword);
        f(k.init);
        f(k.given);
    }
    for (auto& [sym, init] : ll.aux) {
        f(sym);
        f(init);
    }
}

// Calls f on every Value an object holds.
template <class F> void forEachField(Obj* o, F&& f) {
    switch (o->type) {
    case Type::Cons: {
        auto* c = static_cast<Cons*>(o);
        f(c->car);
        f(c->cdr);
        break;
    }
    case Type::Symbol: {
        auto* s = static_cast<Symbol*>(o);
        f(s->value);
        f(s->function);
        f(s->plist);
        break;
    }
    case Type::Vector:
        for (auto& v : static_cast<Vector*>(o)->items)
            f(v);
        break;
    case Type::Env: {
        auto* e = static_cast<Env*>(o);
        f(e->parent);
        for (auto& [sym, v] : e->vars) {
            f(sym);
            f(v);
        }
        break;
    }
    case Type::Closure: {
        auto* c = static_cast<Closure*>(o);
        f(c->name);
        f(c->body);
        f(c->env);
        forEachParameter(c->params, f);
        break;
    }
    case Type::HashTable:
        for (auto& [hash, bucket] : static_cast<HashTable*>(o)->buckets)
            for (auto& [key, v] : bucket) {
                f(key);
                f(v);
            }
        break;
    case Type::String:
    case Type::Real:
    case Type::Builtin:
    case Type::Sound:
    case Type::Stream:
        break;
    }
}

void destroy(Obj* o) {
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
    case Type::HashTable:
        delete static_cast<HashTable*>(o);
        break;
    case Type::Stream:
        delete static_cast<Stream*>(o);
        break;
    }
}

void* allocate(size_t n) {
    if (g_limitArmed && !g_collecting && !fits(n))
        throw OutOfMemory();
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    g_memoryInUse += malloc_usable_size(p);
    return p;
}

void* allocateAligned(size_t n, std::align_val_t align) {
    if (g_limitArmed && !g_collecting && !fits(n))
        throw OutOfMemory();
    size_t a = static_cast<size_t>(align);
    void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    g_memoryInUse += malloc_usable_size(p);
    return p;
}

void release(void* p) noexcept {
    if (!p)
        return;
    g_memoryInUse -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

const char* OutOfMemory::what() const noexcept {
    static char text[64];
    std::snprintf(text, sizeof text, "out of memory (the limit is %zu MB)", g_memoryLimit >> 20);
    return text;
}

void charge(size_t bytes) {
    if (!fits(bytes))
        collectGarbage();
    if (!fits(bytes))
        throw LispError(limitText());
    g_reserved += bytes;
}

void refund(size_t bytes) {
    g_reserved -= bytes;
}

void adopt(Obj* o) {
    try {
        if (!g_objects)
            g_objects = new std::vector<Obj*>();
        g_objects->push_back(o);
    } catch (...) {
        destroy(o);
        throw;
    }
    ++g_objectsInUse;
}

void collectGarbage() {
    if (g_collecting || !g_objects)
        return;
    g_collecting = true;
    std::vector<Obj*>& objects = *g_objects;
    // What is left of a count once the holds inside the heap are taken off
    // are the holds of roots.
    auto drop = [](Value& v) {
        if (v.isObj())
            --v.obj()->rc;
    };
    auto take = [](Value& v) {
        if (v.isObj())
            ++v.obj()->rc;
    };
    for (Obj* o : objects)
        forEachField(o, drop);
    std::vector<Obj*> pending;
    auto reach = [&](Value& v) {
        if (v.isObj() && !v.obj()->marked) {
            v.obj()->marked = true;
            pending.push_back(v.obj());
        }
    };
    for (Obj* root : objects) {
        if (root->rc == 0 || root->marked)
            continue;
        root->marked = true;
        pending.push_back(root);
        while (!pending.empty()) {
            Obj* o = pending.back();
            pending.pop_back();
            forEachField(o, reach);
        }
    }
    // Live objects get the holds of their fields back. Garbage lets go of its
    // fields without touching their targets: the holds it had on live
    // objects were taken off above and are not given back, which is what
    // freeing it would have done.
    size_t kept = 0;
    for (Obj* o : objects) {
        if (o->marked) {
            forEachField(o, take);
            o->marked = false;
            objects[kept++] = o;
        } else {
            forEachField(o, [](Value& v) { v.forget(); });
            destroy(o);
            --g_objectsInUse;
        }
    }
    objects.resize(kept);
    if (objects.capacity() > 4 * kept + 1024)
        objects.shrink_to_fit();
    // The next collection after as much again as is live now (at least 8 MB),
    // sooner when that would pass the limit.
    size_t live = g_memoryInUse;
    size_t headroom = g_memoryLimit > live ? g_memoryLimit - live : 0;
    size_t step = std::max(live, size_t{8} << 20);
    step = std::min(step, std::max(headroom / 2, size_t{4} << 20));
    g_collectAt = live + step;
    g_collecting = false;
}

} // namespace sorvane

void* operator new(size_t n) {
    return sorvane::allocate(n);
}
void* operator new[](size_t n) {
    return sorvane::allocate(n);
}
void* operator new(size_t n, std::align_val_t a) {
    return sorvane::allocateAligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a) {
    return sorvane::allocateAligned(n, a);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return sorvane::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return sorvane::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    sorvane::release(p);
}
void operator delete[](void* p) noexcept {
    sorvane::release(p);
}
void operator delete(void* p, size_t) noexcept {
    sorvane::release(p);
}
void operator delete[](void* p, size_t) noexcept {
    sorvane::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    sorvane::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    sorvane::release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    sorvane::release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    sorvane::release(p);
}
