#pragma once

// Trig conditions and chance rolls shared by both machines. Both depend only on where a cell or block
// begins and on the pass, never on state, so a pattern replays the same way every time it is played
// from the same position.

#include "engine/Hash.h"

#include <cstdint>

namespace nib
{

// Whether trig condition `cond` lets a cell or block play in `pass` (0 = the pass in which the pattern
// started). 1..9 are "a:b" (plays when pass mod b is a - 1), 10 "First", 11 "Not First"; 0 "Always"
// and anything unknown always play.
constexpr bool conditionPasses (int cond, int64_t pass) noexcept
{
    constexpr int a[9] { 1, 2, 1, 2, 3, 1, 2, 3, 4 };
    constexpr int b[9] { 2, 2, 3, 3, 3, 4, 4, 4, 4 };
    if (cond >= 1 && cond <= 9)
    {
        const int64_t m = pass % b[cond - 1];
        return (m < 0 ? m + b[cond - 1] : m) == a[cond - 1] - 1;
    }
    if (cond == 10)
        return pass == 0;
    if (cond == 11)
        return pass != 0;
    return true;
}

// The chance roll 0..100 (never 100) of a cell or block. `owner` is the machine's mix of pattern and
// track or lane; `head` the step where the cell or block begins. All arithmetic wraps on 32 bits.
constexpr double chanceRoll (uint32_t owner, int64_t head, int64_t pass) noexcept
{
    const uint32_t x = (owner * 0xc2b2ae3du + 0x4823032du)
                       ^ (static_cast<uint32_t> (head) * 0x85ebca77u + 0xc1cf3fc3u)
                       ^ (static_cast<uint32_t> (pass) * 0x9e3779b1u);
    return hash32 (x) * (100.0 / 4294967296.0);
}

// Chance above 99 always plays; otherwise the cell or block plays when the chance exceeds its roll,
// so chance 0 never plays.
constexpr bool chancePasses (int chance, uint32_t owner, int64_t head, int64_t pass) noexcept
{
    return chance > 99 || static_cast<double> (chance) > chanceRoll (owner, head, pass);
}

} // namespace nib
