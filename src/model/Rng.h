#pragma once

#include <cstdint>

namespace nib
{

// 32-bit xorshift (13, 17, 5): the one generator of every dice roll and of seeded factory content.
// A roll is fully determined by the state, so the number and order of draws is part of the behaviour.
// The state is never 0: 0 is a fixed point and would return 0 forever.
struct Rng
{
    static constexpr uint32_t defaultState = 0x9E3779B9u;

    uint32_t state = defaultState;

    Rng() = default;
    explicit Rng (uint32_t seedValue) noexcept { seed (seedValue); }

    // A zero seed would freeze the generator; it falls back to the default state.
    void seed (uint32_t s) noexcept { state = s != 0 ? s : defaultState; }

    // Advances, then returns the new state.
    uint32_t next() noexcept
    {
        if (state == 0) // only reachable by writing the field directly
            state = defaultState;

        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // One draw each, in [0, 1).
    double uniform() noexcept { return next() * (1.0 / 4294967296.0); }

    // One draw each, in [-1, 1).
    double bipolar() noexcept { return static_cast<int32_t> (next()) * (1.0 / 2147483648.0); }

    // One draw each, in [0, n). n = 0 still draws once and gives 0, so the draw count never depends on n.
    uint32_t below (uint32_t n) noexcept
    {
        const uint32_t r = next();
        return n != 0 ? r % n : 0u;
    }
};

} // namespace nib
