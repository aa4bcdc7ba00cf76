/*
 * Replaces the global operator new and delete, and on glibc without a sanitizer the malloc family
 * too, with versions that bump two per-thread counters while a trap is armed. The new forms go
 * through allocate or allocateAligned, the delete forms through release, and the malloc family
 * forwards to glibc's own entry points. A trap notes both counters when it is built and reports
 * the difference later, so nested traps share the counters without disturbing each other.
 */
#include "kit/AllocTrap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{

// Plain zero-initialised thread_locals need no dynamic initialisation, so they are safe to touch from
// inside operator new and malloc, even while a thread is starting.
thread_local int armed = 0;
thread_local int64_t allocCount = 0;
thread_local int64_t freeCount = 0;

inline void noteAlloc() noexcept
{
    if (armed > 0)
        ++allocCount;
}

// Freeing null is legal and releases nothing, so counting it would upset the balance with
// allocations.
inline void noteFree (void* p) noexcept
{
    if (armed > 0 && p != nullptr)
        ++freeCount;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
  #define KIT_SANITIZED 1
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    #define KIT_SANITIZED 1
  #endif
#endif

#if defined(__GLIBC__) && ! defined(KIT_SANITIZED)
  // __GLIBC__ comes from glibc's own headers, so this test has to stay below the includes.
  #define KIT_WATCH_MALLOC 1
#endif

void* allocate (std::size_t size)
{
    noteAlloc();
    // Counted once: with malloc watched, the call below is not counted again.
    const int wasArmed = armed;
    armed = 0;
    // malloc (0) may return null, which the throwing forms would take for a failure, so a request
    // for no bytes becomes one byte.
    void* p = std::malloc (size == 0 ? 1 : size);
    // Restores the saved depth instead of setting 1, because nested traps make it larger.
    armed = wasArmed;
    return p;
}

void* allocateAligned (std::size_t size, std::align_val_t al)
{
    noteAlloc();
    const auto alignment = std::max<std::size_t> (static_cast<std::size_t> (al), sizeof (void*));
    // Rounds up to a multiple of the alignment, as C11 asks of aligned_alloc: 100 bytes at 64
    // become 163 / 64 * 64 = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
    return std::aligned_alloc (alignment, rounded);
}

// Serves aligned blocks as well, since free accepts what aligned_alloc returns; the delete forms
// can therefore ignore size and alignment.
void release (void* p) noexcept
{
    noteFree (p);
    const int wasArmed = armed;
    armed = 0;
    std::free (p);
    armed = wasArmed;
}

} // namespace

#if defined(KIT_WATCH_MALLOC)
extern "C"
{
// Calling these instead of malloc and free keeps the replacements below from calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAlloc();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAlloc();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Growing a block frees it and allocates another: both count, so a balance of allocations and
    // frees stays meaningful.
    noteFree (p);
    // With a null p only this allocation counts. Both notes come before the call, so a request
    // that fails is counted too.
    noteAlloc();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    noteFree (p);
    __libc_free (p);
}
}
#endif

void* operator new (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }

void* operator new (std::size_t size, std::align_val_t al)
{
    if (void* p = allocateAligned (size, al))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t al)
{
    if (void* p = allocateAligned (size, al))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, al);
}

void* operator new[] (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, al);
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

namespace kit
{

// If the outer trap has seen 2 allocations when an inner one starts, one more makes 3 for the
// outer and 1 for the inner.
AllocTrap::AllocTrap() noexcept
    : allocStart (allocCount), freeStart (freeCount)
{
    ++armed;
}

AllocTrap::~AllocTrap() noexcept { --armed; }

// The counters are thread-local, so ask on the thread that built the trap; another thread would
// subtract from its own count.
int64_t AllocTrap::allocations() const noexcept { return allocCount - allocStart; }
int64_t AllocTrap::frees() const noexcept { return freeCount - freeStart; }

bool AllocTrap::watchesMalloc() noexcept
{
#if defined(KIT_WATCH_MALLOC)
    return true;
#else
    return false;
#endif
}

} // namespace kit
