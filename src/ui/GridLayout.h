#pragma once

// What the SLICE grid and the PAINT lane grid share of their layout.

namespace nib::ui
{

// Step plates alternate in groups of a beat: three steps at the triplet rates ("1/4T", "1/8T",
// "1/16T"), else four.
constexpr int beatGroup (int rate) noexcept
{
    return rate == 1 || rate == 3 || rate == 5 ? 3 : 4;
}

} // namespace nib::ui
