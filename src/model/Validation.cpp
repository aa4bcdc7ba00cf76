/*
 * Repairs pattern data in place so that indices, ranges and step rules hold, whatever came in. A
 * bank is worked through from patterns to steps and lanes, then the user cells. Counts and finite
 * values are mostly clamped to the nearest limit, while bad indices and non-finite floats fall
 * back to a fixed replacement. Nothing is reported to the caller.
 */
#include "model/Validation.h"
#include "model/Blocks.h"
#include "model/Catalogue.h"

#include <cmath>

namespace nib
{

namespace
{
    // Non-finite input becomes the replacement; a negative zero inside the range stays as it is.
    inline float clampOr (float v, float lo, float hi, float replacement) noexcept
    {
        // Must come first: a NaN compares false with both limits and would pass through the clamp.
        if (! std::isfinite (v))
            return replacement;
        return v < lo ? lo : (v > hi ? hi : v);
    }

    inline float snapToBin (float v, int bins) noexcept
    {
        // Moves a value to the centre of its bin. With 4 bins, 0.6 gives bin 2 and 0.625, which
        // snaps to itself again; 1.0 gives 4, is held at bin 3 and becomes 0.875.
        int i = (int) std::floor ((double) bins * (double) v);
        if (i > bins - 1)
            i = bins - 1;
        if (i < 0)
            i = 0;
        return ((float) i + 0.5f) / (float) bins;
    }

    template <size_t N>
    void fixOrder (std::array<uint8_t, N>& order) noexcept
    {
        // N entries, all below N and without a repeat, must be a permutation. One bad entry resets
        // the whole order: 0, 1, 1, 3, 4 becomes 0, 1, 2, 3, 4.
        uint32_t seen = 0;
        bool valid = true;
        for (auto o : order)
        {
            // The range test runs first, so the shift stays below the mask's width.
            if (o >= N || (seen & (1u << o)) != 0)
            {
                valid = false;
                break;
            }
            seen |= 1u << o;
        }
        if (! valid)
            for (size_t i = 0; i < N; ++i)
                order[i] = (uint8_t) i;
    }

    template <typename Pattern>
    void fixHeader (Pattern& p) noexcept
    {
        p.steps = p.steps < 1 ? 1 : (p.steps > kMaxSteps ? kMaxSteps : p.steps);
        p.rate = p.rate < 0 ? 0 : (p.rate > 6 ? 6 : p.rate);
        p.swing = clampOr (p.swing, 0.0f, 1.0f, 0.0f);
    }

    void sanitiseLane (Lane& lane, int index) noexcept
    {
        lane.start &= lane.on;
        // An own length of 40 becomes 0, which follows the pattern, rather than 32.
        if (lane.steps > kMaxSteps)
            lane.steps = 0;

        for (int s = 0; s < kMaxSteps; ++s)
        {
            const auto i = (size_t) s;
            if (lane.chance[i] > 100)
                lane.chance[i] = 100;
            if (lane.cond[i] > 11)
                lane.cond[i] = 0;

            // Chance and condition count only where a block begins. Resetting them elsewhere keeps
            // values without effect from making two lanes compare unequal.
            if (! blocks::startsBlock (lane, s))
            {
                lane.chance[i] = 100;
                lane.cond[i] = 0;
            }
        }

        const auto& info = laneInfo (index);
        for (size_t k = 0; k < lane.value.size(); ++k)
        {
            const auto& param = info.param[k];
            // Clamped before snapping, since converting a non-finite number to int in snapToBin
            // would be undefined.
            lane.value[k] = clampOr (lane.value[k], 0.0f, 1.0f, param.def);
            if (isStepped (param.fmt))
                lane.value[k] = snapToBin (lane.value[k], binCount (param.fmt));
        }

        for (auto& m : lane.mod)
        {
            if (m.src > 18)
                m.src = 0;
            if (m.dst > 5)
                m.dst = 0;
            if (m.rate > 7)
                m.rate = 4;
            m.flags &= (uint8_t) (LaneMod::retrigger | LaneMod::absolute);
            m.depth = clampOr (m.depth, -1.0f, 1.0f, 0.0f);
            for (auto& v : m.v)
                v = clampOr (v, 0.0f, 1.0f, 0.5f);
        }
    }
}

void sanitise (Cell& cell, int track) noexcept
{
    // Ties are let through here because 255 lies outside the track's type numbers. Any other
    // unknown type empties the whole cell, as its values have no meaning without the type.
    if (cell.type != kTie && cell.type >= numCellTypes (track))
        cell = Cell {};

    if (cell.chance > 100)
        cell.chance = 100;
    if (cell.cond > 11)
        cell.cond = 0;

    // Empty steps and ties keep their values unsnapped; an unknown track has no formats to snap to.
    const bool realType = cell.type != 0 && cell.type != kTie;
    const auto& info = cellInfo (track, realType ? cell.type : 0);

    for (size_t k = 0; k < cell.value.size(); ++k)
    {
        cell.value[k] = clampOr (cell.value[k], 0.0f, 1.0f, 0.0f);
        if (realType && isStepped (info.param[k].fmt))
            cell.value[k] = snapToBin (cell.value[k], binCount (info.param[k].fmt));
        if (cell.modSource[k] > 26)
            cell.modSource[k] = 0;
        cell.modDepth[k] = clampOr (cell.modDepth[k], -1.0f, 1.0f, 0.0f);
    }
}

void sanitise (SlicePattern& p) noexcept
{
    fixHeader (p);
    fixOrder (p.order);

    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& track = p.cell[(size_t) t];
        // Steps go in ascending order, so a repair carries forward: if step 3 has an unknown type
        // and 4 and 5 are ties, 3 is emptied, then 4, then 5.
        for (size_t s = 0; s < track.size(); ++s)
        {
            sanitise (track[s], t);
            // A tie needs a cell to continue: not at step 0, not after an empty step (already repaired).
            if (track[s].type == kTie && (s == 0 || track[s - 1].type == 0))
                track[s] = Cell {};
        }
    }
}

void sanitise (PaintPattern& p) noexcept
{
    fixHeader (p);
    fixOrder (p.order);
    for (int i = 0; i < kNumLanes; ++i)
        sanitiseLane (p.lane[(size_t) i], i);
}

void sanitise (Bank& bank) noexcept
{
    for (auto& p : bank.slice)
        sanitise (p);
    for (auto& p : bank.paint)
        sanitise (p);

    for (int t = 0; t < kNumTracks; ++t)
        for (auto& cell : bank.user[(size_t) t])
        {
            // The cell check accepts ties, but a user cell stands alone with nothing before it to
            // continue, so a tie is emptied afterwards.
            sanitise (cell, t);
            if (cell.type == kTie)
                cell = Cell {};
        }
}

} // namespace nib
