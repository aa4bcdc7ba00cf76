/*
 * Checks the stored contents of three factory banks, 19, 20 and 21, against values written out by
 * hand. Each test fetches its bank once, compares the list of changed slice (S) and paint (P)
 * patterns with a literal string, then goes through patterns one at a time. A SliceCheck or
 * PaintCheck is built for one pattern number, with step count and rate where they are given, and
 * cells, lanes and modulations are then compared through it. The scoped blocks share only the bank
 * reference and a few constant tables, so they don't depend on one another's order. Changing a
 * preset means changing the matching numbers here.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryWornCassette, Tables)
{
    const auto& b = bankOf (19);
    // S4 is the one pattern missing from this list, which is why the table below has no row for 4.
    // A pattern that gains or loses changes must be added to or dropped from this string as well
    // as from the checks.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S5 S6 S7 S8 P1 P2 P3 P4 P5 P6 P7 P8");
    // Rows are filled by position, so reordering these fields silently changes the meaning of
    // every row below.
    struct Row
    {
        int pattern, steps, rate;
        double crackle, hiss, wow, age;
    };
    // Row is spelled out on every element because the loop deduces its list type from them; bare
    // inner braces would not compile.
    for (const auto& r : { Row { 1, 16, rate::R8, 0.25, 0.25, 0.45, 0.45 }, Row { 2, 16, rate::R8, 0.45, 0.3, 0.6, 0.6 },
                           Row { 3, 16, rate::R16, 0.35, 0.25, 0.5, 0.5 }, Row { 5, 16, rate::R8, 0.4, 0.3, 0.3, 0.7 },
                           Row { 6, 12, rate::R8T, 0.3, 0.2, 0.4, 0.5 }, Row { 7, 32, rate::R8, 0.15, 0.1, 0.2, 0.2 },
                           Row { 8, 16, rate::R16, 0.7, 0.4, 0.7, 0.8 } })
    {
        SliceCheck c (b, r.pattern, r.steps, r.rate);
        CellExtra extra;
        // Only the row for pattern 7 expects a modulation on the cell. The other rows pass a
        // default-constructed extra.
        if (r.pattern == 7)
            extra.mods = { { "Age", cm::Up, 0.6f } };
        // The cell starts at step 1 and its length is the row's step count, so one cell spans the
        // whole pattern: 12 steps for pattern 6, 32 for pattern 7.
        c.cell (trk::FxA, 1, "Dust", r.steps, { { "Crackle", r.crackle }, { "Hiss", r.hiss }, { "Wow", r.wow }, { "Age", r.age } }, extra);
    }
    {
        PaintCheck c (b, 1, 16, rate::R8);
        // Lane blocks are written as start+length with steps counted from 1, so "1+16" covers
        // steps 1 to 16.
        c.lane (ln::Tape, "1+16", { { "Mode", 4 }, { "Time", 15 }, { "Curve", 0 }, { "Start", 0.36 } });
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.22 }, { "Bias", 0.1 }, { "Tone", -0.15 }, { "Level", 0 }, { "Mix", 0.8 } });
        // These two check the displayed text as well as the number: Mode 4 must read "Wow" and
        // Start 0.36 must read "+0.36x", sign and suffix included.
        EXPECT_EQ (laneText (c.pattern, ln::Tape, "Mode"), "Wow");
        EXPECT_EQ (laneText (c.pattern, ln::Tape, "Start"), "+0.36x");
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Tape, "1+16", { { "Mode", 4 }, { "Time", 13 }, { "Curve", 0 }, { "Start", 0.5 } });
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.32 }, { "Bias", 0.15 }, { "Tone", -0.25 }, { "Level", 0 }, { "Mix", 0.8 } });
        c.lane (ln::Crush, "1+16", { { "Bits", 12 }, { "Rate", 14000 }, { "Jitter", 0.1 }, { "Tone", -0.2 }, { "Spread", 0 }, { "Mix", 0.5 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Tape, "1+16", { { "Mode", 4 }, { "Time", 13 }, { "Curve", 0 }, { "Start", 0.45 } });
        // Two short blocks, steps 7 to 8 and 15 to 16. Rate is a small whole number on this lane,
        // while the Crush lane uses values such as 14000 under the same name, so a parameter name
        // only has meaning together with its lane.
        c.lane (ln::Level, "7+2 15+2", { { "Rate", 4 }, { "Duty", 0.35 }, { "Smooth", 0.2 }, { "Comp", 0 }, { "Width", 1 } });
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.22 }, { "Bias", 0.1 }, { "Tone", -0.15 }, { "Level", 0 }, { "Mix", 0.8 } });
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        c.lane (ln::Tape, "1+14 15+2", { { "Mode", 4 }, { "Time", 15 }, { "Curve", 0 }, { "Start", 0.2 } });
        c.lane (ln::Drive, "15+2", { { "Type", 3 }, { "Amount", 0.25 }, { "Bias", 0.1 }, { "Tone", -0.15 }, { "Level", 0 }, { "Mix", 0.8 } });
        // Builds 32 expected values as a 16-step shape played twice. The remainder is 14 or 15 for
        // s = 15, 16, 31 and 32, which get 0.1; the rest get 0.9. The low entries fall on the same
        // steps as the "15+2" block above, so the two must be moved together.
        std::vector<float> steps;
        for (int s = 1; s <= 32; ++s)
            steps.push_back ((s - 1) % 16 >= 14 ? 0.1f : 0.9f);
        c.mod (ln::Tape, 1, lm::Steps, "Mode", mr::Bar, mf::Absolute, 1.0f, steps);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 2 }, { "Freq", 900 }, { "Reso", 0.2 } });
        c.lane (ln::Tape, "1+16", { { "Mode", 4 }, { "Time", 15 }, { "Curve", 0 }, { "Start", 0.25 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Tape, "1+12", { { "Mode", 4 }, { "Time", 11 }, { "Curve", 0 }, { "Start", 0.4 } });
        c.lane (ln::Drive, "1+12", { { "Type", 3 }, { "Amount", 0.25 }, { "Bias", 0.1 }, { "Tone", -0.15 }, { "Level", 0 }, { "Mix", 0.8 } });
        c.mod (ln::Drive, 1, lm::Tri, "Amount", mr::N4, mf::None, 0.15f);
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Tape, "1+32", { { "Mode", 4 }, { "Time", 15 }, { "Curve", 0 }, { "Start", 0.1 } });
        c.lane (ln::Drive, "1+32", { { "Type", 3 }, { "Amount", 0.15 }, { "Bias", 0.1 }, { "Tone", -0.15 }, { "Level", 0 }, { "Mix", 0.8 } });
        c.mod (ln::Tape, 1, lm::BlockUp, "Start", mr::Bar, mf::None, 0.2f);
        c.mod (ln::Drive, 1, lm::BlockUp, "Amount", mr::Bar, mf::None, 0.25f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Tape, "1+6 7+2 9+6 15+2", { { "Mode", 4 }, { "Time", 10 }, { "Curve", 0 }, { "Start", 0.9 } });
        c.lane (ln::Crush, "1+16", { { "Bits", 6 }, { "Rate", 6000 }, { "Jitter", 0.2 }, { "Tone", -0.2 }, { "Spread", 0.3 }, { "Mix", 0.5 } });
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.3 }, { "Bias", 0.15 }, { "Tone", -0.2 }, { "Level", -1 }, { "Mix", 0.8 } });
        // Same idea as in pattern 4 with a third level: s = 7, 8, 23 and 24 give 0.5, s = 15, 16,
        // 31 and 32 give 0.1, and the others 0.9. The changes line up with the "7+2" and "15+2"
        // blocks of the Tape lane.
        std::vector<float> steps;
        for (int s = 1; s <= 32; ++s)
        {
            const int i = (s - 1) % 16;
            steps.push_back (i == 6 || i == 7 ? 0.5f : i >= 14 ? 0.1f : 0.9f);
        }
        c.mod (ln::Tape, 1, lm::Steps, "Mode", mr::Bar, mf::Absolute, 1.0f, steps);
    }
    // Sums the ties over all eight slice patterns, including S4, which has no row above. Adding or
    // removing a tie in one of them moves the total. The index counts from 0 here, while the
    // pattern numbers in the names count from 1.
    int allTies = 0;
    for (int i = 0; i < 8; ++i)
        allTies += ties (b.slice[(size_t) i]);
    EXPECT_EQ (allTies, 117);
}

TEST (FactoryBitStaircase, Tables)
{
    const auto& b = bankOf (20);
    // P2, P3 and P5 are absent, so the paint checks below cover just 1, 4, 6, 7 and 8.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P4 P6 P7 P8");
    {
        SliceCheck c (b, 1);
        const double bits[] = { 12, 8, 6, 5, 12, 7, 5, 4 };
        // The start step is 2 * k + 1, giving 1, 3, 5 up to 15. With length 2 the eight cells fill
        // steps 1 to 16 without gaps.
        for (int k = 0; k < 8; ++k)
            c.cell (trk::Shape, 2 * k + 1, "Bits", 2, { { "Bits", bits[k] } });
    }
    {
        SliceCheck c (b, 2);
        const double rates[] = { 22000, 9000, 4000, 12000, 22000, 6000, 2500, 1500 };
        for (int k = 0; k < 8; ++k)
            c.cell (trk::Shape, 2 * k + 1, "Rate", 2, { { "Rate", rates[k] } });
        // The first and last cells pin the text format: 22000 shows one decimal and 1500 shows
        // two.
        EXPECT_EQ (cellText (c.pattern, trk::Shape, 1, "Rate"), "22.0 kHz");
        EXPECT_EQ (cellText (c.pattern, trk::Shape, 15, "Rate"), "1.50 kHz");
    }
    {
        SliceCheck c (b, 3);
        // Bit depths and rates alternate in one array: odd steps take Bits, even steps take Rate.
        // Step 1 reads 10, step 2 reads 8000 and step 16 reads 1000, so entries must be added or
        // removed in pairs.
        const double values[] = { 10, 8000, 6, 3000, 8, 12000, 4, 2000, 12, 6000, 5, 1500, 7, 9000, 3, 1000 };
        for (int s = 1; s <= 16; ++s)
        {
            if (s % 2)
                c.cell (trk::Shape, s, "Bits", 1, { { "Bits", values[s - 1] } });
            else
                c.cell (trk::Shape, s, "Rate", 1, { { "Rate", values[s - 1] } });
        }
        // At exactly 1000 the text still uses Hz, not kHz.
        EXPECT_EQ (cellText (c.pattern, trk::Shape, 16, "Rate"), "1000 Hz");
    }
    {
        SliceCheck c (b, 4);
        const double bits[] = { 8, 5, 3, 2 };
        // Four single-step cells on steps 13 to 16, falling from 8 bits to 2.
        for (int i = 0; i < 4; ++i)
            c.cell (trk::Shape, 13 + i, "Bits", 1, { { "Bits", bits[i] } });
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::Shape, 1, "Bits", 8, { { "Bits", 3 }, { "Dither", 0.2 }, { "Mix", 0.5 } });
        c.cell (trk::Filter, 1, "Low", 8, { { "Freq", 1500 }, { "Reso", 0.2 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // The three values repeat every three steps: steps 1, 2 and 3 expect 12, 7 and 4, then
        // step 4 starts again at 12. Twelve steps hold four full cycles.
        const double bits[] = { 12, 7, 4 };
        for (int s = 1; s <= 12; ++s)
            c.cell (trk::Shape, s, "Bits", 1, { { "Bits", bits[(s - 1) % 3] } });
    }
    {
        SliceCheck c (b, 7, 32);
        // One cell spans all 32 steps, so the movement comes from its modulation. The extras are
        // given by position, so 100 and 0 have to be written out to reach the modulation list.
        c.cell (trk::Shape, 1, "Bits", 32, { { "Bits", 16 } }, { 100, 0, { { "Bits", cm::Stairs4, -0.85f } } });
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // Steps 3, 6, 9, 12 and 15 expect a Rate cell and the other eleven a Bits cell, each
            // kind with its own random depth.
            if (s % 3 == 0)
                c.cell (trk::Shape, s, "Rate", 1, { { "Rate", 3000 }, { "Jitter", 0.6 } }, { 100, 0, { { "Rate", cm::Random, 0.3f } } });
            else
                c.cell (trk::Shape, s, "Bits", 1, { { "Bits", 6 }, { "Dither", 0.3 } }, { 100, 0, { { "Bits", cm::Random, 0.25f } } });
        }
    }
    {
        PaintCheck c (b, 1);
        // The block covers steps 9 to 16. The 1 in the modulation check that follows is therefore
        // not a start step, since the lane's only block begins at 9.
        c.lane (ln::Crush, "9+8", { { "Bits", 9 }, { "Rate", 12000 }, { "Jitter", 0 }, { "Tone", -0.1 } });
        c.mod (ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.4f);
    }
    {
        PaintCheck c (b, 4);
        c.lane (ln::Crush, "15+2", { { "Bits", 4 }, { "Rate", 3000 }, { "Jitter", 0.1 }, { "Tone", -0.2 }, { "Spread", 0 }, { "Mix", 0.6 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        // Covers steps 4 to 6 and 10 to 12, the second block ending on the pattern's last step.
        c.lane (ln::Crush, "4+3 10+3", { { "Bits", 10 }, { "Rate", 6000 }, { "Jitter", 0.2 }, { "Tone", 0 }, { "Spread", 0.3 }, { "Mix", 0.5 } });
    }
    {
        PaintCheck c (b, 7, 32);
        // Covers the second half of the 32 steps, 17 to 32.
        c.lane (ln::Crush, "17+16", { { "Bits", 16 }, { "Rate", 20000 }, { "Jitter", 0 }, { "Tone", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        c.mod (ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.5f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Crush, "1+16", { { "Bits", 8 }, { "Rate", 6000 }, { "Jitter", 0.6 }, { "Tone", -0.2 }, { "Spread", 0.5 }, { "Mix", 0.45 } });
        c.mod (ln::Crush, 1, lm::Random, "Rate", mr::N16, mf::None, 0.3f);
    }
}

TEST (FactoryKitchenRadio, Tables)
{
    const auto& b = bankOf (21);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S5 P1 P2 P3 P4 P5 P6 P7 P8");
    struct Row
    {
        int pattern;
        double crackle, hiss, wow, age;
    };
    // These rows carry no step count or rate because all three patterns use 16 steps at the same
    // rate, passed directly below.
    for (const auto& r : { Row { 1, 0.15, 0.4, 0.1, 0.2 }, Row { 2, 0.1, 0.6, 0.1, 0.3 }, Row { 5, 0.3, 0.7, 0.1, 0.5 } })
    {
        SliceCheck c (b, r.pattern, 16, rate::R8);
        c.cell (trk::FxB, 1, "Dust", 16, { { "Crackle", r.crackle }, { "Hiss", r.hiss }, { "Wow", r.wow }, { "Age", r.age } });
    }
    // Drive settings shared by patterns 1, 3, 6 and 7, so an edit here changes what all four
    // expect. Pattern 2 differs in Amount, 0.35 against 0.3, and spells out its own list. The
    // list's elements live as long as this variable, which outlasts the blocks that use it.
    const std::initializer_list<Val> warm = { { "Type", 0 }, { "Amount", 0.3 }, { "Bias", 0 }, { "Tone", 0 }, { "Level", 2 }, { "Mix", 1 } };
    {
        PaintCheck c (b, 1, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 2 }, { "Freq", 1400 }, { "Reso", 0.12 }, { "Drive", 0.35 } });
        c.lane (ln::Crush, "1+16", { { "Bits", 10 }, { "Rate", 11000 }, { "Jitter", 0.05 }, { "Tone", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        c.lane (ln::Drive, "1+16", warm);
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 2 }, { "Freq", 1600 }, { "Reso", 0.2 }, { "Drive", 0.3 } });
        c.lane (ln::Crush, "1+16", { { "Bits", 9 }, { "Rate", 9000 }, { "Jitter", 0.1 }, { "Tone", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        c.lane (ln::Drive, "1+16", { { "Type", 0 }, { "Amount", 0.35 }, { "Bias", 0 }, { "Tone", 0 }, { "Level", 2 }, { "Mix", 1 } });
        c.mod (ln::Filter, 1, lm::Sine, "Freq", mr::Bars2, mf::None, 0.12f);
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Filter, "1+16", { { "Type", 2 }, { "Freq", 1400 }, { "Reso", 0.12 }, { "Drive", 0.35 } });
        c.lane (ln::Crush, "1+16", { { "Bits", 10 }, { "Rate", 11000 }, { "Jitter", 0.05 }, { "Tone", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        c.lane (ln::Drive, "1+16", warm);
        // Uneven blocks: steps 3 to 4, 7, 10 to 11 and 14 to 16. The steps between them must stay
        // uncovered on this lane.
        c.lane (ln::Level, "3+2 7+1 10+2 14+3", { { "Rate", 4 }, { "Duty", 0.4 }, { "Smooth", 0.3 }, { "Comp", 0 }, { "Width", 0.6 } });
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        c.lane (ln::Filter, "13+4", { { "Type", 2 }, { "Freq", 500 }, { "Reso", 0.3 }, { "Drive", 0.3 } });
        c.lane (ln::Ring, "13+4", { { "Freq", 900 }, { "Wave", 0 }, { "LFO Rate", 0.5 }, { "LFO Depth", 0 }, { "Drive", 0 }, { "Mix", 0.25 } });
        // Both depths are positive, so the Filter and Ring modulations differ in direction through
        // their shape and not through a sign.
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
        c.mod (ln::Ring, 1, lm::BlockDown, "Freq", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 2 }, { "Freq", 1000 }, { "Reso", 0.25 }, { "Drive", 0.4 } });
        c.lane (ln::Level, "1+16", { { "Rate", 13 }, { "Duty", 0.55 }, { "Smooth", 0.4 }, { "Comp", 0 }, { "Width", 0.5 }, { "Mix", 0.8 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        // One-step blocks on every third step of the twelve: 3, 6, 9 and 12.
        c.lane (ln::Stutter, "3+1 6+1 9+1 12+1", { { "Size", 5 } });
        c.lane (ln::Filter, "1+12", { { "Type", 2 }, { "Freq", 1400 }, { "Reso", 0.12 }, { "Drive", 0.35 } });
        c.lane (ln::Drive, "1+12", warm);
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Filter, "1+32", { { "Type", 2 }, { "Freq", 600 }, { "Reso", 0.2 }, { "Drive", 0.4 } });
        c.lane (ln::Crush, "1+32", { { "Bits", 6 }, { "Rate", 5000 }, { "Jitter", 0.2 }, { "Tone", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        c.lane (ln::Drive, "1+32", warm);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.3f);
        c.mod (ln::Crush, 1, lm::BlockUp, "Bits", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Filter, "1+16", { { "Type", 2 }, { "Freq", 1400 }, { "Reso", 0.35 }, { "Drive", 0.4 } });
        c.lane (ln::Ring, "5+4 13+4", { { "Freq", 1200 }, { "Wave", 1 }, { "LFO Rate", 3 }, { "LFO Depth", 0.4 }, { "Drive", 0.2 }, { "Mix", 0.35 } });
        c.lane (ln::Space, "1+16", { { "Size", 0.5 }, { "Decay", 1.2 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 0.5 }, { "Mix", 0.35 } });
        c.lane (ln::Crush, "1+16", { { "Bits", 7 }, { "Rate", 8000 }, { "Jitter", 0.4 }, { "Tone", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        c.mod (ln::Filter, 1, lm::Random, "Freq", mr::N8, mf::None, 0.25f);
        c.mod (ln::Ring, 1, lm::RandomGlide, "Freq", mr::N8, mf::None, 0.3f);
        // The expected order is a full permutation of 0 to 15 in which 15 is moved up to sit
        // between 6 and 7, pushing 7 to 14 one place later. This is the one pattern here whose
        // order is checked explicitly.
        c.order ({ 0, 1, 2, 3, 4, 5, 6, 15, 7, 8, 9, 10, 11, 12, 13, 14 });
    }
}
