/*
 * Builds a bank with every part filled by looping one prepared cell and fixed lane settings over
 * all patterns, then sanitises it so that callers receive a valid record.
 */
#pragma once

#include "model/Records.h"
#include "model/Validation.h"

#include <limits>
#include <memory>

namespace plugintest
{

// The fullest bank: every cell, user step, lane and modulator set, every number at its longest text.
inline std::unique_ptr<nib::Bank> fullestBank()
{
    // The smallest normal float lies within 0..1, and its negative within the depth range.
    constexpr float longest = std::numeric_limits<float>::min();  // "1.17549435e-38"
    nib::Cell cell;
    cell.type = 1;
    cell.chance = 50;
    cell.cond = 11;
    cell.value.fill (longest);
    cell.modSource.fill (26);
    cell.modDepth.fill (-longest);

    auto b = std::make_unique<nib::Bank>();
    b->sliceLock = b->paintLock = 0xFFFFFFFFu;
    for (auto& track : b->user)
        track.fill (cell);
    for (auto& p : b->slice)
    {
        p.steps = 31;
        p.rate = 5;
        p.swing = longest;
        p.order = { 4, 3, 2, 1, 0 };
        for (auto& track : p.cell)
            track.fill (cell);
    }
    for (auto& p : b->paint)
    {
        p.steps = 31;
        p.rate = 5;
        p.swing = longest;
        for (size_t i = 0; i < p.order.size(); ++i)
            p.order[i] = (uint8_t) (15 - i);
        for (auto& lane : p.lane)
        {
            // With every step painted and starting its own block, the repair keeps chance and
            // condition on all 32 steps.
            lane.on = lane.start = 0xFFFFFFFFu;
            lane.steps = 31;
            lane.chance.fill (50);
            lane.cond.fill (11);
            lane.value.fill (longest);
            for (auto& m : lane.mod)
            {
                m.src = 18;
                m.dst = 5;
                m.rate = 7;
                m.flags = 3;
                m.depth = -longest;
                m.v.fill (longest);
            }
        }
    }
    // Stepped slots move to a bin centre here, for example 0.5/16 with 16 bins.
    nib::sanitise (*b);
    return b;
}

} // namespace plugintest
