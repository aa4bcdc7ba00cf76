/*
 * Chooses items from the dice menus of the SLICE bar (0) and the PAINT bar (1) and checks what
 * each roll does to the pattern, the random generator and the undo history. A test sets up pattern
 * and locks, works out the expected pattern on a generator of its own, gives the editor's
 * generator the same state and only then chooses the item. Comparing the two generator states
 * afterwards exposes a missing or extra draw even where the patterns happen to agree.
 */
#include "ui/PatternBarKit.h"

#include "model/Dice.h"
#include "model/Validation.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace nib::ui;
using bartest::BarFixture;
using nib::PaintPattern;
using nib::Rng;
using nib::SlicePattern;

// Expected rolls are replayed here from the dice rules with the model's own track and lane dice on a
// generator seeded like the editor's, so every draw the bar makes, and its order, is checked.

namespace
{
    constexpr uint32_t kSeed = 0x2468ACE1u;

    // Sets the state directly, just as the tests do with ui.rng.state, so that both generators
    // give the same sequence from the same number.
    Rng seeded (uint32_t seed = kSeed)
    {
        Rng r;
        r.state = seed;
        return r;
    }

    // Something on every track and lane, so that emptied tracks and erased blocks show.
    void fillSlice (SlicePattern& p)
    {
        // Fills steps 0, 4, 8 and 12 and leaves the other cells as they are, which is why callers
        // that need a known pattern clear it first.
        for (int t = 0; t < nib::kNumTracks; ++t)
            for (int s = 0; s < 16; s += 4)
                p.cell[(size_t) t][(size_t) s] = bartest::cellOf (1, 0.5f);
    }

    void fillPaint (PaintPattern& p)
    {
        for (auto& l : p.lane)
        {
            // Sets bits 0 to 3 and 8 to 11. The start bits are not touched, so callers that
            // compare whole rolls reset the pattern beforehand.
            l.on = 0x0F0F;
            l.value[0] = 0.77f;
        }
    }
}

TEST (PatternBarDice, MenusNameTheSelectedTrackOrLane)
{
    BarFixture f;
    auto& ui = f.content().ui;
    ui.selTrack = 1;
    auto& slice = f.openDice (0);
    EXPECT_EQ (slice.texts(), juce::StringArray ({ "# Whole pattern", "Gentle", "Medium", "Wild", "# Track LOOP",
                                                   "Gentle", "Medium", "Wild" }));
    EXPECT_EQ (slice.target, &f.bar (0).diceChip);
    std::vector<int> ids;
    // Headers are skipped because they can't be chosen; only real items carry an id worth
    // checking.
    for (const auto& item : slice.items)
        if (! item.header)
        {
            ids.push_back (item.id);
            EXPECT_TRUE (item.enabled && ! item.ticked);
        }
    // The ids encode scope and strength: 1 to 3 roll the whole pattern and 11 to 13 the selected
    // track, so taking off 1 or 11 gives strength 0, 1 or 2.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 11, 12, 13 }));
    f.menus.dismiss();

    // A track index outside 0 to 5 falls back to ORDER, track 0, and not to the nearest end, which
    // would be FX B. Entry 4 is the second header, after the first header and its three items.
    ui.selTrack = 9;
    EXPECT_EQ (f.openDice (0).texts()[4], "# Track ORDER");
    f.menus.dismiss();

    ui.selLane = 14;
    auto& paint = f.openDice (1);
    EXPECT_EQ (paint.texts(), juce::StringArray ({ "# Whole pattern (some lanes)", "Gentle", "Medium", "Wild", "# Lane ECHO",
                                                   "Gentle", "Medium", "Wild", "Only blocks", "Only values" }));
    EXPECT_EQ (paint.find ("Only blocks")->id, 21);
    EXPECT_EQ (paint.find ("Only values")->id, 22);

    // Dismissed: nothing changes and nothing is drawn.
    ui.rng.state = kSeed;
    f.menus.dismiss();
    EXPECT_EQ (ui.rng.state, kSeed);
    EXPECT_TRUE (f.history().isEmpty());
}

TEST (PatternBarDice, SliceWholePatternRollsUnlockedTracksInOrder)
{
    BarFixture f;
    auto& ui = f.content().ui;

    // Only Medium and Wild appear here, since Gentle adds coin tosses that have a test of their
    // own. The masks lock tracks 0 and 2, then tracks 1 and 5.
    struct Case { int id; uint32_t locks; };
    for (const auto& c : { Case { 2, 0u }, Case { 3, 0u }, Case { 2, 0b000101u }, Case { 3, 0b100010u } })
    {
        SCOPED_TRACE (juce::String (c.id) + " locks " + juce::String::toHexString ((int) c.locks));
        f.setSlice (0, [] (SlicePattern& p) { p = {}; fillSlice (p); });
        f.setBank ([&] (nib::Bank& b) { b.sliceLock = c.locks; b.user[2][1] = bartest::cellOf (2, 0.6f); });
        // The copy is taken after the set-up and before the roll, because randomiseTrack is given
        // the bank as well and must see the same contents in the replay. It also serves as the
        // state that undo has to restore.
        const auto bank = f.store().copyBank();

        SlicePattern expected = f.slice (0);
        Rng r = seeded();
        // A locked track is skipped without a draw, so the tracks after it use the numbers it
        // would have taken. Item id 2 becomes strength 1.
        for (int t = 0; t < 6; ++t)
            if (((c.locks >> t) & 1u) == 0)
                nib::randomiseTrack (expected, t, c.id - 1, r, *bank);

        ui.rng.state = kSeed;
        f.dice (0, c.id);
        EXPECT_TRUE (f.slice (0) == expected);
        EXPECT_EQ (ui.rng.state, r.state);
        EXPECT_EQ (f.history(), juce::StringArray ({ "Dice" }));
        for (int t = 0; t < 6; ++t)
        {
            if (((c.locks >> t) & 1u) != 0)
            {
                EXPECT_TRUE (f.slice (0).cell[(size_t) t] == bank->slice[0].cell[(size_t) t]) << "locked track " << t;
            }
        }

        // One undo step takes the whole roll back.
        f.p().undoManager.undo();
        EXPECT_TRUE (f.slice (0) == bank->slice[0]);
    }
}

TEST (PatternBarDice, SliceGentleTossesACoinForOrderAndFxB)
{
    BarFixture f;
    auto& ui = f.content().ui;

    // Only ORDER unlocked: one coin decides between a new track and an empty one. Seeds whose first
    // draw is odd and even show both sides.
    int seen[2] {};
    // Stops as soon as both sides of the coin have been seen, after 39 seeds at most. The two
    // checks after the loop fail if one side never came up.
    for (uint32_t seed = 1; seed < 40 && (seen[0] == 0 || seen[1] == 0); ++seed)
    {
        f.setSlice (0, [] (SlicePattern& p) { p = {}; fillSlice (p); });
        // Sets the bits of tracks 1 to 5 and leaves only ORDER, bit 0, open to the roll.
        f.setBank ([] (nib::Bank& b) { b.sliceLock = 0b111110u; });
        const auto bank = f.store().copyBank();

        SlicePattern expected = f.slice (0);
        Rng r = seeded (seed);
        // The coin is the low bit of one draw and is taken before the track's own draws. An odd
        // number rolls the track at strength 0; an even one empties it.
        const bool heads = (r.next() & 1u) != 0;
        ++seen[heads ? 1 : 0];
        if (heads)
            nib::randomiseTrack (expected, 0, 0, r, *bank);
        else
            expected.cell[0].fill (nib::Cell {});

        ui.rng.state = seed;
        f.dice (0, 1);
        ASSERT_TRUE (f.slice (0) == expected) << seed;
        ASSERT_EQ (ui.rng.state, r.state) << seed;
        if (! heads)
        {
            // This comparison relies on next() returning the very state it leaves behind, so that
            // one draw from the seed can be set against the editor's state.
            EXPECT_EQ (ui.rng.state, seeded (seed).next()) << "an empty ORDER track costs exactly the coin";
        }
    }
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);

    // Everything unlocked: ORDER's coin, LOOP to FX A at Gentle, FX B's coin, in this order.
    f.setSlice (0, [] (SlicePattern& p) { p = {}; fillSlice (p); });
    f.setBank ([] (nib::Bank& b) { b.sliceLock = 0; });
    const auto bank = f.store().copyBank();
    SlicePattern expected = f.slice (0);
    Rng r = seeded();
    for (int t = 0; t < 6; ++t)
    {
        // The track test must stand before the draw: short-circuiting keeps tracks 1 to 4 from
        // using up a coin, which would shift every later number.
        if ((t == 0 || t == 5) && (r.next() & 1u) == 0)
            expected.cell[(size_t) t].fill (nib::Cell {});
        else
            nib::randomiseTrack (expected, t, 0, r, *bank);
    }
    ui.rng.state = kSeed;
    f.dice (0, 1);
    EXPECT_TRUE (f.slice (0) == expected);
    EXPECT_EQ (ui.rng.state, r.state);
}

TEST (PatternBarDice, SliceLocksGuardTheWholePatternButNotTheSelectedTrack)
{
    BarFixture f;
    auto& ui = f.content().ui;
    f.setSlice (0, [] (SlicePattern& p) { fillSlice (p); });
    f.setBank ([] (nib::Bank& b) { b.sliceLock = 0b111111u; });

    // All locked: no draw, no change, no step, no modified mark.
    const int editCount = f.store().editCount.load();
    for (const int id : { 1, 2, 3 })
    {
        ui.rng.state = kSeed;
        f.dice (0, id);
        EXPECT_EQ (ui.rng.state, kSeed) << id;
    }
    EXPECT_TRUE (f.history().isEmpty());
    EXPECT_EQ (f.store().editCount.load(), editCount);
    EXPECT_FALSE (f.dirty());

    // The track items roll the selected track, locked or not, at their strength.
    for (const int id : { 11, 12, 13 })
    {
        // The pattern isn't reset between the items, so each pass starts from the result of the
        // one before. Adding the id to the seed gives each pass a different sequence.
        SCOPED_TRACE (id);
        ui.selTrack = 3;
        const auto bank = f.store().copyBank();
        SlicePattern expected = f.slice (0);
        Rng r = seeded (kSeed + (uint32_t) id);
        // Ids 11, 12 and 13 become strengths 0, 1 and 2. Track 3 is rolled although its lock bit
        // is set.
        nib::randomiseTrack (expected, 3, id - 11, r, *bank);

        ui.rng.state = kSeed + (uint32_t) id;
        f.openDice (0);
        ui.selTrack = 4;  // the menu named FILTER: FILTER is rolled
        f.menus.choose (id);
        EXPECT_TRUE (f.slice (0) == expected);
        EXPECT_EQ (ui.rng.state, r.state);
        EXPECT_EQ (f.history()[0], "Dice");
    }
}

TEST (PatternBarDice, PaintWholePatternRollsAShuffledFewAndClearsTheRest)
{
    BarFixture f;
    auto& ui = f.content().ui;

    // The count is how many places at the front of the shuffled order may roll: 3 for Gentle, 5
    // for Medium and 8 for Wild. 0x8421 locks lanes 0, 5, 10 and 15.
    struct Case { int id; int count; uint32_t locks; };
    for (const auto& c : { Case { 3, 8, 0u }, Case { 1, 3, 0u }, Case { 2, 5, 0x8421u } })
    {
        SCOPED_TRACE (c.id);
        f.setPaint (0, [] (PaintPattern& p) { nib::resetPattern (p); fillPaint (p); });
        f.setBank ([&] (nib::Bank& b) { b.paintLock = c.locks; });
        const PaintPattern before = f.paint (0);

        Rng r = seeded();
        std::array<int, 16> q;
        std::iota (q.begin(), q.end(), 0);
        // A Fisher-Yates shuffle from the top down: each step swaps place k with one from 0 to k,
        // so the first draw is taken modulo 16 and the last modulo 2. All fifteen draws come
        // before any lane is rolled.
        for (int k = 15; k >= 1; --k)
            std::swap (q[(size_t) k], q[(size_t) (r.next() % (uint32_t) (k + 1))]);
        PaintPattern expected = before;
        std::vector<int> rolled;
        for (int k = 0; k < 16; ++k)
        {
            const int i = q[(size_t) k];
            if (((c.locks >> i) & 1u) != 0)
                continue;
            // k is the place in the shuffled order, not a count of lanes rolled. A locked lane
            // near the front uses up its place: with a count of 5 and lane 10 among the first
            // five, at most four lanes roll.
            if (k < c.count)
            {
                // Lanes are rolled in shuffled order, not by index, and this decides which draws
                // each one receives.
                nib::randomiseLane (expected, i, c.id - 1, r, true, true);
                rolled.push_back (i);
            }
            else
            {
                expected.lane[(size_t) i].on = 0;
                expected.lane[(size_t) i].start = 0;
            }
        }
        // Runs once over the complete pattern after all lanes are done, so the expected result has
        // the same tidied form as the stored one.
        nib::sanitise (expected);

        ui.rng.state = kSeed;
        f.dice (1, c.id);
        const auto& after = f.paint (0);
        EXPECT_TRUE (after == expected);
        EXPECT_EQ (ui.rng.state, r.state);
        EXPECT_EQ (f.history(), juce::StringArray ({ "Dice" }));

        // At most `count` lanes were rolled; every other unlocked lane lost its blocks and kept its values.
        int unlockedRolled = 0;
        // Checks the outcome a second time lane by lane, so that a failure names the lane and the
        // rule it broke.
        for (int i = 0; i < 16; ++i)
        {
            const auto& l = after.lane[(size_t) i];
            if (((c.locks >> i) & 1u) != 0)
                EXPECT_TRUE (l == before.lane[(size_t) i]) << "locked lane " << i;
            else if (std::find (rolled.begin(), rolled.end(), i) != rolled.end())
                ++unlockedRolled;
            else
                EXPECT_TRUE (l.on == 0 && l.start == 0 && l.value == before.lane[(size_t) i].value) << i;
        }
        // Locked lanes can take places among the first ones, so the count is only an upper limit
        // here; without locks it must be met exactly.
        EXPECT_LE (unlockedRolled, c.count);
        if (c.locks == 0)
        {
            EXPECT_EQ (unlockedRolled, c.count);
        }
    }
}

TEST (PatternBarDice, PaintWithEveryLaneLockedOnlyShufflesAndLeavesNoTrace)
{
    BarFixture f;
    auto& ui = f.content().ui;
    f.setPaint (0, [] (PaintPattern& p) { fillPaint (p); });
    f.setBank ([] (nib::Bank& b) { b.paintLock = 0xFFFFu; });
    const PaintPattern before = f.paint (0);
    const int editCount = f.store().editCount.load();

    // The shuffle runs k from 15 down to 1, which makes fifteen draws. It comes before the locks
    // are looked at, so the generator moves on even when no lane may change, unlike a fully locked
    // SLICE pattern, which draws nothing.
    Rng r = seeded();
    for (int k = 0; k < 15; ++k)
        r.next();

    ui.rng.state = kSeed;
    f.dice (1, 1);
    EXPECT_TRUE (f.paint (0) == before);
    EXPECT_EQ (ui.rng.state, r.state) << "the fifteen draws of the shuffle";
    EXPECT_TRUE (f.history().isEmpty());
    EXPECT_EQ (f.store().editCount.load(), editCount);
    EXPECT_FALSE (f.dirty());
}

TEST (PatternBarDice, PaintLaneItemsRollTheSelectedLaneEvenWhenLocked)
{
    BarFixture f;
    auto& ui = f.content().ui;

    // Ids 11 to 13 roll blocks and values together at strengths 0 to 2. Ids 21 and 22 roll just
    // one of the two, both at strength 1.
    struct Case { int id; int strength; bool blocks, values; };
    for (const auto& c : { Case { 11, 0, true, true }, Case { 12, 1, true, true }, Case { 13, 2, true, true },
                           Case { 21, 1, true, false }, Case { 22, 1, false, true } })
    {
        SCOPED_TRACE (c.id);
        f.setPaint (4, [] (PaintPattern& p) { nib::resetPattern (p); fillPaint (p); });
        // Locks exactly the lane that is about to be rolled, to show that the lane items pass over
        // the lock.
        f.setBank ([] (nib::Bank& b) { b.paintLock = 1u << 6; });
        ui.pattern[1] = 4;
        ui.selLane = 6;
        const PaintPattern before = f.paint (4);

        PaintPattern expected = before;
        Rng r = seeded();
        nib::randomiseLane (expected, 6, c.strength, r, c.blocks, c.values);

        ui.rng.state = kSeed;
        f.openDice (1);
        // Lane and pattern both change while the menu is open. The roll must still reach lane 6 of
        // pattern 4, the ones selected when the menu was opened.
        ui.selLane = 2;
        ui.pattern[1] = 9;
        f.menus.choose (c.id);
        EXPECT_TRUE (f.paint (4) == expected);
        // Pattern 9 is compared with pattern 8, which this test doesn't select, so the check
        // relies on the two starting out equal.
        EXPECT_TRUE (f.paint (9) == f.store().bank.paint[8]) << "untouched";
        EXPECT_EQ (ui.rng.state, r.state);
        for (int i = 0; i < 16; ++i)
        {
            if (i != 6)
            {
                EXPECT_TRUE (f.paint (4).lane[(size_t) i] == before.lane[(size_t) i]) << i;
            }
        }

        const auto& lane = f.paint (4).lane[6];
        if (! c.blocks)
        {
            EXPECT_EQ (lane.on, before.lane[6].on) << "only values keeps the blocks";
            // The fixed seed makes this repeatable: the same draws, and so the same changed
            // values, come up on every run.
            EXPECT_NE (lane.value, before.lane[6].value);
        }
        if (! c.values)
        {
            EXPECT_EQ (lane.value, before.lane[6].value) << "only blocks keeps the values";
        }
        EXPECT_EQ (f.history(), juce::StringArray ({ "Dice" }));
    }
}
