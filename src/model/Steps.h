#pragma once

// The steps of one SLICE track: a cell starts at its head and runs on over the ties (type 255) after
// it. The editor and the SLICE machine both read cells through these rules, so what the grid shows
// as one cell is what plays as one. The queries are cheap and run on the audio thread; the edits
// (Steps.cpp) run on the message thread. Tracks and steps outside their ranges are clamped.

#include "model/Records.h"

#include <algorithm>

namespace nib::steps
{

using TrackCells = std::array<Cell, kMaxSteps>;

// Neither empty nor a tie.
inline bool isCell (const Cell& c) noexcept { return c.type != 0 && c.type != kTie; }

inline const TrackCells& cellsOf (const SlicePattern& p, int track) noexcept
{
    return p.cell[(size_t) std::clamp (track, 0, kNumTracks - 1)];
}

// The pattern's steps as a count of cells, 0..32.
inline int stepsOf (const SlicePattern& p) noexcept { return std::clamp ((int) p.steps, 0, kMaxSteps); }

// Walks back from `step` over ties; step 0 is a head whatever it holds.
inline int headOf (const TrackCells& cells, int step) noexcept
{
    int s = std::clamp (step, 0, kMaxSteps - 1);
    while (s > 0 && cells[(size_t) s].type == kTie)
        --s;
    return s;
}

inline int headOf (const SlicePattern& p, int track, int step) noexcept { return headOf (cellsOf (p, track), step); }

// 1 plus the ties right after `head`, counted only below `steps`: a cell never runs past the
// pattern's end.
inline int lengthOf (const TrackCells& cells, int steps, int head) noexcept
{
    const int n = std::clamp (steps, 0, kMaxSteps);
    int len = 1;
    for (int i = std::clamp (head, 0, kMaxSteps - 1) + 1; i < n && cells[(size_t) i].type == kTie; ++i)
        ++len;
    return len;
}

inline int lengthOf (const SlicePattern& p, int track, int head) noexcept { return lengthOf (cellsOf (p, track), stepsOf (p), head); }

// Type of the cell at the head of `step`, 0 when the head holds none (empty, or a tie at step 0).
// The pattern's length is not consulted: a player is never past it.
inline int headType (const SlicePattern& p, int track, int step) noexcept
{
    const auto& c = cellsOf (p, track)[(size_t) headOf (p, track, step)];
    return isCell (c) ? c.type : 0;
}

// The step's own type and its head's type are both not 0.
inline bool occupied (const SlicePattern& p, int track, int step) noexcept
{
    const auto& cells = cellsOf (p, track);
    return cells[(size_t) std::clamp (step, 0, kMaxSteps - 1)].type != 0 && cells[(size_t) headOf (cells, step)].type != 0;
}

// The real cell at the head of `step` when the step lies below the pattern's steps, else null.
inline const Cell* headCell (const SlicePattern& p, int track, int step) noexcept
{
    if (step < 0 || step >= stepsOf (p))
        return nullptr;
    const auto& c = cellsOf (p, track)[(size_t) headOf (p, track, step)];
    return isCell (c) ? &c : nullptr;
}

// A cell of type 255 with every other field at the empty cell's value.
Cell freshTie() noexcept;

// Makes the cell at `head` `length` steps long (never past the pattern's last step): the steps
// after it become fresh ties, over whatever they held, and the ties that followed those are emptied.
void setLength (SlicePattern&, int track, int head, int length) noexcept;

// Empties the cell at `head` and its ties.
void erase (SlicePattern&, int track, int head) noexcept;

// Writes `cell` at `head` so that it keeps the old cell's length (1 on an empty step); with
// `freshTies` the old ties are rewritten as fresh ones, else left as they are.
void place (SlicePattern&, int track, int head, const Cell& cell, bool freshTies) noexcept;

} // namespace nib::steps
