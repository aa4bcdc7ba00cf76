/*
 * Edits the blocks of a lane through two bit masks, one for painted steps and one for start bits.
 * Erasing, moving and resizing are built from clear and fill, and markAfter runs before a clear so
 * that the steps behind it stay a block of their own. Ranges are cut to the lane, so a block that
 * reaches past the last step loses its tail.
 */
#include "model/Blocks.h"

namespace nib::blocks
{

using detail::bit;
using detail::inRange;

int columns (const PaintPattern& p) noexcept
{
    int n = p.steps;
    for (int i = 0; i < kNumLanes; ++i)
        n = std::max (n, laneLength (p, i));
    return std::clamp (n, 1, kMaxSteps);
}

void markAfter (Lane& lane, int e) noexcept
{
    if (painted (lane, e))
        lane.start |= bit (e);
}

void paintOne (Lane& lane, int s) noexcept
{
    if (! inRange (s))
        return;
    lane.on |= bit (s);
    lane.start |= bit (s);
}

namespace
{
    void clear (Lane& lane, int from, int to) noexcept
    {
        // The clamped range keeps bit from shifting by a negative count or by 32 and more, which
        // is undefined.
        for (int s = std::max (from, 0); s < std::min (to, kMaxSteps); ++s)
        {
            lane.on &= ~bit (s);
            lane.start &= ~bit (s);
        }
    }

    // Paints first .. end - 1 as one block; a painted step at `end` that would run on becomes
    // a block of its own first.
    void fill (Lane& lane, int first, int end) noexcept
    {
        if (painted (lane, end) && ! startsBlock (lane, end))
            lane.start |= bit (end);
        for (int s = std::max (first, 0); s < std::min (end, kMaxSteps); ++s)
        {
            lane.on |= bit (s);
            lane.start &= ~bit (s);
        }
        if (inRange (first))
            lane.start |= bit (first);
    }
}

void erase (Lane& lane, int first, int len) noexcept
{
    markAfter (lane, first + len);
    clear (lane, first, first + len);
}

void eraseAt (Lane& lane, int s) noexcept
{
    if (! painted (lane, s))
        return;
    const int first = firstStep (lane, s);
    erase (lane, first, length (lane, first, kMaxSteps - first));
}

void move (Lane& lane, int first, int to, int len) noexcept
{
    if (! inRange (first) || ! inRange (to))
        return;
    const auto chance = lane.chance[(size_t) first];
    const auto cond = lane.cond[(size_t) first];
    // Erase must come before fill because the ranges may overlap: moving steps 4..7 to 6 clears
    // 4..7, then paints 6..9. In the other order steps 6 and 7 would be lost.
    erase (lane, first, len);
    fill (lane, to, to + len);
    lane.chance[(size_t) to] = chance;
    lane.cond[(size_t) to] = cond;
}

void resize (Lane& lane, int first, int from, int to) noexcept
{
    if (! inRange (first))
        return;
    if (to < from)
    {
        // Shrinking from 4 to 2 steps at step 8 marks step 12, clears 10 and 11, then fill
        // repaints 8 and 9.
        markAfter (lane, first + from);
        clear (lane, first + to, first + from);
    }
    fill (lane, first, first + to);
}

bool joinWithBefore (Lane& lane, int first) noexcept
{
    if (first < 1 || ! painted (lane, first) || ! painted (lane, first - 1))
        return false;
    lane.start &= ~bit (first);
    return true;
}

} // namespace nib::blocks
