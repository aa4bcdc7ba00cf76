/*
 * Edits the cells of one SLICE track in place, keeping a head and the ties after it together.
 * Lengths come from the header's queries, so edits stop at the pattern's last step.
 */
#include "model/Steps.h"

namespace nib::steps
{

namespace
{
    TrackCells& cellsOf (SlicePattern& p, int track) noexcept { return p.cell[(size_t) std::clamp (track, 0, kNumTracks - 1)]; }
    int clampStep (int s) noexcept { return std::clamp (s, 0, kMaxSteps - 1); }
}

Cell freshTie() noexcept
{
    Cell c;
    c.type = kTie;
    return c;
}

void setLength (SlicePattern& p, int track, int head, int length) noexcept
{
    auto& cells = cellsOf (p, track);
    head = clampStep (head);
    const int n = stepsOf (p);
    // Both loops share `i`. With head 4, length 3 and old ties up to 9, steps 5 and 6 become ties
    // and 7 to 9 are emptied; left alone, they would still extend the cell.
    int i = head + 1;
    for (; i < n && i < head + length; ++i)
        cells[(size_t) i] = freshTie();
    for (; i < n && cells[(size_t) i].type == kTie; ++i)
        cells[(size_t) i] = Cell {};
}

void erase (SlicePattern& p, int track, int head) noexcept
{
    head = clampStep (head);
    const int n = lengthOf (p, track, head);
    auto& cells = cellsOf (p, track);
    for (int i = head; i < head + n && i < kMaxSteps; ++i)
        cells[(size_t) i] = Cell {};
}

void place (SlicePattern& p, int track, int head, const Cell& cell, bool freshTies) noexcept
{
    auto& cells = cellsOf (p, track);
    head = clampStep (head);
    // Tested before the head is overwritten, because the old content decides whether there are
    // ties to rewrite.
    if (freshTies && isCell (cells[(size_t) head]))
    {
        const int n = lengthOf (p, track, head);
        for (int i = head + 1; i < head + n; ++i)
            cells[(size_t) i] = freshTie();
    }
    cells[(size_t) head] = cell;
}

} // namespace nib::steps
