/*
 * Writes cells, lanes and modulators into pattern records from names and real units. The lookups
 * scan the catalogue for a name and return its index, and the writers use that index both for the
 * format handed to realToValue() and for the slot they fill. cell() is built from makeCell() and
 * makeTie(), and lane() with named values hands over to the positional one. Nothing is kept
 * between calls except in the pattern itself, so order counts: a later cell or tie replaces what
 * its step held.
 */
#include "factory/Toolkit.h"

#include "model/Steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace nib::factory
{
namespace
{
    // Step 1 is bit 0 and step 32 is bit 31. Callers have to keep to that range, because a shift
    // by a negative count or by 32 is undefined.
    uint32_t bit (int step) noexcept { return 1u << (step - 1); } // step 1..32

    // Being noreturn, it can stand at the end of the lookups below in place of a return value.
    [[noreturn]] void unknown (const char* what, const char* name)
    {
        throw std::logic_error (std::string ("factory preset names an unknown ") + what + ": " + name);
    }

    void checkStep (int step)
    {
        if (step < 1 || step > 32)
            throw std::logic_error ("factory preset step outside 1..32");
    }
} // namespace

// The number is used as an index after subtracting 1, so it has to be at least 1 and within the
// bank.
SlicePattern& slicePattern (Bank& bank, int number) { return bank.slice[number - 1]; }
PaintPattern& paintPattern (Bank& bank, int number) { return bank.paint[number - 1]; }

void header (SlicePattern& p, int steps, int stepRate, float swing)
{
    p.steps = steps;
    p.rate = stepRate;
    p.swing = swing;
}

void header (PaintPattern& p, int steps, int stepRate, float swing)
{
    p.steps = steps;
    p.rate = stepRate;
    p.swing = swing;
}

// The scan begins at 1 because type 0 is the empty step, which cannot be asked for by name.
int cellType (int track, const char* typeName)
{
    for (int t = 1; t < numCellTypes (track); ++t)
        if (std::strcmp (cellInfo (track, t).name, typeName) == 0)
            return t;
    unknown ("cell type", typeName);
}

// The result indexes value, modSource and modDepth alike. A slot with Fmt::None is passed over
// before its name is compared.
int cellSlot (int track, int type, const char* paramName)
{
    const auto& info = cellInfo (track, type);
    for (int k = 0; k < 6; ++k)
        if (info.param[k].fmt != Fmt::None && std::strcmp (info.param[k].name, paramName) == 0)
            return k;
    unknown ("cell parameter", paramName);
}

int laneSlot (int laneNumber, const char* paramName)
{
    const auto& info = laneInfo (laneNumber);
    for (int k = 0; k < 6; ++k)
        if (info.param[k].fmt != Fmt::None && std::strcmp (info.param[k].name, paramName) == 0)
            return k;
    unknown ("lane parameter", paramName);
}

float laneValue (int laneNumber, const char* paramName, double real)
{
    return realToValue (laneInfo (laneNumber).param[laneSlot (laneNumber, paramName)].fmt, real);
}

// The step and the type name are checked before the cell is touched, whereas an unknown value name
// throws after the reset. The reference returned points into `p`.
Cell& makeCell (SlicePattern& p, int track, int step, const char* typeName, std::initializer_list<Val> values)
{
    checkStep (step);
    const int type = cellType (track, typeName);
    const auto& info = cellInfo (track, type);

    Cell& c = p.cell[track][step - 1];
    c = Cell {};
    c.type = static_cast<uint8_t> (type);
    // A slot the type does not use gets 0, except slot 5, which gets 1.
    for (int k = 0; k < 6; ++k)
        c.value[k] = info.param[k].fmt != Fmt::None ? info.param[k].def : (k == 5 ? 1.0f : 0.0f);

    // An explicit real 0 is stored too: for a continuous format it is not the catalogue default.
    for (const auto& v : values)
    {
        const int k = cellSlot (track, type, v.name);
        c.value[k] = realToValue (info.param[k].fmt, v.real);
    }
    return c;
}

void makeTie (SlicePattern& p, int track, int step)
{
    checkStep (step);
    p.cell[track][step - 1] = steps::freshTie();
}

// With step 13 and span 4 the ties go on 14, 15 and 16; a span of 1 adds none. A span running past
// step 32 throws from makeTie() once the head and the earlier ties are written.
Cell& cell (SlicePattern& p, int track, int step, const char* typeName, int span, std::initializer_list<Val> values)
{
    Cell& head = makeCell (p, track, step, typeName, values);
    for (int s = step + 1; s < step + span; ++s)
        makeTie (p, track, s);
    return head;
}

// The cell must already have its type, and `track` must be the one it lies on, since the same type
// number names another entry on another track.
void modulate (Cell& c, int track, const char* paramName, uint8_t source, float depth)
{
    const int k = cellSlot (track, c.type, paramName);
    c.modSource[k] = source;
    c.modDepth[k] = depth;
}

void sliceMap (SlicePattern& p, std::initializer_list<int> map)
{
    int step = 1;
    // Numbers count from 1 but the stored value from 0: a 3 on step 1 stores slice 2. A 0 leaves
    // the step alone yet still uses up its place.
    for (int n : map)
    {
        // A Slice cell naming the step's own slice would change nothing.
        if (n > 0 && n != step)
            makeCell (p, trk::Order, step, "Slice", { { "Slice", static_cast<double> (n - 1) } });
        ++step;
    }
}

Lane& lane (PaintPattern& p, int laneNumber, std::initializer_list<int> blocks, std::initializer_list<double> values)
{
    Lane& l = p.lane[laneNumber];

    const int* b = blocks.begin();
    // Blocks are painted in list order, later ones over earlier ones. A last number without a
    // partner is ignored.
    for (size_t i = 0; i + 1 < blocks.size(); i += 2)
    {
        const int first = b[i], length = b[i + 1];
        if (first < 1 || first > 32 || length < 1)
            continue;

        // With a block on 1..8, painting {3, 2} gives end = 5. Step 5 is on, is no start and
        // follows a step that is on, so it becomes a start, leaving blocks 1..2, 3..4 and 5..8.
        // This has to be tested before the loop below turns on more steps.
        const int end = first + length; // the step right after the block
        // The part of an existing block beyond the new one stays a block of its own.
        if (end <= 32 && (l.on & bit (end)) != 0 && (l.start & bit (end)) == 0 && (l.on & bit (end - 1)) != 0)
            l.start |= bit (end);

        for (int s = first; s <= std::min (end - 1, 32); ++s)
        {
            l.on |= bit (s);
            l.start &= ~bit (s);
        }
        // Set after the loop, which cleared the start bit of this step along with the rest.
        l.start |= bit (first);
    }

    const auto& info = laneInfo (laneNumber);
    int k = 0;
    for (double v : values)
    {
        if (k >= 6)
            break;
        // `keep` is a NaN, which compares unequal even to itself, hence isnan. The slot is counted
        // either way, so later values stay in place.
        if (! std::isnan (v))
            l.value[k] = realToValue (info.param[k].fmt, v);
        ++k;
    }
    return l;
}

Lane& lane (PaintPattern& p, int laneNumber, std::initializer_list<int> blocks, std::initializer_list<Val> values)
{
    // Starting from `keep` in each slot is what leaves the unnamed ones untouched in the
    // positional overload.
    double v[6] = { keep, keep, keep, keep, keep, keep };
    for (const auto& named : values)
        v[laneSlot (laneNumber, named.name)] = named.real;
    return lane (p, laneNumber, blocks, { v[0], v[1], v[2], v[3], v[4], v[5] });
}

void laneAfter (PaintPattern& p, int laneNumber, int after)
{
    if (laneNumber == after || laneNumber < 0 || laneNumber > 15 || after < 0 || after > 15)
        return;

    // Built aside and copied back only when complete. Moving lane 3 after lane 0 turns 0 1 2 3
    // into 0 3 1 2.
    uint8_t order[16];
    int n = 0;
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t entry = p.order[i];
        if (entry == laneNumber)
            continue;
        order[n++] = entry;
        if (entry == after)
            order[n++] = static_cast<uint8_t> (laneNumber);
    }
    if (n == 16) // both lanes were found once each
        std::copy (order, order + 16, p.order.begin());
}

LaneMod& laneMod (PaintPattern& p, int laneNumber, int modulator, uint8_t source, const char* target,
                  uint8_t modRate, uint8_t flags, float depth)
{
    // Modulators count from 1. The target is stored as the slot index within this same lane.
    LaneMod& m = p.lane[laneNumber].mod[modulator - 1];
    m.src = source;
    m.dst = static_cast<uint8_t> (laneSlot (laneNumber, target));
    m.rate = modRate;
    m.flags = flags;
    m.depth = depth;
    return m;
}

void blockChance (PaintPattern& p, int laneNumber, int step, int chance, uint8_t condition)
{
    checkStep (step);
    Lane& l = p.lane[laneNumber];
    // Both arrays are indexed by the first step of the block. The chance must fit a byte, as the
    // cast keeps just the low eight bits.
    l.chance[step - 1] = static_cast<uint8_t> (chance);
    l.cond[step - 1] = condition;
}

} // namespace nib::factory
