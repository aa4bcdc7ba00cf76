/*
 * Checks the patterns of factory bank 1 against tables written out by hand, cell by cell for SLICE
 * and lane by lane for PAINT. Each section of the two table tests gives one pattern's expected
 * contents to a checker that lives for that block. SliceCounts looks at the same SLICE patterns
 * again through totals, run strings and displayed values, so a deliberate change to a cell may
 * need edits in both places.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryFirstSteps, SliceTables)
{
    const auto& b = bankOf (1);
    // P5 is absent from this list, which is why PaintTables has no section for pattern 5.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P2 P3 P4 P6 P7 P8");
    {
        SliceCheck c (b, 1);
        c.cell (trk::Loop, 13, "Repeat", 2, { { "Repeats", 4 } });
        c.cell (trk::Filter, 13, "Low", 4, { { "Freq", 900 }, { "Reso", 0.3 }, { "Sweep", 3 } });
        c.cell (trk::Loop, 15, "Repeat", 2, { { "Repeats", 8 }, { "Decay", 0.1 } });
    }
    {
        SliceCheck c (b, 2);
        c.cell (trk::Loop, 8, "Reverse", 1);
        c.cell (trk::Loop, 13, "Stop", 4);
    }
    {
        SliceCheck c (b, 3);
        for (int s : { 4, 8, 12 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        c.cell (trk::Filter, 9, "Band", 8, { { "Freq", 1200 }, { "Reso", 0.35 }, { "Sweep", 1.5 } });
        c.cell (trk::Loop, 14, "Roll", 3, { { "From", 2 }, { "To", 8 } });
    }
    {
        SliceCheck c (b, 4);
        c.cell (trk::Loop, 13, "Repeat", 2, { { "Repeats", 4 } });
        c.cell (trk::Filter, 13, "High", 4, { { "Freq", 80 }, { "Reso", 0.25 }, { "Sweep", 3 } });
        c.cell (trk::Loop, 15, "Roll", 2, { { "From", 4 }, { "To", 16 } });
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::Filter, 1, "Low", 12, { { "Freq", 300 }, { "Reso", 0.35 } });
        c.cell (trk::Filter, 13, "Low", 4, { { "Freq", 300 }, { "Reso", 0.35 }, { "Sweep", 4 } });
    }
    {
        // Twelve eighth-note triplets fill one 4/4 bar, so the last cell sits on step 12 rather
        // than 16.
        SliceCheck c (b, 6, 12, rate::R8T);
        c.cell (trk::Loop, 6, "Repeat", 1, { { "Repeats", 3 } });
        c.cell (trk::Loop, 9, "Reverse", 1);
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } });
    }
    {
        SliceCheck c (b, 7, 32, rate::R16);
        // The Loop cells tile the second half without a gap: four of length 2 cover steps 17 to
        // 24, two more cover 25 to 28, and the Roll takes 29 to 32.
        for (int s : { 17, 19, 21, 23 })
            c.cell (trk::Loop, s, "Repeat", 2, { { "Repeats", 2 } });
        for (int s : { 25, 27 })
            c.cell (trk::Loop, s, "Repeat", 2, { { "Repeats", 4 } });
        c.cell (trk::Loop, 29, "Roll", 4, { { "From", 4 }, { "To", 32 }, { "Curve", 0.3 } });
        // The filter movement comes from a SlopeUp modulation of Freq with depth 0.35, not from a
        // Sweep value as in SLICE 1.
        c.cell (trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.25 } }, { 100, 0, { { "Freq", cm::SlopeUp, 0.35f } } });
    }
    {
        SliceCheck c (b, 8);
        // Step 11 carries both a Back and the Stop below. They are on different tracks, so neither
        // replaces the other.
        for (int s : { 3, 7, 11 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 2 } });
        c.cell (trk::Loop, 4, "Reverse", 2);
        c.cell (trk::Loop, 8, "Repeat", 1, { { "Repeats", 8 }, { "Decay", 0.2 } });
        c.cell (trk::Loop, 11, "Stop", 2, { { "Time", 0.8 } });
        c.cell (trk::Loop, 14, "Roll", 3, { { "From", 2 }, { "To", 24 }, { "Curve", 0 }, { "Decay", 0.2 } });
    }
}

TEST (FactoryFirstSteps, SliceCounts)
{
    const auto& b = bankOf (1);
    // A cell of length n counts as one head and n - 1 ties. SLICE 1 has lengths 2, 4 and 2, which
    // gives 3 heads and 1 + 3 + 1 = 5 ties; the three cells of SLICE 6 have length 1 and so no
    // ties.
    const int cells[] = { 3, 2, 5, 3, 2, 3, 8, 7 };
    const int tieCounts[] = { 5, 3, 9, 5, 14, 0, 24, 4 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (heads (b.slice[(size_t) i]), cells[i]) << "SLICE " << i + 1;
        EXPECT_EQ (ties (b.slice[(size_t) i]), tieCounts[i]) << "SLICE " << i + 1;
    }
    // The arrays count from 0, so slice[6] is SLICE 7. A run reads as first step, type, length.
    EXPECT_EQ (runs (b.slice[6], trk::Filter), "17 High 16");
    EXPECT_EQ (runs (b.slice[4], trk::Filter), "1 Low 12, 13 Low 4");
    EXPECT_EQ (cellText (b.slice[0], trk::Filter, 13, "Sweep"), "+3.0 oct");
    EXPECT_EQ (cellText (b.slice[7], trk::Loop, 14, "To"), "x24");
}

TEST (FactoryFirstSteps, PaintTables)
{
    const auto& b = bankOf (1);
    {
        PaintCheck c (b, 1);
        // In a block string the number before the plus is the start step and the one after it the
        // length.
        c.lane (ln::Echo, "4+1 12+1", { { "Time", 12 }, { "Feedback", 0.45 }, { "Cross", 0.6 }, { "Mix", 0.45 } });
    }
    {
        PaintCheck c (b, 2);
        c.lane (ln::Stutter, "15+2", { { "Size", 4 } });
        c.lane (ln::Space, "5+1 13+1", { { "Size", 0.6 }, { "Decay", 2.2 }, { "Mix", 0.4 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Echo, "6+1 14+1", { { "Time", 9 }, { "Feedback", 0.4 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
        c.lane (ln::Stutter, "16+1", { { "Size", 4 } });
    }
    {
        PaintCheck c (b, 4);
        c.lane (ln::Space, "16+1", { { "Size", 0.6 }, { "Decay", 2 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Echo, "3+1 9+1", { { "Time", 8 }, { "Feedback", 0.45 }, { "Cross", 0.6 }, { "Mix", 0.4 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R16);
        c.lane (ln::Echo, "8+1", { { "Time", 12 }, { "Feedback", 0.45 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
        // The block spans steps 17 to 32, the same half as the High filter of SLICE 7.
        c.lane (ln::Space, "17+16", { { "Size", 0.7 }, { "Decay", 3 }, { "Mix", 0.1 } });
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stutter, "9+1 16+1", { { "Size", 2 }, { "Accel", 0.5 } });
        c.lane (ln::Echo, "5+1 13+1", { { "Time", 9 }, { "Feedback", 0.5 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
    }
    // The tables above use plain numbers; these lines check how such a number is displayed, for
    // example Time 12 as a dotted eighth.
    EXPECT_EQ (laneText (b.paint[0], ln::Echo, "Time"), "1/8.");
    EXPECT_EQ (laneText (b.paint[1], ln::Stutter, "Size"), "1/32");
    EXPECT_EQ (laneText (b.paint[1], ln::Space, "Decay"), "2.20 s");
}
