#pragma once

// The block rules of a PAINT lane. A painted step begins a block when it is step 0, carries a start
// bit, or follows an unpainted step; the block runs on while the next step is painted and has no
// start bit. The editor and the PAINT machine both read lanes through these rules, so the block the
// grid shows is the block that plays. The queries are cheap and run on the audio thread; the edits
// (Blocks.cpp) run on the message thread. Steps are 0..31; every function ignores steps outside
// that range.

#include "model/Records.h"

#include <algorithm>

namespace nib::blocks
{

namespace detail
{
    constexpr bool inRange (int s) noexcept { return s >= 0 && s < kMaxSteps; }
    constexpr uint32_t bit (int s) noexcept { return 1u << s; }
    inline bool hasStartBit (const Lane& lane, int s) noexcept { return inRange (s) && (lane.start & bit (s)) != 0; }
}

inline bool painted (const Lane& lane, int step) noexcept
{
    return detail::inRange (step) && (lane.on & detail::bit (step)) != 0;
}

inline bool startsBlock (const Lane& lane, int step) noexcept
{
    return painted (lane, step) && (step == 0 || detail::hasStartBit (lane, step) || ! painted (lane, step - 1));
}

// First step of the block holding `step` (walks back over painted steps without a start bit).
inline int firstStep (const Lane& lane, int step) noexcept
{
    int s = std::clamp (step, 0, kMaxSteps - 1);
    while (s > 0 && painted (lane, s) && ! detail::hasStartBit (lane, s) && painted (lane, s - 1))
        --s;
    return s;
}

// Length of the block beginning at `first`, counted up to `limit` steps (at least 1): a block ends
// where its lane does, it never wraps.
inline int length (const Lane& lane, int first, int limit) noexcept
{
    int len = 1;
    while (len < limit && painted (lane, first + len) && ! detail::hasStartBit (lane, first + len))
        ++len;
    return len;
}

// Own length of the lane, else the pattern's; 1..32.
inline int laneLength (const PaintPattern& p, int lane) noexcept
{
    const int own = p.lane[(size_t) std::clamp (lane, 0, kNumLanes - 1)].steps;
    return own != 0 ? std::min (own, kMaxSteps) : std::clamp ((int) p.steps, 1, kMaxSteps);
}

// Plates per row: the longest of the pattern and its lanes, 1..32.
int columns (const PaintPattern&) noexcept;

// Gives a painted step `e` a start bit, so the steps from e on stay a block of their own.
void markAfter (Lane&, int e) noexcept;

// A one-step block at `step`; a painted step after it without a start bit joins it.
void paintOne (Lane&, int step) noexcept;

// Clears the block (first, len) and keeps the block after it apart.
void erase (Lane&, int first, int len) noexcept;

// Erases the whole block holding `step` (counted up to step 31); nothing when it is unpainted.
void eraseAt (Lane&, int step) noexcept;

// Moves the block (first, len) to begin at `to`, with its chance and condition; blocks in the way
// are overwritten and the rest of one beyond the new end becomes a block of its own.
void move (Lane&, int first, int to, int len) noexcept;

// Changes the length of the block at `first` from `from` to `to` steps, absorbing what it grows over.
void resize (Lane&, int first, int from, int to) noexcept;

// Makes the block at `first` the tail of the block right before it; false when there is none.
bool joinWithBefore (Lane&, int first) noexcept;

} // namespace nib::blocks
