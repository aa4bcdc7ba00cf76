#pragma once

// Allocation trap: counts heap allocations and frees made by the calling thread while a trap is alive.
// The test binary replaces the global operator new and delete (and, outside sanitizer builds on glibc,
// malloc, calloc, realloc and free), so anything the code under test allocates is seen, including
// containers that use malloc directly. Traps nest and only watch their own thread, so other tests and
// threads are unaffected.
//
//   kit::AllocTrap trap;
//   engine.process (...);
//   EXPECT_EQ (trap.allocations(), 0);

#include <cstdint>

namespace kit
{

class AllocTrap
{
public:
    AllocTrap() noexcept;
    ~AllocTrap() noexcept;
    AllocTrap (const AllocTrap&) = delete;
    AllocTrap& operator= (const AllocTrap&) = delete;

    // Allocations (new, and malloc where watched) by this thread since the trap was armed.
    int64_t allocations() const noexcept;
    // Frees of non-null pointers by this thread since the trap was armed.
    int64_t frees() const noexcept;

    // Whether plain malloc-family calls are watched too (false in sanitizer builds, which own malloc).
    static bool watchesMalloc() noexcept;

private:
    int64_t allocStart = 0;
    int64_t freeStart = 0;
};

} // namespace kit
