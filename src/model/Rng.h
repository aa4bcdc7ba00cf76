#pragma once

#include <cstdint>

namespace nib
{

// 32-bit xorshift (13, 17, 5): the one generator of every dice roll and seeded factory content.
// The state is never 0: 0 is a fixed point and would return 0 forever.
struct Rng
{
    uint32_t state = 0x9E3779B9u;

    Rng() = default;
    explicit Rng (uint32_t seedValue) noexcept { seed (seedValue); }

    // A zero seed would freeze the generator; it falls back to the default state.
    void seed (uint32_t s) noexcept { state = s != 0 ? s : 0x9E3779B9u; }

    uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    double uniform() noexcept { return next() * (1.0 / 4294967296.0); }                                  // [0, 1)
    double bipolar() noexcept { return static_cast<int32_t> (next()) * (1.0 / 2147483648.0); }           // [-1, 1)
    uint32_t below (uint32_t n) noexcept { return n == 0 ? (next(), 0u) : next() % n; }
};

} // namespace nib
