#pragma once

// The fixed hash behind every chance roll and random modulation value of both machines: the same pattern,
// track or lane, step and pass always give the same number, so a pattern replays the same way every time.

#include <cstdint>

namespace nib
{

// 32-bit integer finaliser (xor-shift and multiply rounds); all arithmetic wraps on 32 bits.
constexpr uint32_t hash32 (uint32_t x) noexcept
{
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    x *= 0x297a2d39u;
    x ^= x >> 15;
    return x;
}

// A hash read as a fraction 0..1 (never 1).
constexpr double hashUnit (uint32_t x) noexcept { return hash32 (x) * (1.0 / 4294967296.0); }

} // namespace nib
