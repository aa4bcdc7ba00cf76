/*
 * Checks the factory banks in rows 2 to 8, most of whose content sits in slice patterns, against
 * their tables, and pins the first draws of the random generator. Each bank passes through three
 * layers: the list of changed patterns, head and tie counts, and a checker for each changed
 * pattern. The counts come from a separate source than the cells, so an error copied into one
 * layer tends to show up in another. Checkers live in their own braces because their destructors
 * test whatever the block did not name. Loops and small lambdas stand for table rows that repeat.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryFillService, Tables)
{
    const auto& b = bankOf (2);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P8");
    // Both lists run from S1 to S8. A cell of span n counts as one head and n - 1 ties, so S6 with
    // spans 3, 6 and 6 gives 3 heads and 2 + 5 + 5 = 12 ties.
    expectCounts (b, { 1, 2, 5, 10, 3, 3, 16, 10 }, { 1, 6, 0, 0, 6, 12, 15, 1 });
    {
        SliceCheck c (b, 1);
        c.cell (trk::Loop, 15, "Repeat", 2, { { "Repeats", 4 }, { "Decay", 0.05 } });
    }
    {
        SliceCheck c (b, 2);
        c.cell (trk::Loop, 13, "Roll", 4, { { "From", 2 }, { "To", 16 }, { "Curve", 0.2 } });
        c.cell (trk::Filter, 13, "High", 4, { { "Freq", 60 }, { "Reso", 0.25 }, { "Sweep", 3.5 } });
    }
    {
        SliceCheck c (b, 3);
        // With no values given, the cell must hold the catalogue default for all its parameters,
        // not merely be of type Reverse.
        c.cell (trk::Loop, 12, "Reverse", 1);
        c.cell (trk::Loop, 13, "Repeat", 1, { { "Repeats", 3 } });
        c.cell (trk::Loop, 14, "Repeat", 1, { { "Repeats", 2 } });
        c.cell (trk::Loop, 15, "Repeat", 1, { { "Repeats", 6 }, { "Decay", 0.1 }, { "Pitch", 12 }, { "Pan", 0.6 } });
        c.cell (trk::Loop, 16, "Repeat", 1, { { "Repeats", 8 }, { "Decay", 0.1 }, { "Pitch", -12 }, { "Pan", 0.6 } });
    }
    {
        SliceCheck c (b, 4);
        // Step numbers count from 1, but the Slice value counts from 0. Slice 0 therefore shows as
        // "1" and slice 4 as "5", which the two text checks at the end of this block confirm.
        for (int s : { 9, 10, 13 })
            c.cell (trk::Order, s, "Slice", 1, { { "Slice", 0 } });
        for (int s : { 11, 12, 14, 15, 16 })
            c.cell (trk::Order, s, "Slice", 1, { { "Slice", 4 } });
        c.cell (trk::Loop, 16, "Repeat", 1, { { "Repeats", 4 } });
        c.cell (trk::FxA, 16, "Space", 1, { { "Size", 0.5 }, { "Decay", 1.6 }, { "Mix", 0.45 } });
        EXPECT_EQ (cellText (c.pattern, trk::Order, 9, "Slice"), "1");
        EXPECT_EQ (cellText (c.pattern, trk::Order, 11, "Slice"), "5");
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::Shape, 9, "Mute", 6, { { "Depth", 0.9 } });
        c.cell (trk::Loop, 15, "Repeat", 2, { { "Repeats", 2 } });
        c.cell (trk::FxB, 16, "Space", 1, { { "Size", 0.5 }, { "Decay", 1.6 }, { "Mix", 0.4 } });
    }
    {
        SliceCheck c (b, 6, 24, rate::R16T);
        // The repeat ends on step 15 and the roll starts on 19, so steps 16 to 18 are left empty
        // and the destructor checks that they are.
        c.cell (trk::Loop, 13, "Repeat", 3, { { "Repeats", 3 } });
        c.cell (trk::Loop, 19, "Roll", 6, { { "From", 3 }, { "To", 12 }, { "Curve", 0.2 } });
        c.cell (trk::Filter, 19, "Band", 6, { { "Freq", 1500 }, { "Reso", 0.3 }, { "Sweep", 1.5 } });
    }
    {
        SliceCheck c (b, 7, 32);
        c.cell (trk::Filter, 17, "High", 16, { { "Freq", 30 }, { "Reso", 0.2 }, { "Sweep", 3 } });
        c.cell (trk::Loop, 25, "Repeat", 1, { { "Repeats", 2 }, { "Decay", 0.05 } });
        // The two arrays run in parallel, one entry for each of the steps 26 to 32. Step 26 gets
        // tune 2 with 2 repeats, and step 32 gets tune 12 with 12 repeats.
        const int tunes[] = { 2, 3, 5, 7, 8, 10, 12 };
        const int repeats[] = { 2, 3, 4, 4, 6, 8, 12 };
        for (int i = 0; i < 7; ++i)
        {
            // All seven cells point at slice 24, shown as "25", so they take their sound from the
            // step just before the run. The casts are needed because a braced list does not accept
            // an int variable where a floating-point value is wanted, while a literal such as 24
            // is allowed.
            c.cell (trk::Order, 26 + i, "Slice", 1, { { "Slice", 24 }, { "Tune", (double) tunes[i] } });
            c.cell (trk::Loop, 26 + i, "Repeat", 1, { { "Repeats", (double) repeats[i] }, { "Decay", 0.05 } });
        }
        EXPECT_EQ (cellText (c.pattern, trk::Order, 32, "Slice"), "25");
        EXPECT_EQ (cellText (c.pattern, trk::Order, 32, "Tune"), "+12 st");
    }
    {
        SliceCheck c (b, 8);
        // The random cells cover steps 9 to 14 without a break, and the stop takes over on 15 and
        // 16. The loop cells on 9, 11 and 12 share those steps because they sit on a different
        // track.
        for (int s = 9; s <= 14; ++s)
            c.cell (trk::Order, s, "Random", 1, { { "Range", 8 } });
        c.cell (trk::Loop, 9, "Repeat", 1, { { "Repeats", 6 } });
        c.cell (trk::Loop, 11, "Reverse", 1);
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 12 }, { "Decay", 0.1 }, { "Pitch", 12 } });
        c.cell (trk::Loop, 15, "Stop", 2, { { "Time", 0.7 } });
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stutter, "13+2", { { "Size", 4 }, { "Accel", 0.6 } });
        c.lane (ln::Space, "16+1", { { "Size", 0.5 }, { "Decay", 1.5 }, { "Mix", 0.4 } });
    }
}

TEST (FactorySwappedBreak, Tables)
{
    const auto& b = bankOf (3);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8");
    // Ties appear in two patterns only. The 7 of S7 come from the filter cell of span 8, and the 1
    // of S8 from the PingPong of span 2.
    expectCounts (b, { 8, 10, 13, 8, 13, 7, 12, 20 }, { 0, 0, 0, 0, 0, 0, 7, 1 });
    // Groups the table by source slice instead of by step, so one call names all the steps that
    // play the same slice. Steps count from 1 and slices from 0: step 16 with slice 14 shows "15"
    // and so plays the position just before its own.
    auto slices = [] (SliceCheck& c, std::initializer_list<int> steps, int slice)
    {
        for (int s : steps)
            c.cell (trk::Order, s, "Slice", 1, { { "Slice", (double) slice } });
    };
    {
        SliceCheck c (b, 1);
        slices (c, { 8, 14 }, 0);
        slices (c, { 6 }, 2);
        slices (c, { 3, 11, 15 }, 4);
        slices (c, { 10 }, 8);
        slices (c, { 16 }, 14);
        EXPECT_EQ (cellText (c.pattern, trk::Order, 16, "Slice"), "15");
    }
    {
        SliceCheck c (b, 2);
        slices (c, { 2, 7, 15 }, 0);
        slices (c, { 4, 12, 13, 16 }, 4);
        slices (c, { 10 }, 10);
        c.cell (trk::Loop, 8, "Repeat", 1, { { "Repeats", 2 } });
        c.cell (trk::Loop, 16, "Repeat", 1, { { "Repeats", 3 }, { "Decay", 0.1 } });
    }
    {
        SliceCheck c (b, 3);
        slices (c, { 3, 6, 7, 16 }, 0);
        slices (c, { 15 }, 2);
        slices (c, { 1, 8, 13, 14 }, 4);
        slices (c, { 11 }, 8);
        slices (c, { 9 }, 12);
        c.cell (trk::Loop, 4, "Reverse", 1);
        c.cell (trk::Loop, 12, "Reverse", 1);
    }
    {
        SliceCheck c (b, 4);
        // Every second step is random, which leaves the odd steps at their own place. The counts
        // above expect 8 heads for this pattern.
        for (int s = 2; s <= 16; s += 2)
            c.cell (trk::Order, s, "Random", 1, { { "Range", 8 } });
    }
    {
        SliceCheck c (b, 5);
        // The mutes skip steps 1, 5 and 9, so the first beat of each group of four stays open up
        // to step 12. The last four steps are reordered instead of muted.
        for (int s : { 2, 3, 4, 6, 7, 8, 10, 11, 12 })
            c.cell (trk::Shape, s, "Mute", 1, { { "Depth", 0.85 } });
        slices (c, { 14 }, 0);
        slices (c, { 13, 15 }, 4);
        slices (c, { 16 }, 12);
    }
    {
        // The only pattern in these tests with swing. The rate has to be written out here because
        // swing comes after it in the argument list.
        SliceCheck c (b, 6, 12, rate::R16, 0.25f);
        slices (c, { 3, 6, 10 }, 0);
        slices (c, { 7 }, 2);
        slices (c, { 8, 11 }, 4);
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 2 } });
    }
    {
        SliceCheck c (b, 7, 32);
        slices (c, { 28, 32 }, 0);
        slices (c, { 20, 27, 30 }, 4);
        slices (c, { 24, 31 }, 12);
        // The repeats double from 2 to 16 over the last four steps. Steps 30, 31 and 32 also have
        // a cell on the Order track, so the same step is named twice with different tracks.
        c.cell (trk::Loop, 29, "Repeat", 1, { { "Repeats", 2 } });
        c.cell (trk::Loop, 30, "Repeat", 1, { { "Repeats", 4 } });
        c.cell (trk::Loop, 31, "Repeat", 1, { { "Repeats", 8 } });
        c.cell (trk::Loop, 32, "Repeat", 1, { { "Repeats", 16 } });
        c.cell (trk::Filter, 25, "High", 8, { { "Freq", 40 }, { "Reso", 0.2 }, { "Sweep", 3 } });
    }
    {
        SliceCheck c (b, 8);
        // All 16 steps share one extra state: a 60 percent chance, no condition and a random
        // modulator on Tune. The loop cells below do not pass any, so they must have a full chance
        // and no modulators.
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::Order, s, "Random", 1, { { "Range", 16 } }, { 60, 0, { { "Tune", cm::Random, 0.12f } } });
        c.cell (trk::Loop, 4, "Reverse", 1, { { "Part", 2 } });
        c.cell (trk::Loop, 12, "Reverse", 1, { { "Part", 2 } });
        c.cell (trk::Loop, 8, "Repeat", 1, { { "Repeats", 6 } });
        c.cell (trk::Loop, 15, "PingPong", 2, { { "Part", 4 } });
        // Part is stored as the divisor 4 but displayed as the fraction "1/4", so the text check
        // guards the format and not the number.
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 15, "Part"), "1/4");
    }
}

TEST (FactoryHalfTimeWaiter, Tables)
{
    const auto& b = bankOf (4);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P3 P5 P7 P8");
    // S7 shows how the totals build up: six cells of span 4, two of span 2 and a roll of span 4
    // make 9 heads and 18 + 2 + 3 = 23 ties.
    expectCounts (b, { 4, 4, 8, 2, 2, 4, 9, 5 }, { 12, 12, 7, 6, 14, 8, 23, 11 });
    {
        SliceCheck c (b, 1, 16, rate::R8);
        for (int s : { 1, 5, 9 })
            c.cell (trk::Loop, s, "Speed", 4, { { "Speed", 0.5 } });
        c.cell (trk::Loop, 13, "Stretch", 4, { { "Factor", 2 }, { "Grain", 70 } });
    }
    {
        SliceCheck c (b, 2, 16, rate::R8);
        for (int s : { 1, 5, 9, 13 })
            c.cell (trk::Loop, s, "Stretch", 4, { { "Factor", 2 }, { "Grain", 55 }, { "Pitch", 0 }, { "Jitter", 0 }, { "Density", 3 } });
        // Looks at the stored value directly, by zero-based step and parameter index. The
        // comparison is exact and without tolerance, so a zero percent must be stored as precisely
        // what realToValue returns for it.
        EXPECT_EQ (c.pattern.cell[trk::Loop][0].value[3], nib::realToValue (nib::Fmt::Percent, 0.0));
    }
    {
        SliceCheck c (b, 3, 16, rate::R8);
        // The second half repeats the first at a distance of eight steps except at its end: steps
        // 7 and 8 hold one repeat of span 2, while step 15 is empty and 16 is reversed.
        for (int s : { 1, 9 })
            c.cell (trk::Loop, s, "Speed", 3, { { "Speed", 0.5 } });
        for (int s : { 4, 12 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        for (int s : { 5, 13 })
            c.cell (trk::Loop, s, "Stretch", 2, { { "Factor", 2 }, { "Grain", 60 } });
        c.cell (trk::Loop, 7, "Repeat", 2, { { "Repeats", 4 }, { "Decay", 0.1 } });
        c.cell (trk::Loop, 16, "Reverse", 1);
    }
    {
        SliceCheck c (b, 4, 16, rate::R8);
        c.cell (trk::Loop, 13, "Speed", 4, { { "Speed", 0.5 }, { "Glide", 0.5 } });
        c.cell (trk::Filter, 13, "Low", 4, { { "Freq", 4000 }, { "Reso", 0.3 }, { "Sweep", -2 } });
    }
    {
        SliceCheck c (b, 5, 16, rate::R8);
        c.cell (trk::Loop, 1, "Stretch", 8, { { "Factor", 4 }, { "Grain", 90 }, { "Pitch", 0 }, { "Jitter", 0.1 } });
        c.cell (trk::Filter, 1, "Low", 8, { { "Freq", 700 }, { "Reso", 0.25 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // The quotient must be written with floating-point literals, since 2 / 3 in integers would
        // give 0. It has no exact decimal form, and the text check below expects it rounded to
        // "0.67x".
        for (int s : { 1, 4, 7, 10 })
            c.cell (trk::Loop, s, "Speed", 3, { { "Speed", 2.0 / 3.0 } });
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 1, "Speed"), "0.67x");
    }
    {
        SliceCheck c (b, 7, 32, rate::R8);
        // Speed rises in three stages of eight steps, 0.5, then two thirds, then 0.75. Each stage
        // is two cells of span 4 and not one of span 8, which is visible in the head count.
        for (int s : { 1, 5 })
            c.cell (trk::Loop, s, "Speed", 4, { { "Speed", 0.5 } });
        for (int s : { 9, 13 })
            c.cell (trk::Loop, s, "Speed", 4, { { "Speed", 2.0 / 3.0 } });
        for (int s : { 17, 21 })
            c.cell (trk::Loop, s, "Speed", 4, { { "Speed", 0.75 } });
        for (int s : { 25, 27 })
            c.cell (trk::Loop, s, "Repeat", 2, { { "Repeats", 2 } });
        c.cell (trk::Loop, 29, "Roll", 4, { { "From", 2 }, { "To", 16 } });
    }
    {
        SliceCheck c (b, 8, 16, rate::R8);
        // The five cells follow one another without a gap: 1 to 4, 5 to 8, 9 and 10, 11 and 12,
        // and 13 to 16.
        c.cell (trk::Loop, 1, "Speed", 4, { { "Speed", 0.25 } });
        c.cell (trk::Loop, 5, "Stretch", 4, { { "Factor", 8 }, { "Grain", 120 }, { "Pitch", -12 }, { "Jitter", 0.3 } });
        c.cell (trk::Loop, 9, "Speed", 2, { { "Speed", 1.0 / 3.0 } });
        c.cell (trk::Loop, 11, "Reverse", 2);
        c.cell (trk::Loop, 13, "Stop", 4, { { "Time", 1 }, { "Curve", -0.4 } });
    }
    {
        PaintCheck c (b, 1);
        c.lane (ln::Drive, "1+16", { { "Type", 0 }, { "Amount", 0.18 }, { "Level", 1 }, { "Mix", 0.6 } });
    }
    {
        PaintCheck c (b, 3, 16, rate::R8);
        c.lane (ln::Drive, "1+16", { { "Type", 0 }, { "Amount", 0.22 }, { "Level", 1 }, { "Mix", 0.6 } });
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Drive, "1+8", { { "Type", 0 }, { "Amount", 0.18 }, { "Level", 1 }, { "Mix", 0.5 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Drive, "1+32", { { "Type", 0 }, { "Amount", 0.1 }, { "Level", 1 }, { "Mix", 0.7 } });
        // The lane's stored Amount is only 0.1, lower than in the other patterns of this bank, and
        // the modulator supplies the rest with a depth of 0.3.
        c.mod (ln::Drive, 1, lm::BlockUp, "Amount", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8, 16, rate::R8);
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.35 }, { "Level", 0 }, { "Mix", 0.7 } });
        EXPECT_EQ (laneText (c.pattern, ln::Drive, "Type"), "Tube");
    }
}

TEST (FactoryGateKeeper, Tables)
{
    const auto& b = bankOf (5);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P7 P8");
    // Only the Shape track is counted here. S8 shows why that matters: its Echo of span 16 on
    // another track would add one head and 15 ties, yet the expected numbers are 16 and 0.
    const int shapeHeads[] = { 16, 4, 8, 13, 16, 24, 29, 16 };
    const int shapeTies[] = { 0, 12, 0, 3, 0, 0, 3, 0 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (heads (b.slice[(size_t) i], trk::Shape), shapeHeads[i]);
        EXPECT_EQ (ties (b.slice[(size_t) i], trk::Shape), shapeTies[i]);
    }
    {
        SliceCheck c (b, 1);
        for (int s = 1; s <= 16; ++s)
        {
            // Eight steps have a length of their own and the rest fall back to 0.3. Step 3 finds
            // its entry and gets 0.6, while step 2 matches none and keeps 0.3.
            double length = 0.3;
            // The first entry has to spell out std::pair. The element type of the list is deduced
            // from it, and the plain braces after it are then converted to the same type.
            for (auto [step, l] : { std::pair { 1, 0.9 }, { 5, 0.9 }, { 9, 0.9 }, { 13, 0.9 }, { 3, 0.6 }, { 11, 0.6 }, { 8, 0.7 }, { 14, 0.5 } })
                if (s == step)
                    length = l;
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", length }, { "Attack", 0 }, { "Release", 0.08 } });
        }
    }
    {
        SliceCheck c (b, 2);
        for (int s : { 1, 5, 9, 13 })
            c.cell (trk::Shape, s, "Pump", 4, { { "Depth", 0.85 }, { "Time", 0.7 }, { "Curve", 0.1 } });
    }
    {
        SliceCheck c (b, 3);
        for (int s : { 3, 4, 7, 11, 12, 15 })
            c.cell (trk::Shape, s, "Mute", 1);
        for (int s : { 6, 14 })
            c.cell (trk::Shape, s, "Pulse", 1, { { "Count", 3 }, { "Duty", 0.5 }, { "Accent", 0.6 } });
    }
    {
        SliceCheck c (b, 4);
        // Odd steps get the long gate of 0.9 and even steps the short one of 0.45. The loop stops
        // at 12 because the pulse fills the last four steps.
        for (int s = 1; s <= 12; ++s)
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", s % 2 ? 0.9 : 0.45 }, { "Attack", 0 }, { "Release", 0.08 } });
        c.cell (trk::Shape, 13, "Pulse", 4, { { "Count", 4 }, { "Duty", 0.45 }, { "Smooth", 0.05 } }, { 100, 0, { { "Count", cm::Up, 0.6f } } });
    }
    {
        SliceCheck c (b, 5);
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", s == 1 || s == 9 ? 0.7 : 0.12 }, { "Attack", 0 }, { "Release", 0.05 }, { "Depth", 0.85 } });
    }
    {
        SliceCheck c (b, 6, 24, rate::R16T);
        // The remainder by 3 gives each triplet a long, a short and a middle gate. Step 22 leaves
        // 1 and has length 0.9, and step 24 leaves 0 and has 0.5, which the two checks below read
        // back from the pattern.
        for (int s = 1; s <= 24; ++s)
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", s % 3 == 1 ? 0.9 : s % 3 == 2 ? 0.2 : 0.5 }, { "Attack", 0 }, { "Release", 0.06 } });
        EXPECT_TRUE (near (cellReal (c.pattern, trk::Shape, 22, "Length"), 0.9));
        EXPECT_TRUE (near (cellReal (c.pattern, trk::Shape, 24, "Length"), 0.5));
    }
    {
        SliceCheck c (b, 7, 32);
        // The expected texts are written out by hand rather than computed, so a mistake in the
        // formula below cannot confirm itself.
        const char* shown[] = { "12 %", "15 %", "18 %", "21 %", "25 %", "28 %", "31 %", "34 %", "37 %", "40 %",
                                "43 %", "47 %", "50 %", "53 %", "56 %", "59 %", "62 %", "66 %", "69 %", "72 %",
                                "75 %", "78 %", "81 %", "84 %", "88 %", "91 %", "94 %", "97 %" };
        for (int s = 1; s <= 28; ++s)
        {
            // The length rises evenly over 28 steps, from 0.12 on step 1 to 0.85 + 0.12 = 0.97 on
            // step 28. Step 14 gives 13 * 0.85 / 27 + 0.12 = 0.52926, shown as "53 %". Multiplying
            // by 0.85 before dividing keeps the whole expression in floating point.
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", (s - 1) * 0.85 / 27 + 0.12 }, { "Attack", 0 }, { "Release", 0.06 } });
            EXPECT_EQ (cellText (c.pattern, trk::Shape, s, "Length"), shown[s - 1]) << "step " << s;
        }
        // Uses a relative comparison because the stored value has passed through a normalised
        // float and no longer equals the double exactly.
        EXPECT_TRUE (near (cellReal (c.pattern, trk::Shape, 14, "Length"), 0.5292592592592592));
        c.cell (trk::Shape, 29, "Pulse", 4, { { "Count", 8 }, { "Duty", 0.5 }, { "Smooth", 0.05 } });
    }
    {
        // The rate and the zero swing are passed only to reach the last argument. Compared with
        // the default order, this one exchanges entries 1 and 3.
        SliceCheck c (b, 8, 16, rate::R16, 0.0f, { 0, 3, 2, 1, 4 });
        for (int s = 1; s <= 16; ++s)
        {
            // Steps 1, 5, 9 and 13 get the pump. The other twelve get a pulse with a 70 percent
            // chance and a random modulator on Count.
            if (s % 4 == 1)
                c.cell (trk::Shape, s, "Pump", 1, { { "Depth", 0.9 }, { "Time", 0.5 } });
            else
                c.cell (trk::Shape, s, "Pulse", 1, { { "Count", 3 }, { "Duty", 0.35 }, { "Smooth", 0.05 } }, { 70, 0, { { "Count", cm::Random, 0.3f } } });
        }
        c.cell (trk::FxA, 1, "Echo", 16, { { "Time", 9 }, { "Feedback", 0.5 }, { "Cross", 0.5 }, { "Mix", 0.35 } });
    }
    // Shared by patterns 1 and 7, which use the same values on the last four steps of 16 and of
    // 32. The list does not own its elements: they live as long as this variable, so it must stay
    // declared in the test and not be returned from a helper.
    const std::initializer_list<Val> tremolo = { { "Rate", 4 }, { "Duty", 0.5 }, { "Smooth", 0.15 }, { "Comp", 0 }, { "Width", 1 } };
    {
        PaintCheck c (b, 1);
        c.lane (ln::Level, "13+4", tremolo);
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Level, "29+4", tremolo);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Level, "9+8", { { "Rate", 2 }, { "Duty", 0.5 }, { "Smooth", 0.1 }, { "Comp", 0 }, { "Width", 1.5 } });
        // Uses mr::N8, while the other modulators in these tests run at mr::Bar. The rate is part
        // of the comparison, so the two cannot be exchanged.
        c.mod (ln::Level, 1, lm::Random, "Duty", mr::N8, mf::None, 0.4f);
        EXPECT_EQ (laneText (c.pattern, ln::Level, "Width"), "150 %");
    }
}

TEST (FactorySnareLadder, Tables)
{
    const auto& b = bankOf (6);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P2 P3 P7 P8");
    // This bank is checked by its totals instead of by eight pairs of numbers. A cell moved from
    // one pattern to another keeps both sums, so the checkers below are what ties each cell to its
    // place.
    int allHeads = 0, allTies = 0;
    for (int i = 0; i < 8; ++i)
    {
        allHeads += heads (b.slice[(size_t) i]);
        allTies += ties (b.slice[(size_t) i]);
    }
    EXPECT_EQ (allHeads, 42);
    EXPECT_EQ (allTies, 104);
    {
        SliceCheck c (b, 1, 32);
        // Each rung lasts four steps and doubles the repeats, from 2 to 16. The filter spans all
        // 16 steps of the climb and is one head with 15 ties.
        c.cell (trk::Loop, 17, "Repeat", 4, { { "Repeats", 2 } });
        c.cell (trk::Loop, 21, "Repeat", 4, { { "Repeats", 4 } });
        c.cell (trk::Loop, 25, "Repeat", 4, { { "Repeats", 8 } });
        c.cell (trk::Loop, 29, "Repeat", 4, { { "Repeats", 16 }, { "Decay", 0 }, { "Pitch", 12 } });
        c.cell (trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.2 }, { "Sweep", 4 } });
    }
    {
        SliceCheck c (b, 2, 32);
        // The same ladder in shorter rungs of two steps, with 3, 6, 12 and 24 repeats. The pitch
        // goes down while the count goes up, to -12 on the last rung.
        c.cell (trk::Loop, 25, "Repeat", 2, { { "Repeats", 3 } });
        c.cell (trk::Loop, 27, "Repeat", 2, { { "Repeats", 6 }, { "Decay", 0 }, { "Pitch", -2 } });
        c.cell (trk::Loop, 29, "Repeat", 2, { { "Repeats", 12 }, { "Decay", 0 }, { "Pitch", -5 } });
        c.cell (trk::Loop, 31, "Repeat", 2, { { "Repeats", 24 }, { "Decay", 0.1 }, { "Pitch", -12 } });
        c.cell (trk::Filter, 25, "Low", 8, { { "Freq", 9000 }, { "Reso", 0.3 }, { "Sweep", -3 } });
    }
    {
        SliceCheck c (b, 3);
        for (int s : { 5, 13 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } });
        c.cell (trk::Loop, 8, "Repeat", 1, { { "Repeats", 2 } });
        c.cell (trk::Loop, 11, "Repeat", 1, { { "Repeats", 3 } });
        c.cell (trk::Loop, 15, "Roll", 2, { { "From", 4 }, { "To", 16 } });
    }
    {
        SliceCheck c (b, 4);
        c.cell (trk::Loop, 13, "Roll", 4, { { "From", 2 }, { "To", 32 }, { "Curve", 0.3 } });
        c.cell (trk::Filter, 13, "High", 4, { { "Freq", 100 }, { "Reso", 0.3 }, { "Sweep", 4 } });
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::Filter, 1, "High", 14, { { "Freq", 700 }, { "Reso", 0.2 } });
        c.cell (trk::Loop, 15, "Repeat", 2, { { "Repeats", 8 } });
    }
    {
        SliceCheck c (b, 6, 24, rate::R16T);
        // Rungs of three steps fit the triplet rate, so four of them fill steps 13 to 24 exactly.
        c.cell (trk::Loop, 13, "Repeat", 3, { { "Repeats", 3 } });
        c.cell (trk::Loop, 16, "Repeat", 3, { { "Repeats", 6 } });
        c.cell (trk::Loop, 19, "Repeat", 3, { { "Repeats", 12 } });
        c.cell (trk::Loop, 22, "Repeat", 3, { { "Repeats", 24 }, { "Decay", 0 }, { "Pitch", 7 } });
        c.cell (trk::Filter, 13, "High", 12, { { "Freq", 60 }, { "Reso", 0.25 }, { "Sweep", 3 } });
    }
    {
        SliceCheck c (b, 7, 16, rate::R8);
        // The roll starts on step 5 and, with a span of 12, ends on the last step. The filter
        // already starts on step 1, so the first four steps are filtered but not rolled.
        c.cell (trk::Loop, 5, "Roll", 12, { { "From", 3 }, { "To", 32 }, { "Curve", 0.4 } });
        c.cell (trk::Filter, 1, "High", 16, { { "Freq", 30 }, { "Reso", 0.2 } }, { 100, 0, { { "Freq", cm::SlopeUp, 0.4f } } });
    }
    {
        SliceCheck c (b, 8);
        // The 0 in eighth place is a filler that keeps index s - 1 in line with the step. Step 8
        // takes the Reverse branch, so the entry is not read.
        const int repeats[] = { 2, 3, 4, 2, 6, 3, 8, 0, 2, 6, 3, 12, 4, 8, 16, 24 };
        for (int s = 1; s <= 16; ++s)
        {
            if (s == 8)
                c.cell (trk::Loop, 8, "Reverse", 1);
            else
                c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", (double) repeats[s - 1] }, { "Decay", 0.1 } },
                        { 100, 0, { { "Pitch", cm::Random, 0.15f } } });
        }
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 16, "Repeats"), "x24");
    }
    {
        PaintCheck c (b, 1, 32);
        // Pre and Width are not named here, so the checker expects them at the default.
        c.lane (ln::Space, "25+8", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", 0.2 }, { "Mix", 0.2 } });
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 2, 32);
        c.lane (ln::Echo, "32+1", { { "Time", 12 }, { "Feedback", 0.5 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Space, "13+1", { { "Size", 0.6 }, { "Decay", 1.8 }, { "Tone", 0.1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 7, 16, rate::R8);
        c.lane (ln::Space, "9+8", { { "Size", 0.8 }, { "Decay", 3.5 }, { "Tone", 0.2 }, { "Mix", 0.1 } });
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stutter, "15+2", { { "Size", 2 }, { "Accel", 0.4 }, { "Pitch", 12 }, { "Decay", 0.2 } });
    }
}

TEST (FactoryTripletTrip, Tables)
{
    const auto& b = bankOf (7);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P3 P4 P5 P7 P8");
    {
        SliceCheck c (b, 1, 12, rate::R8T);
        for (int s : { 3, 6, 9 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 }, { "Decay", 0.1 } });
    }
    {
        SliceCheck c (b, 2, 24, rate::R16T);
        // A cell on every third step that goes back three steps, eight in all. The steps between
        // them must be empty.
        for (int s : { 1, 4, 7, 10, 13, 16, 19, 22 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 3 } });
    }
    {
        SliceCheck c (b, 3, 24, rate::R16T);
        for (int s : { 8, 20 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 2 } });
        for (int s : { 3, 6, 9, 15, 18, 21 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
        for (int s : { 12, 24 })
            c.cell (trk::Loop, s, "Reverse", 1);
        // The Reverse cells above are given without values, so these two texts show what a fresh
        // cell contains. If a catalogue default changes, they fail with a readable value.
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 12, "Part"), "Full");
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 12, "Smooth"), "10 %");
    }
    {
        SliceCheck c (b, 4, 12, rate::R8T);
        c.cell (trk::Loop, 10, "Roll", 3, { { "From", 3 }, { "To", 12 }, { "Curve", 0.2 } });
    }
    {
        SliceCheck c (b, 5, 12, rate::R8T);
        // The list leaves out steps 1, 4, 7 and 10, so the first step of each triplet stays open
        // and the other two are muted.
        for (int s : { 2, 3, 5, 6, 8, 9, 11, 12 })
            c.cell (trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } });
    }
    {
        // The length of 18 steps is six triplets. The last step has a reverse in place of a
        // repeat.
        SliceCheck c (b, 6, 18, rate::R16T);
        for (int s : { 4, 7, 10, 13, 16 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 2 } });
        for (int s : { 6, 15 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 }, { "Decay", 0 }, { "Pitch", 12 } });
        c.cell (trk::Loop, 18, "Reverse", 1);
    }
    {
        SliceCheck c (b, 7, 24, rate::R8T);
        // Over four rungs of three steps the repeats go 2, 3, 6, 12 and the pitch rises by 3 each
        // time. Pitch 0 on the first rung is written out to make the row complete.
        c.cell (trk::Loop, 13, "Repeat", 3, { { "Repeats", 2 }, { "Decay", 0 }, { "Pitch", 0 } });
        c.cell (trk::Loop, 16, "Repeat", 3, { { "Repeats", 3 }, { "Decay", 0 }, { "Pitch", 3 } });
        c.cell (trk::Loop, 19, "Repeat", 3, { { "Repeats", 6 }, { "Decay", 0 }, { "Pitch", 6 } });
        c.cell (trk::Loop, 22, "Repeat", 3, { { "Repeats", 12 }, { "Decay", 0 }, { "Pitch", 9 } });
        c.cell (trk::Filter, 13, "High", 12, { { "Freq", 40 }, { "Reso", 0.25 } }, { 100, 0, { { "Freq", cm::Up, 0.4f } } });
    }
    {
        SliceCheck c (b, 8, 24, rate::R16T);
        for (int s = 1; s <= 24; ++s)
            c.cell (trk::Order, s, "Random", 1, { { "Range", 6 } }, { 55, 0, {} });
        for (int s : { 6, 12, 18, 24 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } }, { 100, 0, { { "Pitch", cm::Random, 0.2f } } });
    }
    int allHeads = 0, allTies = 0;
    for (int i = 0; i < 8; ++i)
    {
        allHeads += heads (b.slice[(size_t) i]);
        allTies += ties (b.slice[(size_t) i]);
    }
    // Most heads come from S8, with 24 random cells and 4 repeats. The 21 ties come from two
    // patterns: 2 from the roll in S4, and 8 + 11 = 19 from the rungs and the filter in S7.
    EXPECT_EQ (allHeads, 72);
    EXPECT_EQ (allTies, 21);
    {
        PaintCheck c (b, 1, 12, rate::R8T);
        c.lane (ln::Echo, "6+1 12+1", { { "Time", 8 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.8 }, { "Mix", 0.4 } });
    }
    {
        PaintCheck c (b, 3, 24, rate::R16T);
        c.lane (ln::Echo, "9+1 21+1", { { "Time", 5 }, { "Feedback", 0.45 }, { "Tone", 0.1 }, { "Cross", 0.7 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 4, 12, rate::R8T);
        c.lane (ln::Echo, "12+1", { { "Time", 8 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.8 }, { "Mix", 0.4 } });
    }
    {
        PaintCheck c (b, 5, 12, rate::R8T);
        c.lane (ln::Echo, "1+1 7+1", { { "Time", 8 }, { "Feedback", 0.45 }, { "Tone", -0.1 }, { "Cross", 0.8 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 7, 24, rate::R8T);
        c.lane (ln::Echo, "1+24", { { "Time", 8 }, { "Feedback", 0.3 }, { "Tone", 0.2 }, { "Cross", 0.8 }, { "Mix", 0.15 } });
        c.mod (ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.25f);
    }
    {
        PaintCheck c (b, 8, 24, rate::R16T);
        // The two blocks are not the same length: the first ends on step 11, while the second runs
        // through to the end on step 24.
        c.lane (ln::Stutter, "10+2 22+3", { { "Size", 5 }, { "Accel", 0.5 } });
    }
}

TEST (FactoryDiceGroove, Tables)
{
    const auto& b = bankOf (8);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P2 P8");
    expectCounts (b, { 8, 5, 10, 4, 9, 5, 16, 16 }, { 1, 5, 0, 1, 0, 1, 15, 0 });
    // The helpers keep chance and condition apart. ch sets a percentage and leaves the condition
    // at 0, and cd sets a condition and leaves the chance at 100, so no cell below is expected to
    // combine the two.
    auto ch = [] (int percent) { return CellExtra { percent, 0, {} }; };
    auto cd = [] (int condition) { return CellExtra { 100, condition, {} }; };
    {
        SliceCheck c (b, 1);
        c.cell (trk::Loop, 4, "Repeat", 1, { { "Repeats", 2 } }, ch (40));
        c.cell (trk::Order, 6, "Random", 1, { { "Range", 8 } }, ch (35));
        c.cell (trk::Loop, 8, "Reverse", 1, {}, ch (30));
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } }, ch (50));
        c.cell (trk::Order, 14, "Back", 1, { { "Steps", 2 } }, ch (45));
        c.cell (trk::Loop, 15, "Roll", 2, { { "From", 2 }, { "To", 16 } }, cd (9));
        c.cell (trk::Shape, 16, "Mute", 1, {}, cd (7));
        c.cell (trk::FxA, 16, "Echo", 1, { { "Time", 9 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.5 }, { "Mix", 0.45 } }, cd (2));
    }
    {
        SliceCheck c (b, 2);
        c.cell (trk::Loop, 7, "Repeat", 2, { { "Repeats", 4 } }, cd (1));
        c.cell (trk::Order, 11, "Back", 1, { { "Steps", 4 } }, ch (60));
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } }, ch (40));
        c.cell (trk::Filter, 13, "High", 4, { { "Freq", 300 }, { "Reso", 0.3 }, { "Sweep", 2 } }, cd (2));
        c.cell (trk::Loop, 15, "Reverse", 2, {}, cd (2));
    }
    {
        SliceCheck c (b, 3);
        // Each pair of steps is eight apart, so most of the first half returns in the second. The
        // mute on 7 and the echo on 12 have no partner.
        for (int s : { 2, 10 })
            c.cell (trk::Order, s, "Random", 1, { { "Range", 6 } }, ch (50));
        for (int s : { 4, 12 })
            c.cell (trk::Loop, s, "Reverse", 1, {}, ch (50));
        for (int s : { 6, 14 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 4 }, { "Decay", 0.2 } }, ch (50));
        c.cell (trk::Shape, 7, "Mute", 1, {}, ch (35));
        for (int s : { 8, 16 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } }, ch (50));
        c.cell (trk::FxA, 12, "Echo", 1, { { "Time", 7 }, { "Feedback", 0.4 }, { "Tone", 0.1 }, { "Cross", 0.5 }, { "Mix", 0.35 } }, ch (50));
    }
    {
        SliceCheck c (b, 4);
        c.cell (trk::Loop, 13, "Roll", 2, { { "From", 2 }, { "To", 16 } }, cd (9));
        c.cell (trk::Loop, 15, "Repeat", 1, { { "Repeats", 4 } }, ch (60));
        c.cell (trk::Loop, 16, "Reverse", 1);
        c.cell (trk::FxB, 16, "Space", 1, { { "Size", 0.5 }, { "Decay", 1.5 }, { "Mix", 0.35 } }, cd (7));
    }
    {
        SliceCheck c (b, 5);
        // The mutes alternate between a 40 percent chance on odd steps and 70 percent on even
        // ones, from 5 through 12.
        for (int s : { 5, 7, 9, 11 })
            c.cell (trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } }, ch (40));
        for (int s : { 6, 8, 10, 12 })
            c.cell (trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } }, ch (70));
        c.cell (trk::FxA, 12, "Echo", 1, { { "Time", 12 }, { "Feedback", 0.5 }, { "Tone", 0.1 }, { "Cross", 0.5 }, { "Mix", 0.35 } }, cd (1));
    }
    {
        SliceCheck c (b, 6, 12);
        c.cell (trk::Loop, 4, "Repeat", 1, { { "Repeats", 2 } }, cd (3));
        c.cell (trk::Order, 6, "Back", 1, { { "Steps", 3 } }, ch (60));
        c.cell (trk::Loop, 8, "Reverse", 1, {}, cd (4));
        c.cell (trk::Order, 10, "Back", 1, { { "Steps", 5 } }, ch (60));
        c.cell (trk::Loop, 11, "Repeat", 2, { { "Repeats", 3 }, { "Decay", 0.1 } }, cd (5));
    }
    {
        SliceCheck c (b, 7, 32);
        // The chances are listed as stored, in whole percent, so no rounding rule has to be
        // repeated in the test.
        const int chances[] = { 21, 26, 32, 38, 43, 49, 55, 60, 66, 71, 77, 83, 88, 94, 100 };
        for (int i = 0; i < 15; ++i)
        {
            // Maps the 15 entries to the even steps 4 to 32. Entry 0 is step 4 with 21 percent,
            // entry 10 is step 24 with 77 percent and still 2 repeats, and entry 11 is step 26,
            // the first with 4 repeats.
            const int s = 4 + 2 * i;
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", s <= 24 ? 2.0 : 4.0 } }, ch (chances[i]));
        }
        c.cell (trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.2 } }, { 100, 0, { { "Freq", cm::Up, 0.35f } } });
    }
    {
        SliceCheck c (b, 8);
        for (int s : { 1, 3, 8, 11, 12 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 6 }, { "Decay", 0.1 } }, ch (50));
        for (int s : { 2, 4, 5, 10, 15 })
            c.cell (trk::Order, s, "Random", 1, { { "Range", 12 } }, ch (60));
        for (int s : { 6, 7 })
            c.cell (trk::Shape, s, "Mute", 1, {}, ch (30));
        for (int s : { 9, 13 })
            c.cell (trk::Loop, s, "Reverse", 1, {}, ch (50));
        for (int s : { 14, 16 })
            c.cell (trk::Loop, s, "Buzz", 1, { { "Note", 50 }, { "Glide", 12 }, { "Smooth", 0.3 }, { "Decay", 0.2 } }, ch (25));
        // The text fixes the octave numbering. 50 is 4 * 12 + 2, the D of its octave, and reading
        // it as D2 means that 60 would be C3.
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 14, "Note"), "D2");
    }
    {
        PaintCheck c (b, 2);
        c.lane (ln::Echo, "8+1", { { "Time", 9 }, { "Feedback", 0.5 }, { "Cross", 0.5 }, { "Mix", 0.35 } });
        // The chance stays at 100 and only the last argument, the condition, is set. It is
        // addressed by step 8, where the block begins.
        c.chance (ln::Echo, 8, 100, 1);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stutter, "7+2 15+2", { { "Size", 4 }, { "Accel", 0.5 } });
        c.lane (ln::Crush, "9+4", { { "Bits", 6 }, { "Rate", 8000 } });
        c.chance (ln::Stutter, 7, 50);
        c.chance (ln::Stutter, 15, 70);
        c.chance (ln::Crush, 9, 40);
    }
}

// Needs no bank. It pins the generator itself, because a change in its sequence would alter what a
// given seed produces while the preset tables above still matched.
TEST (FactoryDiceGroove, SeededDrawsAsPrinted)
{
    nib::Rng rng (77);
    EXPECT_EQ (rng.next(), 20818281u);
    EXPECT_EQ (rng.next(), 906673985u);
    EXPECT_EQ (rng.next(), 1572297136u);
    // A second generator with the same seed is needed since the first has already advanced by
    // three draws. The sequence starts over, which can be checked by hand: 20818281 % 5 is 1,
    // 906673985 % 5 is 0 and 1572297136 % 5 is 1, the first three entries of the list.
    nib::Rng again (77);
    const unsigned ks[] = { 1, 0, 1, 0, 0, 3, 3, 1, 2, 0, 1, 1, 2, 4, 0, 4 };
    for (unsigned k : ks)
        EXPECT_EQ (again.next() % 5, k);
}
