/*
 * Compares pattern records field by field and puts them back to their defaults. Each comparison is
 * built from the ones below it, so a Bank comparison reaches down to single floats, which go
 * through `same` and match by bits. The reset side works in the other direction: constructing a
 * Bank runs `clear`, which resets PAINT patterns from the lane catalogue and gives the rest plain
 * default values. None of it allocates or keeps state outside its arguments.
 */
#include "model/Records.h"
#include "model/Catalogue.h"

#include <bit>

namespace nib
{

namespace
{
    // Floats compare by bit pattern: 0 and -0 differ, a NaN equals an identical NaN.
    inline bool same (float a, float b) noexcept { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

    // More specialised than the template below, so float arrays land here. With ==, 0 would equal
    // -0 and a NaN would differ from itself.
    template <size_t N>
    bool same (const std::array<float, N>& a, const std::array<float, N>& b) noexcept
    {
        for (size_t i = 0; i < N; ++i)
            if (! same (a[i], b[i]))
                return false;
        return true;
    }

    template <typename T, size_t N>
    bool same (const std::array<T, N>& a, const std::array<T, N>& b) noexcept
    {
        for (size_t i = 0; i < N; ++i)
            if (! (a[i] == b[i]))
                return false;
        return true;
    }
}

// Fields are listed by hand: one added to the record but not here would let differing cells
// compare equal.
bool operator== (const Cell& a, const Cell& b) noexcept
{
    return a.type == b.type && a.chance == b.chance && a.cond == b.cond
        && same (a.value, b.value) && a.modSource == b.modSource && same (a.modDepth, b.modDepth);
}

// All 32 steps count, even those past `steps`: two 16-step patterns that differ only at step 20
// are unequal.
bool operator== (const SlicePattern& a, const SlicePattern& b) noexcept
{
    if (a.steps != b.steps || a.rate != b.rate || ! same (a.swing, b.swing) || a.order != b.order)
        return false;
    for (size_t t = 0; t < a.cell.size(); ++t)
        if (! same (a.cell[t], b.cell[t]))
            return false;
    return true;
}

bool operator== (const LaneMod& a, const LaneMod& b) noexcept
{
    return a.src == b.src && a.dst == b.dst && a.rate == b.rate && a.flags == b.flags
        && same (a.depth, b.depth) && same (a.v, b.v);
}

bool operator== (const Lane& a, const Lane& b) noexcept
{
    return a.on == b.on && a.start == b.start && a.steps == b.steps && a.chance == b.chance && a.cond == b.cond
        && same (a.value, b.value) && same (a.mod, b.mod);
}

bool operator== (const PaintPattern& a, const PaintPattern& b) noexcept
{
    return a.steps == b.steps && a.rate == b.rate && same (a.swing, b.swing) && a.order == b.order && same (a.lane, b.lane);
}

bool operator== (const Bank& a, const Bank& b) noexcept
{
    if (a.sliceLock != b.sliceLock || a.paintLock != b.paintLock)
        return false;
    for (size_t t = 0; t < a.user.size(); ++t)
        if (! same (a.user[t], b.user[t]))
            return false;
    return same (a.slice, b.slice) && same (a.paint, b.paint);
}

//==============================================================================
void resetPattern (PaintPattern& p) noexcept
{
    p.steps = 16;
    p.rate = 4;
    p.swing = 0.0f;
    for (size_t i = 0; i < p.order.size(); ++i)
        p.order[i] = (uint8_t) i;

    for (size_t i = 0; i < p.lane.size(); ++i)
    {
        auto& lane = p.lane[i];
        lane.on = 0;
        lane.start = 0;
        lane.steps = 0;
        lane.chance.fill (100);
        lane.cond.fill (0);

        // Slots without a parameter take their catalogue entry as it stands (0).
        const auto& info = laneInfo ((int) i);
        for (size_t k = 0; k < lane.value.size(); ++k)
            lane.value[k] = info.param[k].def;

        for (auto& m : lane.mod)
        {
            // The new LaneMod zeroes its step values, so the fill with 0.5 must come after it.
            m = LaneMod {};
            m.v.fill (0.5f);
        }
    }
}

Bank::Bank() noexcept
{
    clear();
}

void Bank::clear() noexcept
{
    for (auto& p : slice)
        p = SlicePattern {};
    // Assigning PaintPattern {} would leave lane values and step values at 0 instead of the bank
    // defaults.
    for (auto& p : paint)
        resetPattern (p);
    for (auto& track : user)
        track.fill (Cell {});
    sliceLock = 0;
    paintLock = 0;
}

} // namespace nib
