/*
 * Builds a bank from one seeded generator: timing, cells and lanes are filled with raw values,
 * many of them out of range, and sanitise then turns the result into a valid bank. The small
 * helpers draw single floats and bytes, and the larger ones combine them into cells, lanes and
 * patterns. They share the same Rng, so adding, removing or reordering one draw changes what later
 * draws produce for a given seed.
 */
#include "kit/RandomBank.h"

#include "model/Catalogue.h"
#include "model/Rng.h"
#include "model/Validation.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kit
{

using namespace nib;

namespace
{

// Random content: raw values from all over the range and beyond it, then validation, so that every
// corner of a valid bank (negative zeros, exact edges, bin centres, ties, full masks) turns up.

float anyFloat (Rng& r)
{
    // Cases 0 to 7 come up once in twelve each; 8 to 11 fall to the default, so a third of the
    // results are plain uniform values.
    switch (r.below (12))
    {
        case 0:  return 0.0f;
        case 1:  return -0.0f;
        case 2:  return 1.0f;
        case 3:  return 0.1f;
        case 4:  return 1e-30f;
        case 5:  return std::nextafter (1.0f, 0.0f);
        case 6:  return std::numeric_limits<float>::quiet_NaN();
        case 7:  return static_cast<float> (r.bipolar() * 3.0);
        default: return static_cast<float> (r.uniform());
    }
}

uint8_t anyByte (Rng& r, uint32_t usualRange)
{
    // With usualRange 101, seven draws in eight give 0 to 100 and the eighth anything from 0 to
    // 255.
    return static_cast<uint8_t> (r.below (8) == 0 ? r.below (256) : r.below (usualRange));
}

template <size_t N>
void randomOrder (Rng& r, std::array<uint8_t, N>& order)
{
    if (r.below (4) == 0)
        return;
    // Fisher-Yates shuffle: the bound is i + 1 so that an entry may also stay where it is.
    for (size_t i = N - 1; i > 0; --i)
        std::swap (order[i], order[r.below (static_cast<uint32_t> (i + 1))]);
    if (r.below (8) == 0)
        order[0] = order[1]; // not a permutation: validation restores the plain order
}

void randomCell (Rng& r, Cell& c, int track)
{
    const uint32_t roll = r.below (10);
    if (roll < 4)
        return; // stays as it was (mostly empty)

    // Rolls 0 to 3 have returned, so 4 makes a tie, 5 a byte that may be no type, and 6 to 9 a
    // type from 1 to numCellTypes - 1.
    c.type = roll == 4 ? kTie : roll == 5 ? anyByte (r, 20) : static_cast<uint8_t> (1 + r.below ((uint32_t) numCellTypes (track) - 1));
    c.chance = r.below (2) == 0 ? 100 : anyByte (r, 101);
    c.cond = r.below (2) == 0 ? 0 : anyByte (r, 12);
    for (auto& v : c.value)
        v = anyFloat (r);

    const bool modulated = r.below (2) == 0;
    for (size_t k = 0; k < 6; ++k)
    {
        // modulated is drawn once for the cell, so about half of these cells have no source in any
        // slot; depths are drawn regardless.
        c.modSource[k] = modulated && r.below (2) == 0 ? anyByte (r, 27) : 0;
        c.modDepth[k] = r.below (2) == 0 ? 0.0f : anyFloat (r);
    }
}

void randomLane (Rng& r, Lane& lane)
{
    if (r.below (3) == 0)
        return;

    lane.on = r.below (4) == 0 ? 0xFFFFFFFFu : r.next();
    // Drawn independently of on, so start bits also land on unpainted steps.
    lane.start = r.next();
    lane.steps = r.below (2) == 0 ? 0 : anyByte (r, 33);
    for (size_t s = 0; s < 32; ++s)
    {
        lane.chance[s] = r.below (3) == 0 ? anyByte (r, 101) : 100;
        lane.cond[s] = r.below (3) == 0 ? anyByte (r, 12) : 0;
    }
    for (auto& v : lane.value)
        if (r.below (2) == 0)
            v = anyFloat (r);

    for (auto& m : lane.mod)
    {
        if (r.below (2) == 0)
            continue;
        m.src = anyByte (r, 19);
        m.dst = anyByte (r, 6);
        m.rate = anyByte (r, 8);
        m.flags = anyByte (r, 4);
        m.depth = anyFloat (r);
        for (auto& v : m.v)
            if (r.below (2) == 0)
                v = anyFloat (r);
    }
}

// Length, rate, swing and order of a SLICE or PAINT pattern, now and then out of range.
template <typename Pattern>
void randomTiming (Rng& r, Pattern& p)
{
    // Gives -3 to 36 steps, and the next line a rate of -1 to 8.
    p.steps = static_cast<int32_t> (r.below (40)) - 3;
    p.rate = static_cast<int32_t> (r.below (10)) - 1;
    p.swing = anyFloat (r);
    randomOrder (r, p.order);
}

} // namespace

std::unique_ptr<Bank> randomBank (uint32_t seed)
{
    Rng r (seed);
    auto b = std::make_unique<Bank>();

    b->sliceLock = r.below (2) == 0 ? 0u : r.next();
    b->paintLock = r.below (2) == 0 ? 0u : r.next();

    for (int t = 0; t < kNumTracks; ++t)
        for (auto& u : b->user[(size_t) t])
            randomCell (r, u, t);

    for (auto& p : b->slice)
    {
        // A quarter of the patterns keep their default content.
        if (r.below (4) == 0)
            continue;
        randomTiming (r, p);
        for (int t = 0; t < kNumTracks; ++t)
            for (auto& c : p.cell[(size_t) t])
                randomCell (r, c, t);
    }

    for (auto& p : b->paint)
    {
        if (r.below (4) == 0)
            continue;
        randomTiming (r, p);
        for (auto& lane : p.lane)
            randomLane (r, lane);
    }

    // Must stay last: the fields above may hold NaN, junk types and broken orders until this call.
    sanitise (*b);
    return b;
}

} // namespace kit
