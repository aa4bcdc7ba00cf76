#include "model/Dice.h"

#include <algorithm>

#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/Library.h"
#include "model/Steps.h"
#include "model/Validation.h"

namespace nib
{
namespace
{

constexpr double densityFor[3] { 0.16, 0.3, 0.55 };  // how often a step or position gets new material
constexpr double jitterFor[3] { 0.04, 0.12, 0.3 };   // largest shift of a jittered value
constexpr double tieChanceFor[3] { 0.2, 0.2, 0.35 }; // chance that a new SLICE cell is followed by ties

constexpr int gentle = 0, medium = 1, wild = 2;

float jittered (float value, double amount, Rng& rng) noexcept
{
    const double v = value + rng.bipolar() * amount;
    return static_cast<float> (std::max (std::min (v, 1.0), 0.0));
}

} // namespace

//==============================================================================
void randomiseTrack (SlicePattern& pattern, int track, int strength, Rng& rng, const Bank& bank)
{
    if (track < 0 || track >= kNumTracks)
        return;

    strength = std::clamp (strength, gentle, wild);

    auto& cells = pattern.cell[(size_t) track];
    cells.fill (Cell {});

    const auto& library = cellPresets (track);
    if (library.empty())
        return;

    const double density = densityFor[strength];
    const double jitter = jitterFor[strength];
    const double tieChance = tieChanceFor[strength];
    const int steps = std::clamp (pattern.steps, 0, kMaxSteps);  // never write past the 32 cells
    const auto& user = bank.user[(size_t) track];
    const auto n = static_cast<uint32_t> (library.size());

    for (int g = 0; g < steps;)
    {
        // Downbeats get new material less often; the chance rises across each group of 16 steps.
        const double weight = (g % 4 == 0) ? 0.6 : 1.0;
        const double p = (((g % 16) * 0.0625 * 0.6) + 0.7) * weight * density;

        if (! (rng.uniform() < p))
        {
            ++g;
            continue;
        }

        Cell candidate;
        bool fromUser = false;

        if (rng.next() % 6 == 0)
        {
            const auto& u = user[(size_t) (rng.next() & 3u)];
            // A user step is never a tie in a validated bank; an unvalidated one is passed over like an empty step.
            if (steps::isCell (u))
            {
                candidate = u;
                fromUser = true;
            }
        }

        if (! fromUser)
            candidate = library[n >= 2 ? (size_t) rng.below (n) : 0].cell;

        const auto& info = cellInfo (track, candidate.type);
        for (size_t k = 0; k < 5; ++k)  // the sixth value, the mix, is left alone
            if (! isStepped (info.param[k].fmt))
                candidate.value[k] = jittered (candidate.value[k], jitter, rng);

        if (strength == wild && rng.next() % 3 == 0)
        {
            const auto k = (size_t) rng.below (5);
            candidate.modSource[k] = static_cast<uint8_t> (rng.below (21) + 1);  // "Up" .. "Random x4"
            candidate.modDepth[k] = static_cast<float> (rng.bipolar() * 0.4);
        }

        if (strength != gentle && rng.next() % 5 == 0)
            candidate.chance = static_cast<uint8_t> (rng.below (50) + 40);

        cells[(size_t) g] = candidate;

        if (rng.uniform() < tieChance)
        {
            const int ties = (int) rng.below (3);
            for (int s = g + 1; s <= g + ties && s < steps; ++s)
                cells[(size_t) s] = steps::freshTie();
            g += ties + 1;
        }
        else
        {
            ++g;
        }
    }

    sanitise (pattern);
}

//==============================================================================
void randomiseLane (PaintPattern& pattern, int lane, int strength, Rng& rng, bool blocks, bool values)
{
    if (lane < 0 || lane >= kNumLanes)
        return;

    strength = std::clamp (strength, gentle, wild);
    auto& l = pattern.lane[(size_t) lane];

    if (blocks)
    {
        // Chances and conditions of steps that no longer begin a block are reset by validation.
        l.on = 0;
        l.start = 0;

        const int end = std::min (l.steps != 0 ? std::min ((int) l.steps, kMaxSteps) : pattern.steps, kMaxSteps);

        if (end > 0)
        {
            const double weight = lane >= 12 ? 0.6 : 1.0;  // the long-tailed lanes get fewer blocks
            const double chance = weight * densityFor[strength];
            const int advance = strength == wild ? 1 : 2;

            for (int s = 0; s < end;)
            {
                if (! (rng.uniform() < chance))
                {
                    s += advance;
                    continue;
                }

                const uint32_t r = rng.next();
                const int length = strength == gentle ? (int) ((r & 1u) + 1) * 2
                                 : strength == medium ? (int) ((r & 3u) + 1) * 2
                                                      : (int) (r & 3u) + 1;

                for (int q = s; q < s + length && q < end; ++q)
                    l.on |= 1u << q;
                l.start |= 1u << s;
                s += length;
            }
        }
    }

    if (values)
    {
        const auto& presets = lanePresets (lane);
        const auto n = static_cast<uint32_t> (presets.size());
        const auto& preset = presets[n > 1 ? (size_t) rng.below (n) : 0].values;
        const auto& info = laneInfo (lane);

        for (size_t k = 0; k < 5; ++k)
            l.value[k] = isStepped (info.param[k].fmt) ? preset[k] : jittered (preset[k], jitterFor[strength], rng);
        l.value[5] = preset[5];  // the mix is never jittered

        if (strength == wild && (rng.next() & 1u) == 0)
        {
            auto& m = l.mod[0];  // its flags stay as the user set them
            m.src = static_cast<uint8_t> (rng.below (11) + 1);  // "Steps" .. "Follow"
            m.dst = static_cast<uint8_t> (rng.below (5));
            m.depth = static_cast<float> (rng.bipolar() * 0.35);
            m.rate = static_cast<uint8_t> ((rng.next() & 3u) + 2);  // "1/4" .. "2 Bars"
            for (auto& v : m.v)
                v = static_cast<float> (rng.uniform());
        }
    }

    sanitise (pattern);
}

} // namespace nib
