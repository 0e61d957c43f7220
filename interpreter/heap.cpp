// The heap: every allocation of the process counted against the memory
// limit, and the mark-and-sweep collector of Lisp objects.
#include "value.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <sanitizer/asan_interface.h>

namespace sorvane {

size_t g_memoryInUse = 0;
size_t g_memoryLimit = size_t{1} << 30;
size_t g_objectsInUse = 0;
size_t g_collectAt = size_t{8} << 20;
bool g_limitArmed = false;

namespace {

size_t g_reserved = 0;
bool g_collecting = false;

// Objects live in cells carved from chunks, each chunk holding cells of one
// size, a multiple of 8 bytes. A free cell is on the free list of its size;
// a collection gives back every chunk in which no object is left.
constexpr size_t cellStep = 8;
constexpr size_t sizeClasses = Obj::largestCell / cellStep + 1;
constexpr size_t chunkBytes = size_t{32} << 10;

struct FreeCell : Obj {
    FreeCell* next;
    explicit FreeCell(FreeCell* n) : Obj(Type::Cons), next(n) { freeCell = true; }
};

struct Chunk {
    Chunk* next;
    alignas(16) char cells[chunkBytes - 16];
};
static_assert(sizeof(Chunk) == chunkBytes);

struct SizeClass {
    FreeCell* free = nullptr;
    Chunk* chunks = nullptr;
};
SizeClass g_classes[sizeClasses];

constexpr size_t cellBytes(size_t k) {
    return k * cellStep;
}
constexpr size_t cellsPerChunk(size_t k) {
    return sizeof(Chunk::cells) / cellBytes(k);
}

// Under AddressSanitizer the bytes of a free cell are poisoned, but for the
// moments the collector reads or writes its header.
void poison(void* p, size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
void unpoison(void* p, size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}

// Makes a cell free, the first of the free list that starts at `head`.
FreeCell* makeFree(char* cell, size_t bytes, FreeCell* head) {
    unpoison(cell, sizeof(FreeCell));
    auto* f = ::new (cell) FreeCell(head);
    poison(cell, bytes);
    return f;
}

bool isFree(char* cell) {
    unpoison(cell, sizeof(Obj));
    bool free = reinterpret_cast<Obj*>(cell)->freeCell;
    if (free)
        poison(cell, sizeof(Obj));
    return free;
}

void addChunk(SizeClass& cls, size_t k) {
    auto* chunk = new Chunk; // counted against the limit like any allocation
    chunk->next = cls.chunks;
    cls.chunks = chunk;
    for (size_t i = cellsPerChunk(k); i-- > 0;)
        cls.free = makeFree(chunk->cells + i * cellBytes(k), cellBytes(k), cls.free);
}

void releaseChunk(Chunk* chunk) {
    unpoison(chunk, sizeof(Chunk));
    delete chunk;
}

// Calls f on every object.
template <class F> void forEachObject(F&& f) {
    for (size_t k = 1; k < sizeClasses; ++k)
        for (Chunk* c = g_classes[k].chunks; c; c = c->next)
            for (size_t i = 0; i < cellsPerChunk(k); ++i) {
                char* cell = c->cells + i * cellBytes(k);
                if (!isFree(cell))
                    f(reinterpret_cast<Obj*>(cell));
            }
}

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

// Runs the destructor of an object, leaving its cell to the sweep.
void destroy(Obj* o) {
    switch (o->type) {
    case Type::Cons:
        std::destroy_at(static_cast<Cons*>(o));
        break;
    case Type::Symbol:
        std::destroy_at(static_cast<Symbol*>(o));
        break;
    case Type::String:
        std::destroy_at(static_cast<String*>(o));
        break;
    case Type::Real:
        std::destroy_at(static_cast<Real*>(o));
        break;
    case Type::Vector:
        std::destroy_at(static_cast<Vector*>(o));
        break;
    case Type::Closure:
        std::destroy_at(static_cast<Closure*>(o));
        break;
    case Type::Builtin:
        std::destroy_at(static_cast<Builtin*>(o));
        break;
    case Type::Sound:
        std::destroy_at(static_cast<Sound*>(o));
        break;
    case Type::Env:
        std::destroy_at(static_cast<Env*>(o));
        break;
    case Type::HashTable:
        std::destroy_at(static_cast<HashTable*>(o));
        break;
    case Type::Stream:
        std::destroy_at(static_cast<Stream*>(o));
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

void* Obj::operator new(size_t bytes) {
    size_t k = (bytes + cellStep - 1) / cellStep;
    SizeClass& cls = g_classes[k];
    if (!cls.free)
        addChunk(cls, k);
    FreeCell* cell = cls.free;
    unpoison(cell, cellBytes(k));
    cls.free = cell->next;
    return cell;
}

void Obj::operator delete(void* cell, size_t bytes) noexcept {
    size_t k = (bytes + cellStep - 1) / cellStep;
    g_classes[k].free = makeFree(static_cast<char*>(cell), cellBytes(k), g_classes[k].free);
}

void collectGarbage() {
    if (g_collecting)
        return;
    g_collecting = true;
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
    forEachObject([&](Obj* o) { forEachField(o, drop); });
    std::vector<Obj*> pending;
    auto reach = [&](Value& v) {
        if (v.isObj() && !v.obj()->marked) {
            v.obj()->marked = true;
            pending.push_back(v.obj());
        }
    };
    forEachObject([&](Obj* root) {
        if (root->rc == 0 || root->marked)
            return;
        root->marked = true;
        pending.push_back(root);
        while (!pending.empty()) {
            Obj* o = pending.back();
            pending.pop_back();
            forEachField(o, reach);
        }
    });
    // Live objects get the holds of their fields back. Garbage lets go of its
    // fields without touching their targets: the holds it had on live
    // objects were taken off above and are not given back, which is what
    // freeing it would have done. The free lists are made anew, chunk by
    // chunk, without the chunks left empty.
    for (size_t k = 1; k < sizeClasses; ++k) {
        SizeClass& cls = g_classes[k];
        cls.free = nullptr;
        for (Chunk** link = &cls.chunks; *link;) {
            Chunk* chunk = *link;
            FreeCell* before = cls.free;
            size_t live = 0;
            for (size_t i = cellsPerChunk(k); i-- > 0;) {
                char* cell = chunk->cells + i * cellBytes(k);
                if (!isFree(cell)) {
                    auto* o = reinterpret_cast<Obj*>(cell);
                    if (o->marked) {
                        forEachField(o, take);
                        o->marked = false;
                        ++live;
                        continue;
                    }
                    forEachField(o, [](Value& v) { v.forget(); });
                    destroy(o);
                    --g_objectsInUse;
                }
                cls.free = makeFree(cell, cellBytes(k), cls.free);
            }
            if (live == 0) {
                cls.free = before;
                *link = chunk->next;
                releaseChunk(chunk);
            } else {
                link = &chunk->next;
            }
        }
    }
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
