#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/Catalogue.h"
#include "model/Dice.h"
#include "model/Formats.h"
#include "model/Library.h"
#include "model/Validation.h"

// The exact traces below were worked out with a small stand-alone calculator that replays the roll step by step
// (xorshift draws, densities, jitter, ties, blocks) from the written description of the dice, independently of
// this code.

namespace
{

using Values = std::array<float, 6>;

struct ExpectedCell
{
    int step;
    int type, chance, cond;
    Values value;
    std::array<int, 6> src;
    Values depth;
};

struct TrackTrace
{
    uint32_t seed;
    int strength, steps;
    uint32_t finalState;
    std::vector<ExpectedCell> cells;  // every other step is the empty cell
};

// The ORDER track's user steps in every trace: slot 1 holds a Slice cell, the others are empty.
nib::Bank traceBank()
{
    nib::Bank bank;
    auto& u = bank.user[0][1];
    u.type = 1;
    u.value = { 5.5f / 32.0f, 0.5f, 0.25f, 0.5f, 0.0f, 1.0f };
    u.chance = 70;
    u.cond = 3;
    return bank;
}

nib::Cell expectedCell (const ExpectedCell& e)
{
    nib::Cell c;
    c.type = (uint8_t) e.type;
    c.chance = (uint8_t) e.chance;
    c.cond = (uint8_t) e.cond;
    c.value = e.value;
    for (size_t k = 0; k < 6; ++k)
        c.modSource[k] = (uint8_t) e.src[k];
    c.modDepth = e.depth;
    return c;
}

std::string describe (const nib::Cell& c)
{
    std::ostringstream s;
    s << "type " << int (c.type) << " chance " << int (c.chance) << " cond " << int (c.cond) << " values";
    for (auto v : c.value)
        s << ' ' << v;
    s << " mods";
    for (size_t k = 0; k < 6; ++k)
        s << ' ' << int (c.modSource[k]) << '/' << c.modDepth[k];
    return s.str();
}

bool isTie (const nib::Cell& c) { return c.type == nib::kTie; }

// Steps grouped into blocks the way the lane machine reads them.
std::vector<std::pair<int, int>> blocksOf (const nib::Lane& lane)
{
    std::vector<std::pair<int, int>> blocks;  // (first step, length)
    for (int s = 0; s < 32; ++s)
    {
        if (! (lane.on >> s & 1u))
            continue;
        const bool begins = s == 0 || (lane.start >> s & 1u) || ! (lane.on >> (s - 1) & 1u);
        if (begins)
            blocks.push_back ({ s, 1 });
        else
            ++blocks.back().second;
    }
    return blocks;
}

} // namespace

//==============================================================================
TEST (Dice, TrackTracesMatchHandReplays)
{
    const TrackTrace traces[] = {
        // Gentle: "Ghost (50 %)" at 0, the user step with one tie at 2, "Slice 1" at 6; at 13 the 1-in-6 draw
        // picks the empty user step 0, so "Back 3" comes from the library instead.
        { 22u, 0, 16, 0xBB8B34B0u, {
            {  0,   2, 100, 0, { 0x1p-5f, 0x1p-1f, 0.0f, 0x1.d8146ap-2f, 0x1.22a468p-6f, 0x1p-1f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  2,   1,  70, 3, { 0x1.6p-3f, 0x1p-1f, 0x1.1bb01ep-2f, 0x1.0a2294p-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  3, 255, 100, 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  6,   1, 100, 0, { 0x1p-6f, 0x1p-1f, 0.0f, 0x1.6165e2p-1f, 0x1.165c52p-5f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 13,   2, 100, 0, { 0x1.4p-3f, 0x1p-1f, 0.0f, 0x1.62488ap-1f, 0x1.96841p-6f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        } },
        // Medium: the user step at 15 gets a dice chance of 76 %; a zero-length tie run at 0.
        { 24u, 1, 16, 0x4E23334Au, {
            {  0,   3, 100, 0, { 0x1.cp-3f, 0x1p-1f, 0.0f, 0x1.2d5f36p-1f, 0x1.8bb32cp-5f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  2,   2, 100, 0, { 0x1.4p-3f, 0x1p-1f, 0.0f, 0x1.185bbap-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  5,   2, 100, 0, { 0x1p-5f, 0x1p-1f, 0x1.8db52p-2f, 0x1.45473p-1f, 0x1.130a2ap-6f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 11,   2, 100, 0, { 0x1.4p-3f, 0x1p-1f, 0x1.cbb844p-5f, 0x1.399d88p-1f, 0x1.ddafe6p-4f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 12, 255, 100, 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 13,   2, 100, 0, { 0x1.8p-4f, 0x1p-1f, 0x1.bf6cdp-5f, 0x1.25a778p-1f, 0x1.a8b458p-8f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 15,   1,  76, 3, { 0x1.6p-3f, 0x1p-1f, 0x1.91824ap-3f, 0x1.0d885ep-1f, 0x1.2a3df4p-7f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        } },
        // Wild: chances set by the dice at 0 and 11, a modulation "Random x4" on Offset at 3, ties at 1 and 5..6.
        { 32u, 2, 16, 0xEAE738DDu, {
            {  0,   2,  45, 0, { 0x1p-5f, 0x1p-1f, 0x1.f39a34p-4f, 0x1.0ac87ep-1f, 0x1.2ee88ap-3f, 0x1p-1f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  1, 255, 100, 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  2,   1, 100, 0, { 0x1.2p-3f, 0x1p-1f, 0.0f, 0x1.b92e16p-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  3,   2, 100, 0, { 0x1.cp-3f, 0x1p-1f, 0.0f, 0x1.4c99fcp-1f, 0x1.20bdb6p-4f, 0x1p+0f }, { 0, 0, 21, 0, 0, 0 }, { 0.0f, 0.0f, -0x1.53cf26p-3f, 0.0f, 0.0f, 0.0f } },
            {  4,   2, 100, 0, { 0x1.4p-3f, 0x1p-1f, 0.0f, 0x1.35d30ep-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  5, 255, 100, 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  6, 255, 100, 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 11,   1,  83, 3, { 0x1.6p-3f, 0x1p-1f, 0x1.91ef1ap-2f, 0x1.54961ep-1f, 0x1.5daad4p-3f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 12,   2, 100, 0, { 0x1p-5f, 0x1.f5c29p-1f, 0.0f, 0x1.4538a2p-1f, 0x1.e78f4p-6f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 13,   2, 100, 0, { 0x1.8p-4f, 0x1.47ae14p-6f, 0.0f, 0x1.b2427ap-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { 15,   1,  70, 3, { 0x1.6p-3f, 0x1p-1f, 0x1.2e00eap-2f, 0x1.2e2efp-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        } },
        // Wild on five steps: the two ties drawn at step 3 are cut to one by the pattern end.
        { 9u, 2, 5, 0xA3E70DC9u, {
            {  0,   3, 100, 0, { 0x1.ep-2f, 0x1p-1f, 0.0f, 0x1.850e8cp-2f, 0x1.1bf008p-2f, 0x1p+0f }, { 1, 0, 0, 0, 0, 0 }, { -0x1.bacfep-4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            {  3,   3, 100, 0, { 0x1.fp-1f, 0x1p-1f, 0.0f, 0x1.6962fcp-1f, 0.0f, 0x1p+0f }, { 0, 0, 8, 0, 0, 0 }, { 0.0f, 0.0f, -0x1.6b75bap-2f, 0.0f, 0.0f, 0.0f } },
            {  4, 255, 100, 0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        } },
        // Wild on one step: one cell; the tie drawn after it has no room.
        { 2u, 2, 1, 0x49371CCAu, {
            {  0,   2, 100, 0, { 0x1p-5f, 0x1p-1f, 0.0f, 0x1.8fe914p-1f, 0.0f, 0x1p+0f }, { 0, 0, 0, 0, 0, 0 }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        } },
    };

    const auto bank = traceBank();
    const auto& other = nib::cellPresets (1)[4].cell;  // "Repeat x8", already valid

    for (const auto& t : traces)
    {
        SCOPED_TRACE (testing::Message() << "seed " << t.seed << " strength " << t.strength);

        nib::SlicePattern p;
        p.steps = t.steps;
        for (auto& c : p.cell[0])
            c = nib::cellPresets (0)[3].cell;  // old content everywhere, beyond the length too
        p.cell[1][7] = other;

        nib::Rng rng (t.seed);
        nib::randomiseTrack (p, 0, t.strength, rng, bank);

        EXPECT_EQ (rng.state, t.finalState);
        size_t next = 0;
        for (int s = 0; s < 32; ++s)
        {
            nib::Cell expected;  // empty
            if (next < t.cells.size() && t.cells[next].step == s)
                expected = expectedCell (t.cells[next++]);
            EXPECT_TRUE (p.cell[0][(size_t) s] == expected)
                << "step " << s << "\n  got      " << describe (p.cell[0][(size_t) s]) << "\n  expected " << describe (expected);
        }
        EXPECT_TRUE (p.cell[1][7] == other);  // other tracks are left alone
        EXPECT_EQ (p.steps, t.steps);
    }
}

TEST (Dice, TrackRollThatPlacesNothingEmptiesTheWholeTrack)
{
    // Gentle, one step: p = 0.7 * 0.6 * 0.16 = 0.0672; the default state's first draw is 0x510C4619,
    // uniform 0.3166, so nothing is placed and exactly one draw is taken.
    nib::SlicePattern p;
    p.steps = 1;
    for (auto& c : p.cell[2])
        c = nib::cellPresets (2)[0].cell;

    nib::Rng rng;
    nib::randomiseTrack (p, 2, 0, rng, nib::Bank {});

    EXPECT_EQ (rng.state, 0x510C4619u);
    for (const auto& c : p.cell[2])
        EXPECT_TRUE (c == nib::Cell {});
}

TEST (Dice, TrackRollIsDeterministicAndEveryDrawCounts)
{
    auto bank = traceBank();
    bank.user[4][2] = nib::cellPresets (4)[5].cell;

    for (int track = 0; track < 6; ++track)
        for (int strength = 0; strength < 3; ++strength)
        {
            nib::SlicePattern a, b, c;
            a.steps = b.steps = c.steps = 32;
            nib::Rng ra (1234u + (uint32_t) track), rb (1234u + (uint32_t) track), rc (1234u + (uint32_t) track);
            nib::randomiseTrack (a, track, strength, ra, bank);
            nib::randomiseTrack (b, track, strength, rb, bank);
            rc.next();  // one extra draw shifts everything after it
            nib::randomiseTrack (c, track, strength, rc, bank);

            EXPECT_TRUE (a == b) << track << "/" << strength;
            EXPECT_EQ (ra.state, rb.state);
            EXPECT_FALSE (a == c) << track << "/" << strength;
        }
}

TEST (Dice, TrackLocksMakeNoDifference)
{
    auto open = traceBank();
    auto locked = open;
    locked.sliceLock = 0xFFFFFFFFu;
    locked.paintLock = 0xFFFFFFFFu;

    nib::SlicePattern a, b;
    nib::Rng ra (77), rb (77);
    nib::randomiseTrack (a, 0, 2, ra, open);
    nib::randomiseTrack (b, 0, 2, rb, locked);
    EXPECT_TRUE (a == b);
    EXPECT_EQ (ra.state, rb.state);
}

// Over many rolls: what each strength may and may not do to a cell.
TEST (Dice, TrackRollInvariantsPerStrength)
{
    nib::Bank bank;
    for (int t = 0; t < 6; ++t)
    {
        bank.user[(size_t) t][0] = nib::cellPresets (t)[1].cell;
        bank.user[(size_t) t][0].chance = 33;  // marks a cell taken from the user step
        bank.user[(size_t) t][0].cond = 5;
    }

    const double jitter[] = { 0.04, 0.12, 0.3 };
    int userTaken = 0, diceChances = 0, diceMods = 0, ties = 0;

    for (int strength = 0; strength < 3; ++strength)
        for (int track = 0; track < 6; ++track)
            for (uint32_t seed = 1; seed <= 60; ++seed)
            {
                nib::SlicePattern p;
                p.steps = 1 + (int) (seed * 7 % 32);
                nib::Rng rng (seed * 2654435761u);
                nib::randomiseTrack (p, track, strength, rng, bank);

                const auto& cells = p.cell[(size_t) track];
                int run = 0;
                for (int s = 0; s < 32; ++s)
                {
                    const auto& c = cells[(size_t) s];
                    SCOPED_TRACE (testing::Message() << "strength " << strength << " track " << track
                                  << " seed " << seed << " step " << s);

                    if (s >= p.steps)
                    {
                        ASSERT_TRUE (c == nib::Cell {});
                        continue;
                    }
                    if (isTie (c))
                    {
                        ++ties;
                        ASSERT_GT (s, 0);
                        ASSERT_NE (cells[(size_t) s - 1].type, 0);
                        ASSERT_LE (++run, 2);
                        ASSERT_TRUE (c == [] { nib::Cell t; t.type = nib::kTie; return t; }());
                        continue;
                    }
                    run = 0;
                    if (c.type == 0)
                    {
                        ASSERT_TRUE (c == nib::Cell {});
                        continue;
                    }

                    // The cell came from an entry of the library or the user step: stepped values and the mix
                    // unchanged, the other values within the jitter.
                    std::vector<nib::Cell> sources;
                    for (const auto& e : nib::cellPresets (track))
                        sources.push_back (e.cell);
                    sources.push_back (bank.user[(size_t) track][0]);

                    const auto& info = nib::cellInfo (track, c.type);
                    const nib::Cell* source = nullptr;
                    for (const auto& e : sources)
                    {
                        if (e.type != c.type || e.cond != c.cond || e.value[5] != c.value[5])
                            continue;
                        bool fits = true;
                        for (size_t k = 0; k < 5 && fits; ++k)
                            fits = nib::isStepped (info.param[k].fmt) ? e.value[k] == c.value[k]
                                                                      : std::abs (e.value[k] - c.value[k]) <= jitter[strength] + 1e-6;
                        // Wild may add one source from "Up" to "Random x4" with a depth within 0.4.
                        int added = 0;
                        for (size_t k = 0; k < 6 && fits; ++k)
                            if (c.modSource[k] != e.modSource[k] || c.modDepth[k] != e.modDepth[k])
                                fits = strength == 2 && k < 5 && ++added == 1 && c.modSource[k] >= 1
                                    && c.modSource[k] <= 21 && std::abs (c.modDepth[k]) <= 0.4f;
                        if (fits)
                        {
                            source = &e;
                            diceMods += added;
                        }
                    }
                    ASSERT_NE (source, nullptr) << describe (c);
                    userTaken += c.cond == 5;

                    if (strength == 0)
                    {
                        ASSERT_EQ (c.chance, source->chance);
                    }
                    else if (c.chance != source->chance)
                    {
                        ++diceChances;
                        ASSERT_GE (c.chance, 40);
                        ASSERT_LE (c.chance, 89);
                    }

                    ASSERT_EQ (c.modSource[5], 0);  // the mix never gets a source
                }
            }

    // The paths above were all taken.
    EXPECT_GT (userTaken, 0);
    EXPECT_GT (diceChances, 0);
    EXPECT_GT (diceMods, 0);
    EXPECT_GT (ties, 0);
}

TEST (Dice, TrackArgumentsOutOfRange)
{
    const auto bank = traceBank();

    // A track that does not exist: nothing changes, nothing is drawn.
    for (int track : { -1, 6, 1000 })
    {
        nib::SlicePattern p;
        p.cell[0][0] = nib::cellPresets (0)[0].cell;
        const auto before = p;
        nib::Rng rng (5);
        nib::randomiseTrack (p, track, 1, rng, bank);
        EXPECT_TRUE (p == before) << track;
        EXPECT_EQ (rng.state, 5u) << track;
    }

    // Strengths outside 0..2 act as the nearest one.
    for (auto [given, clamped] : { std::pair { -3, 0 }, std::pair { 9, 2 } })
    {
        nib::SlicePattern a, b;
        nib::Rng ra (41), rb (41);
        nib::randomiseTrack (a, 3, given, ra, bank);
        nib::randomiseTrack (b, 3, clamped, rb, bank);
        EXPECT_TRUE (a == b) << given;
        EXPECT_EQ (ra.state, rb.state) << given;
    }

    // A length beyond 32 rolls the 32 stored steps and never spills into the next track; validation then
    // clamps the length. A length below 1 rolls nothing.
    {
        nib::SlicePattern p;
        p.steps = 1000;
        const auto marker = nib::cellPresets (1)[4].cell;
        for (auto& c : p.cell[1])
            c = marker;
        nib::Rng rng (3);
        nib::randomiseTrack (p, 0, 2, rng, bank);
        EXPECT_EQ (p.steps, 32);
        for (const auto& c : p.cell[1])
            EXPECT_TRUE (c == marker);
        int placed = 0;
        for (const auto& c : p.cell[0])
            placed += c.type != 0;
        EXPECT_GT (placed, 0);
    }
    {
        nib::SlicePattern p;
        p.steps = -4;
        p.cell[0][0] = nib::cellPresets (0)[0].cell;
        nib::Rng rng (3);
        nib::randomiseTrack (p, 0, 2, rng, bank);
        EXPECT_EQ (rng.state, 3u);
        EXPECT_TRUE (p.cell[0][0] == nib::Cell {});
        EXPECT_EQ (p.steps, 1);
    }
}

//==============================================================================
struct LaneTrace
{
    uint32_t seed;
    int lane, strength, patternSteps, ownSteps;
    bool blocks, values;
    uint32_t finalState, on, start;
};

TEST (Dice, LaneBlockTracesMatchHandReplays)
{
    const LaneTrace traces[] = {
        // Medium on STUTTER: blocks of 4 at 0, 4 at 6, 6 at 10; then the values roll.
        { 1u, 0, 1, 16, 0, true, true, 0x9E6002CBu, 0x0000FFCFu, 0x00000441u },
        // Wild on STUTTER: blocks 0..3, 5..8, 9..12, 13..15 (the last cut by the end).
        { 3u, 0, 2, 16, 0, true, true, 0x4B410576u, 0x0000FFEFu, 0x00002221u },
        // Gentle on SPACE (weight 0.6), 32 steps, blocks only.
        { 1u, 15, 0, 32, 0, true, false, 0xC9C495B1u, 0x3C0003CFu, 0x04000041u },
        // The same generator on RING (weight 1) and RESO (weight 0.6), Medium, blocks only.
        { 2u, 11, 1, 16, 0, true, false, 0xE8358359u, 0x0000CFFFu, 0x00004041u },
        { 2u, 12, 1, 16, 0, true, false, 0x30D07323u, 0x00000FFFu, 0x00000041u },
        // Wild on SCRATCH with its own length 5: blocks 0..1 and 3..4 (cut), nothing at or beyond step 5.
        { 1u, 3, 2, 16, 5, true, false, 0x8EF917D1u, 0x0000001Bu, 0x00000009u },
    };

    for (const auto& t : traces)
    {
        SCOPED_TRACE (testing::Message() << "seed " << t.seed << " lane " << t.lane);
        nib::PaintPattern p;
        nib::resetPattern (p);
        p.steps = t.patternSteps;
        auto& lane = p.lane[(size_t) t.lane];
        lane.steps = (uint8_t) t.ownSteps;
        lane.on = 0xF0F0F0F0u;  // old blocks are cleared
        lane.start = 0x10101010u;
        const auto valuesBefore = lane.value;

        nib::Rng rng (t.seed);
        nib::randomiseLane (p, t.lane, t.strength, rng, t.blocks, t.values);

        EXPECT_EQ (rng.state, t.finalState);
        EXPECT_EQ (lane.on, t.on);
        EXPECT_EQ (lane.start, t.start);
        if (! t.values)
        {
            EXPECT_EQ (lane.value, valuesBefore);
        }
    }
}

TEST (Dice, LaneValueTracesMatchHandReplays)
{
    // The two STUTTER traces above, values part: both pick "1/32 Buzz" (Size 1/32, stepped, unjittered).
    struct Case
    {
        uint32_t seed;
        int strength;
        Values values;
        int src, dst, rate;
        float depth;
        std::array<float, 32> steps;
    };
    const Case cases[] = {
        { 1u, 1, { 0x1.2p-2f, 0x1.395fbcp-1f, 0x1p-1f, 0.0f, 0.0f, 0x1p+0f }, 0, 0, 4, 0x1p-1f, {
            0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f,
            0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f,
            0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f,
            0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f, 0x1p-1f } },
        // Wild: the first modulator becomes "Steps" on Decay, rate "2 Bars", with 32 new step values.
        { 3u, 2, { 0x1.2p-2f, 0x1.9e6aaep-2f, 0x1p-1f, 0.0f, 0.0f, 0x1p+0f }, 1, 3, 5, -0x1.a8956ep-4f, {
            0x1.2b1f94p-5f, 0x1.9e852p-1f, 0x1.238a6ep-2f, 0x1.a4ace2p-2f, 0x1.9405eep-1f, 0x1.27a7fap-5f, 0x1.d8caf8p-2f, 0x1.ff1d34p-4f,
            0x1.2d28a4p-1f, 0x1.115f04p-1f, 0x1.a898bcp-2f, 0x1.4368e8p-2f, 0x1.d67922p-1f, 0x1.73aeb2p-2f, 0x1.6730b4p-6f, 0x1.28b852p-3f,
            0x1.3ff02p-2f, 0x1.7ffe5cp-3f, 0x1.c01ef6p-6f, 0x1.c520d2p-6f, 0x1.e3c5dep-2f, 0x1.2c8b6p-1f, 0x1.5184fap-2f, 0x1.405228p-6f,
            0x1.5c8ad8p-1f, 0x1.e8e86ep-2f, 0x1.04cc1ap-4f, 0x1.0f7522p-1f, 0x1.8543f4p-2f, 0x1.411f5cp-1f, 0x1.fa663ap-1f, 0x1.2d0416p-2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "seed " << c.seed);
        nib::PaintPattern p;
        nib::resetPattern (p);
        auto& lane = p.lane[0];
        lane.mod[0].flags = nib::LaneMod::retrigger | nib::LaneMod::absolute;
        const auto secondBefore = lane.mod[1];

        nib::Rng rng (c.seed);
        nib::randomiseLane (p, 0, c.strength, rng, true, true);

        EXPECT_EQ (lane.value, c.values);
        EXPECT_EQ (lane.value[5], nib::lanePresets (0)[1].values[5]);
        const auto& m = lane.mod[0];
        EXPECT_EQ (m.src, c.src);
        EXPECT_EQ (m.dst, c.dst);
        EXPECT_EQ (m.rate, c.rate);
        EXPECT_EQ (m.depth, c.depth);
        EXPECT_EQ (m.v, c.steps);
        EXPECT_EQ (m.flags, 3);  // kept
        EXPECT_TRUE (lane.mod[1] == secondBefore);
    }
}

TEST (Dice, LaneRollInvariantsPerStrength)
{
    const double jitter[] = { 0.04, 0.12, 0.3 };
    int cutBlocks = 0, wildMods = 0;

    for (int strength = 0; strength < 3; ++strength)
        for (int laneIndex = 0; laneIndex < 16; ++laneIndex)
            for (uint32_t seed = 1; seed <= 40; ++seed)
            {
                SCOPED_TRACE (testing::Message() << "strength " << strength << " lane " << laneIndex
                              << " seed " << seed);
                nib::PaintPattern p;
                nib::resetPattern (p);
                p.steps = 1 + (int) (seed * 5 % 32);
                auto& lane = p.lane[(size_t) laneIndex];
                lane.steps = (uint8_t) (seed % 3 == 0 ? 1 + seed % 32 : 0);
                lane.mod[0].flags = nib::LaneMod::absolute;
                const auto secondBefore = lane.mod[1];
                const int end = lane.steps != 0 ? lane.steps : p.steps;

                nib::Rng rng (seed * 40503u);
                nib::randomiseLane (p, laneIndex, strength, rng, true, true);

                // Blocks: inside the length; even starts and even lengths below Wild; 1..4 steps at Wild.
                if (end < 32)
                {
                    ASSERT_EQ (lane.on >> end, 0u) << "painted beyond the end " << end;
                }
                ASSERT_EQ (lane.start & ~lane.on, 0u);
                for (auto [first, length] : blocksOf (lane))
                {
                    ASSERT_TRUE (lane.start >> first & 1u);
                    const bool cut = first + length == end;
                    if (strength == 2)
                    {
                        ASSERT_GE (length, 1);
                        ASSERT_LE (length, 4);
                    }
                    else
                    {
                        ASSERT_EQ (first % 2, 0);
                        ASSERT_LE (length, strength == 0 ? 4 : 8);
                        if (length % 2 != 0)
                        {
                            ASSERT_TRUE (cut);
                            ++cutBlocks;
                        }
                    }
                }

                // Values: a preset's values, stepped ones and the mix exact, the others within the jitter.
                const auto& info = nib::laneInfo (laneIndex);
                bool matched = false;
                for (const auto& preset : nib::lanePresets (laneIndex))
                {
                    bool fits = preset.values[5] == lane.value[5];
                    for (size_t k = 0; k < 5 && fits; ++k)
                        fits = nib::isStepped (info.param[k].fmt) ? preset.values[k] == lane.value[k]
                                                                  : std::abs (preset.values[k] - lane.value[k]) <= jitter[strength] + 1e-6;
                    matched = matched || fits;
                }
                ASSERT_TRUE (matched);

                ASSERT_TRUE (lane.mod[1] == secondBefore);
                ASSERT_EQ (lane.mod[0].flags, nib::LaneMod::absolute);
                if (strength < 2)
                {
                    ASSERT_EQ (lane.mod[0].src, 0);
                }
                else if (lane.mod[0].src != 0)
                {
                    ++wildMods;
                    ASSERT_LE (lane.mod[0].src, 11);
                    ASSERT_LE (lane.mod[0].dst, 4);
                    ASSERT_GE (lane.mod[0].rate, 2);
                    ASSERT_LE (lane.mod[0].rate, 5);
                    ASSERT_LE (std::abs (lane.mod[0].depth), 0.35f);
                }

                // Other lanes are left alone.
                const auto& neighbour = p.lane[(size_t) ((laneIndex + 1) % 16)];
                ASSERT_EQ (neighbour.on, 0u);
            }

    EXPECT_GT (cutBlocks, 0);
    EXPECT_GT (wildMods, 0);
}

TEST (Dice, LaneFlagsSelectWhatIsRolled)
{
    nib::PaintPattern base;
    nib::resetPattern (base);
    auto& l = base.lane[9];
    l.on = 0x0000F00Fu;
    l.start = 0x00001001u;
    l.chance[0] = 50;
    l.mod[0].src = 3;
    l.mod[1].src = 4;

    {
        // Values only: blocks untouched.
        auto p = base;
        nib::Rng rng (11);
        nib::randomiseLane (p, 9, 2, rng, false, true);
        EXPECT_EQ (p.lane[9].on, l.on);
        EXPECT_EQ (p.lane[9].start, l.start);
        EXPECT_EQ (p.lane[9].chance[0], 50);
    }
    {
        // Blocks only: values and modulators untouched.
        auto p = base;
        nib::Rng rng (11);
        nib::randomiseLane (p, 9, 2, rng, true, false);
        EXPECT_EQ (p.lane[9].value, l.value);
        EXPECT_TRUE (p.lane[9].mod[0] == l.mod[0]);
        EXPECT_TRUE (p.lane[9].mod[1] == l.mod[1]);
        EXPECT_NE (rng.state, 11u);
    }
    {
        // Neither: no draw, but the pattern is still validated.
        auto p = base;
        p.lane[9].start |= 0x00100000u;  // a start bit on an unpainted step
        p.lane[9].chance[1] = 40;        // inside a block
        nib::Rng rng (11);
        nib::randomiseLane (p, 9, 1, rng, false, false);
        EXPECT_EQ (rng.state, 11u);
        EXPECT_EQ (p.lane[9].start, l.start);
        EXPECT_EQ (p.lane[9].chance[1], 100);
        EXPECT_EQ (p.lane[9].chance[0], 50);
    }
}

TEST (Dice, LaneRollIsDeterministic)
{
    for (int strength = 0; strength < 3; ++strength)
    {
        nib::PaintPattern a, b, c;
        nib::resetPattern (a);
        b = c = a;
        nib::Rng ra (99), rb (99), rc (99);
        nib::randomiseLane (a, 4, strength, ra, true, true);
        nib::randomiseLane (b, 4, strength, rb, true, true);
        rc.next();
        nib::randomiseLane (c, 4, strength, rc, true, true);
        EXPECT_TRUE (a == b);
        EXPECT_EQ (ra.state, rb.state);
        EXPECT_FALSE (a == c);
    }
}

TEST (Dice, LaneArgumentsOutOfRange)
{
    // A lane that does not exist: nothing changes, nothing is drawn.
    for (int laneIndex : { -1, 16, 255 })
    {
        nib::PaintPattern p;
        nib::resetPattern (p);
        const auto before = p;
        nib::Rng rng (8);
        nib::randomiseLane (p, laneIndex, 2, rng, true, true);
        EXPECT_TRUE (p == before) << laneIndex;
        EXPECT_EQ (rng.state, 8u) << laneIndex;
    }

    // Strengths outside 0..2 act as the nearest one.
    for (auto [given, clamped] : { std::pair { -1, 0 }, std::pair { 3, 2 } })
    {
        nib::PaintPattern a, b;
        nib::resetPattern (a);
        b = a;
        nib::Rng ra (12), rb (12);
        nib::randomiseLane (a, 2, given, ra, true, true);
        nib::randomiseLane (b, 2, clamped, rb, true, true);
        EXPECT_TRUE (a == b) << given;
        EXPECT_EQ (ra.state, rb.state) << given;
    }

    // An own length above 32 rolls as 32 and validation then makes it 0; a pattern length above 32 never
    // paints past the 32 bits; a length below 1 paints nothing.
    {
        nib::PaintPattern p;
        nib::resetPattern (p);
        p.lane[5].steps = 200;
        nib::Rng rng (21);
        nib::randomiseLane (p, 5, 2, rng, true, false);
        EXPECT_EQ (p.lane[5].steps, 0);
        EXPECT_NE (p.lane[5].on, 0u);
    }
    {
        nib::PaintPattern p;
        nib::resetPattern (p);
        p.steps = 100000;
        nib::Rng rng (21);
        nib::randomiseLane (p, 5, 2, rng, true, false);
        EXPECT_EQ (p.steps, 32);
        EXPECT_NE (p.lane[5].on, 0u);
    }
    {
        nib::PaintPattern p;
        nib::resetPattern (p);
        p.steps = 0;
        p.lane[5].on = 0xFFu;
        nib::Rng rng (21);
        nib::randomiseLane (p, 5, 2, rng, true, false);
        EXPECT_EQ (p.lane[5].on, 0u);
        EXPECT_EQ (rng.state, 21u);
    }
}
