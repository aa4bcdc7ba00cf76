/*
 * Pins banks 30 to 33 as literal tables, mostly through small lambdas that turn a row of numbers
 * into one cell or lane check. Each test first compares the list of changed patterns, two of them
 * also the cell totals, and then checks one pattern per block. The lambdas capture nothing and
 * take the check object by reference, so one lambda serves several blocks. They also fix the
 * parameters that stay the same within a test. A lambda name is local to its test: space and echo
 * occur in more than one, with different parameters and constants.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryEchoThrows, Tables)
{
    const auto& b = bankOf (30);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P7");
    // First the cells of S1 to S8, then the steps they cover beyond their first. S8 has 16 Echo
    // and 2 Prism cells, making 18. Only S5 has a longer cell, a Mute of span 6, which gives the
    // 5.
    expectCounts (b, { 3, 4, 8, 3, 2, 3, 9, 18 }, { 0, 0, 0, 0, 5, 0, 0, 0 });
    // The parameter type is spelled out because a braced list cannot be deduced for an auto
    // parameter. The list and the default extra are temporaries that last until the call ends,
    // long enough for the cell check made inside it.
    auto echo = [] (SliceCheck& c, int step, std::initializer_list<Val> v, const CellExtra& extra = {})
    { c.cell (trk::FxA, step, "Echo", 1, v, extra); };
    {
        SliceCheck c (b, 1);
        echo (c, 5, { { "Time", 12 }, { "Feedback", 0.55 }, { "Tone", 0.15 }, { "Cross", 0.35 }, { "Mix", 0.5 } });
        echo (c, 13, { { "Time", 12 }, { "Feedback", 0.65 }, { "Tone", 0.15 }, { "Cross", 0.35 }, { "Mix", 0.5 } });
        c.cell (trk::FxB, 13, "Space", 1, { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Mix", 0.4 } });
    }
    {
        SliceCheck c (b, 2);
        for (int s : { 4, 8, 12, 16 })
            echo (c, s, { { "Time", 7 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.5 }, { "Mix", 0.45 } });
    }
    {
        SliceCheck c (b, 3);
        // Two interleaved sets share the track, steps 2, 6, 10, 14 with Time 7 and steps 4, 8, 12,
        // 16 with Time 8. Time is a choice index, and 8 is shown as 1/8T.
        for (int s : { 2, 6, 10, 14 })
            echo (c, s, { { "Time", 7 }, { "Feedback", 0.4 }, { "Tone", 0.15 }, { "Cross", 0.5 }, { "Spread", 0.3 }, { "Mix", 0.4 } });
        for (int s : { 4, 8, 12, 16 })
            echo (c, s, { { "Time", 8 }, { "Feedback", 0.4 }, { "Tone", 0.15 }, { "Cross", 0.5 }, { "Spread", 0.3 }, { "Mix", 0.4 } });
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 4, "Time"), "1/8T");
    }
    {
        SliceCheck c (b, 4);
        echo (c, 15, { { "Time", 9 }, { "Feedback", 0.6 }, { "Tone", 0.15 }, { "Cross", 0.4 }, { "Mix", 0.5 } });
        echo (c, 16, { { "Time", 12 }, { "Feedback", 0.65 }, { "Tone", 0 }, { "Cross", 0.4 }, { "Mix", 0.5 } });
        c.cell (trk::FxB, 16, "Space", 1, { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Mix", 0.35 } });
    }
    {
        SliceCheck c (b, 5);
        echo (c, 8, { { "Time", 12 }, { "Feedback", 0.65 }, { "Tone", 0 }, { "Cross", 0.4 }, { "Spread", 0.2 }, { "Mix", 0.55 } });
        // The Mute starts on the step right after the Echo and covers 9 to 14, leaving 15 and 16
        // open. It sits on the Shape track, so it does not displace the Echo cell on FxA.
        c.cell (trk::Shape, 9, "Mute", 6, { { "Depth", 0.95 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        for (int s : { 6, 12 })
            echo (c, s, { { "Time", 8 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.6 }, { "Spread", 0.3 }, { "Mix", 0.5 } });
        c.cell (trk::FxB, 12, "Space", 1, { { "Size", 0.6 }, { "Decay", 2.5 }, { "Tone", 0 }, { "Mix", 0.35 } });
    }
    {
        SliceCheck c (b, 7, 32);
        // The gaps between these steps shrink towards the end: 8, 4, 4, 2, 2, 2, 1, 1. The list is
        // irregular, so it is written out, and its nine entries match the 9 in the count table.
        for (int s : { 8, 16, 20, 24, 26, 28, 30, 31, 32 })
            echo (c, s, { { "Time", 9 }, { "Feedback", 0.45 }, { "Tone", 0.15 }, { "Cross", 0.4 }, { "Mix", 0.45 } });
    }
    {
        SliceCheck c (b, 8);
        // The extra is written as a full CellExtra because its first field is set to 50 as well;
        // mods () takes just the modulation list.
        for (int s = 1; s <= 16; ++s)
            echo (c, s, { { "Time", 7 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.6 }, { "Spread", 0.4 }, { "Mix", 0.45 } },
                  { 50, 0, { { "Time", cm::Random, 0.2f } } });
        for (int s : { 4, 12 })
            c.cell (trk::FxB, s, "Prism", 1, { { "Time", 7 }, { "Spread", 0.8 }, { "Feedback", 0.5 }, { "Tilt", 0.3 }, { "Scatter", 0.6 }, { "Mix", 0.45 } });
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Echo, "17+16", { { "Time", 12 }, { "Feedback", 0.35 }, { "Tone", 0.1 }, { "Cross", 0.6 }, { "Spread", 0.2 }, { "Mix", 0.1 } });
        c.mod (ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
}

TEST (FactoryFrozenLake, Tables)
{
    const auto& b = bankOf (31);
    EXPECT_EQ (changedPatterns (b), "P1 P2 P3 P4 P5 P6 P7 P8");
    // Six doubles in a row follow the order Speed, Grain, Density, Pitch, Jitter, Mix. The
    // compiler cannot notice two swapped arguments, so compare each call with this list.
    auto stretch = [] (PaintCheck& c, const char* blockList, double speed, double grain, double density, double pitch, double jitter, double mix)
    {
        c.lane (ln::Stretch, blockList, { { "Speed", speed }, { "Grain", grain }, { "Density", density }, { "Pitch", pitch }, { "Jitter", jitter }, { "Mix", mix } });
    };
    auto space = [] (PaintCheck& c, const char* blockList, double size, double decay, double tone, double mix)
    {
        c.lane (ln::Space, blockList, { { "Size", size }, { "Decay", decay }, { "Tone", tone }, { "Pre", 30 }, { "Width", 1 }, { "Mix", mix } });
    };
    {
        PaintCheck c (b, 1, 32, rate::R8);
        stretch (c, "9+8 25+8", 0.03, 140, 4, 0, 0.3, 0.85);
        space (c, "1+32", 1, 9, 0.1, 0.4);
    }
    {
        PaintCheck c (b, 2, 32, rate::R8);
        stretch (c, "1+32", 0.25, 160, 3, 12, 0.35, 0.45);
        space (c, "1+32", 1, 12, 0.2, 0.5);
        // Decay is given in seconds and shown with two decimals, so 12 becomes "12.00 s".
        EXPECT_EQ (laneText (c.pattern, ln::Space, "Decay"), "12.00 s");
    }
    {
        PaintCheck c (b, 3);
        stretch (c, "3+2 7+2 11+2 15+2", 0, 90, 4, 0, 0.3, 0.7);
        space (c, "1+16", 0.9, 6, 0.1, 0.3);
        // Speed 0 is also compared in its raw form, as the stored value that the percent
        // conversion gives for zero.
        EXPECT_EQ (c.pattern.lane[ln::Stretch].value[0], nib::realToValue (nib::Fmt::Percent, 0.0));
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        stretch (c, "15+2", 0, 140, 4, 0, 0.3, 0.8);
        space (c, "13+4", 1, 8, 0.1, 0.2);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.25f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        stretch (c, "1+8", 0, 160, 4, 12, 0.3, 0.45);
        c.lane (ln::Filter, "1+8", { { "Type", 1 }, { "Freq", 500 }, { "Reso", 0.2 } });
        space (c, "1+8", 1, 9, 0.1, 0.3);
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        // Each block is the middle step of a group of three: 2, 5, 8 and 11 out of twelve.
        stretch (c, "2+1 5+1 8+1 11+1", 0.1, 70, 3, 12, 0.4, 0.6);
        space (c, "1+12", 0.9, 7, 0.2, 0.3);
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        stretch (c, "1+8 9+8 17+8 25+8", 0.15, 120, 4, 0, 0.3, 0.5);
        space (c, "1+32", 0.9, 4, 0.1, 0.15);
        // Raw Pitch values at bin centres: 12.5, 24.5, 31.5 and 36.5 over 49. With bin = pitch +
        // 24 they stand for -12, 0, +7 and +12. Each is held for eight entries, four times eight
        // making the 32.
        std::vector<float> steps;
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.255102f, 0.5f, 0.642857f, 0.744898f }[s / 8]);
        c.mod (ln::Stretch, 1, lm::Steps, "Pitch", mr::Bar, mf::Absolute, 1.0f, steps);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
        c.mod (ln::Space, 2, lm::BlockUp, "Decay", mr::Bar, mf::None, 0.2f);
    }
    {
        PaintCheck c (b, 8);
        // Stretch leaves steps 4, 8 and 12 free, and Prism takes exactly those. The last Stretch
        // block is one step longer, so on step 16 the two overlap.
        stretch (c, "1+3 5+3 9+3 13+4", 0.05, 60, 4, 0, 0.9, 0.7);
        c.lane (ln::Prism, "4+1 8+1 12+1 16+1", { { "Time", 7 }, { "Spread", 0.8 }, { "Feedback", 0.5 }, { "Tilt", 0.6 }, { "Scatter", 0.6 }, { "Mix", 0.3 } });
        space (c, "1+16", 1, 8, 0.2, 0.3);
        c.mod (ln::Stretch, 1, lm::Random, "Pitch", mr::N8, mf::None, 0.25f);
    }
}

TEST (FactorySidewaysHall, Tables)
{
    const auto& b = bankOf (32);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P2 P3 P4 P5 P6 P7 P8");
    // S3 has eight Shift cells of span 2 and one Wide cell of span 16: 9 cells and 8 + 15 = 23
    // further steps. In S7 two cells of span 32 give 31 + 31 = 62.
    expectCounts (b, { 2, 2, 9, 2, 1, 1, 2, 9 }, { 30, 30, 23, 6, 13, 11, 62, 23 });
    auto shift = [] (SliceCheck& c, int step, int span, double hz, double feedback, double mix, const CellExtra& extra = {})
    { c.cell (trk::FxA, step, "Shift", span, { { "Shift", hz }, { "Feedback", feedback }, { "Spread", 1 }, { "Mix", mix } }, extra); };
    auto wide = [] (SliceCheck& c, int step, int span, double width, double haas)
    { c.cell (trk::FxB, step, "Wide", span, { { "Width", width }, { "Haas", haas } }); };
    {
        SliceCheck c (b, 1, 16, rate::R8);
        shift (c, 1, 16, 6, 0.55, 0.35);
        wide (c, 1, 16, 1.35, 6);
        EXPECT_EQ (cellText (c.pattern, trk::FxB, 1, "Width"), "135 %");
        // The shown text carries an explicit plus sign for positive shifts, and S2 and S3 use
        // negative ones, so direction matters here.
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 1, "Shift"), "+6 Hz");
    }
    {
        SliceCheck c (b, 2, 16, rate::R8);
        shift (c, 1, 16, -9, 0.5, 0.35);
        wide (c, 1, 16, 1.5, 9);
    }
    {
        SliceCheck c (b, 3);
        // Cells of +12 and -12 alternate every two steps: 1-2 up, 3-4 down, 5-6 up again. Starts
        // four apart with span 2 let the two loops interlock on one track.
        for (int s : { 1, 5, 9, 13 })
            shift (c, s, 2, 12, 0.45, 0.4);
        for (int s : { 3, 7, 11, 15 })
            shift (c, s, 2, -12, 0.45, 0.4);
        wide (c, 1, 16, 1.4, 6);
    }
    {
        SliceCheck c (b, 4);
        shift (c, 13, 4, 20, 0.6, 0.45);
        wide (c, 13, 4, 1.8, 12);
    }
    {
        SliceCheck c (b, 5, 16, rate::R8);
        // Start 3 with span 14 ends on step 16, so only the first two steps are left without Wide.
        // Its further steps are 13.
        wide (c, 3, 14, 0.4, 0);
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        shift (c, 1, 12, 6, 0.55, 0.3);
    }
    {
        SliceCheck c (b, 7, 32, rate::R8);
        shift (c, 1, 32, 4, 0.35, 0.25, mods ({ { "Feedback", cm::Up, 0.3f } }));
        wide (c, 1, 32, 1.4, 6);
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 15; s += 2)
            shift (c, s, 2, 0, 0.5, 0.45, mods ({ { "Shift", cm::Random, 0.3f } }));
        wide (c, 1, 16, 1.8, 12);
    }
    // Unlike the lambda of this name in FactoryFrozenLake, this one takes the pre-delay as an
    // argument, fifth in the list and before mix.
    auto space = [] (PaintCheck& c, const char* blockList, double size, double decay, double tone, double pre, double mix)
    { c.lane (ln::Space, blockList, { { "Size", size }, { "Decay", decay }, { "Tone", tone }, { "Pre", pre }, { "Width", 1 }, { "Mix", mix } }); };
    // Tone -0.2 and Cross 1 are fixed for all Echo lanes of this test; a preset that departs from
    // them needs its own c.lane call.
    auto echo = [] (PaintCheck& c, const char* blockList, double time, double feedback, double spread, double mix)
    { c.lane (ln::Echo, blockList, { { "Time", time }, { "Feedback", feedback }, { "Tone", -0.2 }, { "Cross", 1 }, { "Spread", spread }, { "Mix", mix } }); };
    {
        PaintCheck c (b, 1, 16, rate::R8);
        space (c, "1+16", 0.85, 5, -0.05, 25, 0.38);
        echo (c, "8+1 16+1", 13, 0.5, 0.3, 0.4);
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        space (c, "1+16", 0.9, 6, 0, 30, 0.35);
        echo (c, "4+1 12+1", 14, 0.45, 0.4, 0.35);
        // Time 14 is the dotted quarter, and the trailing dot is part of the text.
        EXPECT_EQ (laneText (c.pattern, ln::Echo, "Time"), "1/4.");
    }
    {
        PaintCheck c (b, 3);
        space (c, "1+16", 0.8, 4, -0.05, 25, 0.3);
        echo (c, "4+1 8+1 12+1 16+1", 9, 0.4, 0.4, 0.3);
    }
    {
        PaintCheck c (b, 4);
        space (c, "13+4", 0.9, 5, -0.05, 25, 0.15);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        space (c, "1+1", 1, 8, -0.1, 40, 0.45);
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        // Echo sits on the last step of each group of three, 3, 6, 9 and 12, under a Space block
        // that spans the whole pattern.
        echo (c, "3+1 6+1 9+1 12+1", 8, 0.45, 0.6, 0.35);
        space (c, "1+12", 0.8, 4, -0.05, 25, 0.25);
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        space (c, "1+32", 0.85, 5, -0.05, 25, 0.15);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Prism, "4+1 8+1 12+1 15+2", { { "Time", 7 }, { "Spread", 0.9 }, { "Feedback", 0.5 }, { "Tilt", 0.4 }, { "Scatter", 0.6 }, { "Mix", 0.4 } });
        space (c, "1+16", 0.9, 6, -0.05, 25, 0.3);
    }
}

TEST (FactoryPrismRain, Tables)
{
    const auto& b = bankOf (33);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S6 S8 P1 P2 P3 P4 P5 P6 P7 P8");
    // The track is a parameter here because S6 puts its Prism cells on FxB while S1, S2 and S8 use
    // FxA.
    auto prism = [] (SliceCheck& c, int track, int step, double time, double spread, double feedback, double tilt, double scatter, double mix)
    {
        c.cell (track, step, "Prism", 1,
                { { "Time", time }, { "Spread", spread }, { "Feedback", feedback }, { "Tilt", tilt }, { "Scatter", scatter }, { "Mix", mix } });
    };
    {
        SliceCheck c (b, 1, 16, rate::R8);
        prism (c, trk::FxA, 8, 7, -0.8, 0.7, -0.4, 0.6, 0.5);
    }
    {
        SliceCheck c (b, 2, 16, rate::R8);
        for (int s : { 4, 12 })
            prism (c, trk::FxA, s, 4, 0.8, 0.6, 0.5, 0.7, 0.45);
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        for (int s : { 6, 12 })
            prism (c, trk::FxB, s, 5, -0.8, 0.6, 0.6, 0.6, 0.5);
    }
    {
        SliceCheck c (b, 8);
        for (int s : { 4, 8, 12, 16 })
            prism (c, trk::FxA, s, 4, 0.9, 0.6, -0.5, 0.8, 0.4);
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 4, "Tilt"), "-50 %");
    }
    // The doubles keep the order of the prism lambda above, time, spread, feedback, tilt, scatter,
    // mix, but a block list replaces track and step.
    auto lanePrism = [] (PaintCheck& c, const char* blockList, double time, double spread, double feedback, double tilt, double scatter, double mix)
    {
        c.lane (ln::Prism, blockList, { { "Time", time }, { "Spread", spread }, { "Feedback", feedback }, { "Tilt", tilt }, { "Scatter", scatter }, { "Mix", mix } });
    };
    // Everything except the block list is fixed, so changing a number here changes the expectation
    // for P1, P2, P3, P6 and P7 at once.
    auto room = [] (PaintCheck& c, const char* blockList)
    { c.lane (ln::Space, blockList, { { "Size", 0.7 }, { "Decay", 3.5 }, { "Tone", 0.15 }, { "Pre", 10 }, { "Width", 1 }, { "Mix", 0.2 } }); };
    {
        PaintCheck c (b, 1, 16, rate::R8);
        lanePrism (c, "4+1 8+1 12+1 15+2", 10, 0.9, 0.65, 0.5, 0.4, 0.55);
        room (c, "1+16");
        c.mod (ln::Prism, 1, lm::Random, "Spread", mr::N4, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        lanePrism (c, "2+1 6+1 10+1 14+2", 7, -0.9, 0.6, 0.3, 0.5, 0.5);
        room (c, "1+16");
        c.mod (ln::Prism, 1, lm::Random, "Tilt", mr::N4, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 3);
        lanePrism (c, "2+1 4+1 6+1 8+1 10+1 12+1 14+1 16+1", 4, 0.8, 0.55, 0.5, 0.4, 0.45);
        room (c, "1+16");
        // Two random modulations on one lane, told apart by the numbers 1 and 2 and by their
        // target parameters.
        c.mod (ln::Prism, 1, lm::Random, "Scatter", mr::N16, mf::None, 0.4f);
        c.mod (ln::Prism, 2, lm::Random, "Spread", mr::N16, mf::None, 0.5f);
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        lanePrism (c, "13+4", 7, 0.9, 0.35, 0.5, 0.5, 0.5);
        c.mod (ln::Prism, 1, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        lanePrism (c, "1+1", 10, 0.9, 0.65, 0.6, 0.5, 0.5);
        // P5 does not use room because all its values but Width differ. Its block lasts two steps
        // and so outlasts the one-step Prism block by one.
        c.lane (ln::Space, "1+2", { { "Size", 0.8 }, { "Decay", 5 }, { "Tone", 0.2 }, { "Pre", 20 }, { "Width", 1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        lanePrism (c, "2+1 4+1 6+1 8+1 10+1 12+1", 8, 0.8, 0.6, 0.4, 0.5, 0.55);
        room (c, "1+12");
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        // Feedback 0.25 and Scatter 0.1 are the static values; the two BlockUp modulations below,
        // 0.4 and 0.7 deep, act on these same two parameters, so the four numbers belong together.
        lanePrism (c, "1+32", 7, 0.8, 0.25, 0.5, 0.1, 0.2);
        room (c, "1+32");
        c.mod (ln::Prism, 1, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.4f);
        c.mod (ln::Prism, 2, lm::BlockUp, "Scatter", mr::Bar, mf::None, 0.7f);
    }
    {
        PaintCheck c (b, 8);
        // The blocks have uneven lengths and leave one free step between each two: 4, 7, 9 and 13.
        // The last one, "14+3", ends on step 16.
        lanePrism (c, "1+3 5+2 8+1 10+3 14+3", 7, 0.9, 0.6, 0.6, 0.8, 0.45);
        c.mod (ln::Prism, 1, lm::Random, "Time", mr::N16, mf::None, 0.15f);
        c.mod (ln::Prism, 2, lm::Random, "Tilt", mr::N16, mf::None, 0.6f);
    }
}
