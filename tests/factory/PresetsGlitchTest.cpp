/*
 * Pins the contents of factory preset banks 22 to 29 against tables spelled out in the tests, so a
 * changed step, value or modulation fails. Each Tables test fetches one bank, compares the string
 * naming its patterns, then opens a SliceCheck or PaintCheck per pattern in its own block and
 * states the expected cells or lanes. Slice patterns are described by track, step and span; paint
 * patterns by lane and strings such as "7+2", two steps starting at step 7. Steps count from 1.
 * One more test pins raw random generator output. Small lambdas in the tests hold the values that
 * repeat between cells.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryBuzzCuts, Tables)
{
    const auto& b = bankOf (22);
    // The string has to agree with the blocks below: an S entry goes with a SliceCheck of that
    // number and a P entry with a PaintCheck. Here only paint patterns 3 and 8 appear, so only
    // those two get a PaintCheck.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P3 P8");
    // The first list is the number of cells in slice patterns 1 to 8, the second the steps that
    // spans add beyond their first. Pattern 5 has two Mute and two Buzz cells, giving 4, and spans
    // of 3, 1, 4 and 1, giving 2 + 0 + 3 + 0 = 5. Adding or lengthening a cell below means
    // updating both lists here.
    expectCounts (b, { 4, 6, 8, 1, 4, 4, 8, 12 }, { 1, 0, 0, 3, 5, 0, 18, 0 });
    // Four doubles follow step and span, so two swapped arguments still compile. The call with 15,
    // 2, 60, -24, 0.3, 0.2 expects Note 60, Glide -24, Smooth 0.3 and Decay 0.2 on a cell covering
    // steps 15 and 16.
    auto buzz = [] (SliceCheck& c, int step, int span, double note, double glide, double smooth, double decay, const CellExtra& extra = {})
    { c.cell (trk::Loop, step, "Buzz", span, { { "Note", note }, { "Glide", glide }, { "Smooth", smooth }, { "Decay", decay } }, extra); };
    {
        SliceCheck c (b, 1);
        buzz (c, 4, 1, 48, 0, 0.3, 0.1);
        buzz (c, 7, 1, 55, 12, 0.3, 0.1);
        buzz (c, 12, 1, 43, 0, 0.3, 0.2);
        buzz (c, 15, 2, 60, -24, 0.3, 0.2);
        // Compares the displayed text as well as the stored number, so the sign and the unit are
        // pinned too.
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 15, "Glide"), "-24 st");
    }
    {
        SliceCheck c (b, 2);
        for (int s : { 3, 6, 8, 11, 14, 16 })
            buzz (c, s, 1, 52, 0, 0.35, 0.15, mods ({ { "Note", cm::Random, 0.25f } }));
    }
    {
        SliceCheck c (b, 3);
        const double notes[] = { 48, 48, 55, 51, 48, 58, 55, 43 };
        // Index i lands on step 2 * i + 2, so the eight notes fill the even steps: i = 0 gives
        // step 2 and i = 7 gives step 16.
        for (int i = 0; i < 8; ++i)
            buzz (c, 2 * i + 2, 1, notes[i], 0, 0.3, 0.15);
        // Step 8 is i = 3, note 51, and step 12 is i = 5, note 58. Reading 51 as D#2 puts note 48
        // at C2 and note 60 at C3; a formatter using another octave numbering would fail here
        // while the numeric checks still passed.
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 8, "Note"), "D#2");
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 12, "Note"), "A#2");
    }
    {
        SliceCheck c (b, 4);
        buzz (c, 13, 4, 60, -24, 0.3, 0.1);
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::Shape, 5, "Mute", 3, { { "Depth", 0.9 } });
        buzz (c, 8, 1, 55, 0, 0.3, 0.3);
        c.cell (trk::Shape, 9, "Mute", 4, { { "Depth", 0.9 } });
        buzz (c, 16, 1, 43, 0, 0.3, 0.3);
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        const double notes[] = { 43, 48, 51, 55 };
        // The cells fall on steps 3, 6, 9 and 12, so the last one sits on the final step of this
        // 12-step pattern.
        for (int i = 0; i < 4; ++i)
            buzz (c, 3 * i + 3, 1, notes[i], 0, 0.35, 0.15);
    }
    {
        SliceCheck c (b, 7, 32);
        // Only the first entry names std::pair. A bare braced pair gives the compiler no type to
        // deduce, so the loop needs one typed entry, and the others convert to it. Keep a typed
        // entry first when reordering the rows.
        for (auto [s, note] : { std::pair { 8, 44 }, { 16, 52 }, { 20, 56 }, { 24, 60 }, { 26, 62 }, { 28, 64 } })
            buzz (c, s, 1, note, 0, 0.3, 0.15);
        buzz (c, 29, 4, 60, 24, 0.3, 0);
        // This one cell runs from step 17 to step 32 and adds 15 to the second count; with the 3
        // from the four-step Buzz above it makes the 18 expected for pattern 7.
        c.cell (trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.2 } }, mods ({ { "Freq", cm::Up, 0.35f } }));
    }
    {
        SliceCheck c (b, 8);
        // This list and the next share no step. They differ only in Glide, 0 here and 12 there,
        // and together give the 12 cells counted for pattern 8.
        for (int s : { 2, 4, 7, 8, 10, 11, 14, 16 })
            buzz (c, s, 1, 50, 0, 0.25, 0.2, mods ({ { "Note", cm::Random, 0.12f } }));
        for (int s : { 3, 6, 12, 15 })
            buzz (c, s, 1, 50, 12, 0.25, 0.2, mods ({ { "Note", cm::Random, 0.12f } }));
    }
    // Shared by both paint checks below. The array behind a named initializer_list lives as long
    // as the list itself, so using it later in the same function is valid.
    const std::initializer_list<Val> hard = { { "Type", 1 }, { "Amount", 0.3 }, { "Bias", 0 }, { "Tone", 0 }, { "Level", -2 }, { "Mix", 0.5 } };
    {
        PaintCheck c (b, 3);
        c.lane (ln::Drive, "6+1 12+1", hard);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Drive, "1+16", hard);
    }
}

TEST (FactoryGrainWeather, Tables)
{
    const auto& b = bankOf (23);
    // S5 is absent and has no block below, which matches the zeros in fifth place of both count
    // lists.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S6 S7 S8 P1 P2 P5 P6 P7 P8");
    expectCounts (b, { 4, 2, 8, 1, 0, 4, 1, 11 }, { 4, 3, 0, 3, 0, 0, 7, 0 });
    // The value list is left to the caller, because the cells name different sets of values: some
    // leave out Density.
    auto freeze = [] (SliceCheck& c, int step, int span, std::initializer_list<Val> v, const CellExtra& extra = {})
    { c.cell (trk::Loop, step, "Freeze", span, v, extra); };
    {
        SliceCheck c (b, 1);
        freeze (c, 3, 2, { { "Grain", 60 }, { "Pitch", 0 }, { "Jitter", 0.3 }, { "Fade", 0.2 }, { "Density", 3 } });
        freeze (c, 7, 2, { { "Grain", 35 }, { "Pitch", 12 }, { "Jitter", 0.5 }, { "Fade", 0.3 }, { "Density", 4 } });
        c.cell (trk::Loop, 11, "Stretch", 2, { { "Factor", 6 }, { "Grain", 50 }, { "Pitch", 0 }, { "Jitter", 0.2 } });
        freeze (c, 15, 2, { { "Grain", 90 }, { "Pitch", -12 }, { "Jitter", 0.4 }, { "Fade", 0.3 } });
        // Density is not in the list given for step 15, so its displayed value is pinned
        // separately. The Stretch cell at step 11 leaves it out as well and must read 2 grains,
        // not 3: the two effects differ in this value.
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 15, "Density"), "3 grains");
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 11, "Density"), "2 grains");
    }
    {
        SliceCheck c (b, 2);
        freeze (c, 5, 2, { { "Grain", 50 }, { "Pitch", 7 }, { "Jitter", 0.3 }, { "Fade", 0.2 }, { "Density", 3 } });
        freeze (c, 13, 3, { { "Grain", 70 }, { "Pitch", 12 }, { "Jitter", 0.4 }, { "Fade", 0.3 }, { "Density", 4 } });
    }
    {
        SliceCheck c (b, 3);
        // The loops of this block use steps 1 and 5, then 3, 7, 11 and 15, then 9 and 13. That is
        // each odd step once, eight cells in all.
        for (int s : { 1, 5 })
            freeze (c, s, 1, { { "Grain", 40 }, { "Pitch", 0 }, { "Jitter", 0.5 }, { "Fade", 0.2 }, { "Density", 3 } });
        for (int s : { 3, 7, 11, 15 })
            c.cell (trk::Loop, s, "Stretch", 1, { { "Factor", 3 }, { "Grain", 45 }, { "Pitch", 0 }, { "Jitter", 0.4 } });
        for (int s : { 9, 13 })
            freeze (c, s, 1, { { "Grain", 40 }, { "Pitch", -12 }, { "Jitter", 0.5 }, { "Fade", 0.2 }, { "Density", 3 } });
    }
    {
        SliceCheck c (b, 4);
        freeze (c, 13, 4, { { "Grain", 60 }, { "Pitch", 0 }, { "Jitter", 0.3 }, { "Fade", 0.3 }, { "Density", 4 } }, mods ({ { "Pitch", cm::Up, 0.25f } }));
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        for (int s : { 2, 5 })
            freeze (c, s, 1, { { "Grain", 35 }, { "Pitch", 0 }, { "Jitter", 0.4 }, { "Fade", 0.2 }, { "Density", 3 } });
        for (int s : { 8, 11 })
            freeze (c, s, 1, { { "Grain", 35 }, { "Pitch", 7 }, { "Jitter", 0.4 }, { "Fade", 0.2 }, { "Density", 3 } });
    }
    {
        SliceCheck c (b, 7, 32, rate::R8);
        // Steps 25 to 32, the last quarter of the pattern, form one cell, so it counts as 1 cell
        // and 7 further steps.
        freeze (c, 25, 8, { { "Grain", 80 }, { "Pitch", 0 }, { "Jitter", 0.4 }, { "Fade", 0.2 }, { "Density", 4 } }, mods ({ { "Pitch", cm::Stairs3, 0.25f } }));
    }
    {
        SliceCheck c (b, 8);
        // Multiples of three stay empty: 3, 6, 9, 12 and 15 are skipped, leaving the 11 cells
        // counted for pattern 8.
        for (int s = 1; s <= 16; ++s)
            if (s % 3 != 0)
                freeze (c, s, 1, { { "Grain", 30 }, { "Pitch", 0 }, { "Jitter", 0.8 }, { "Fade", 0.1 }, { "Density", 4 } }, mods ({ { "Pitch", cm::Random, 0.25f } }));
    }
    // Builds the six lane values with Pitch fixed at 0. Pitch goes in at index 3, between density
    // and jitter, although it is not a parameter. Returning a vector matters: an initializer_list
    // returned from here would refer to an array that is gone once the lambda ends.
    auto stretch = [] (double speed, double grain, double density, double jitter, double mix)
    { return std::vector<Val> { { "Speed", speed }, { "Grain", grain }, { "Density", density }, { "Pitch", 0 }, { "Jitter", jitter }, { "Mix", mix } }; };
    // Spells the vector out again as a braced list for c.lane. The indexes are not checked, so v
    // must hold at least six entries, as a vector made by stretch does.
    auto check = [] (PaintCheck& c, const char* blockList, const std::vector<Val>& v)
    { c.lane (ln::Stretch, blockList, { v[0], v[1], v[2], v[3], v[4], v[5] }); };
    {
        PaintCheck c (b, 1);
        check (c, "5+4 13+4", stretch (0.2, 60, 3, 0.35, 0.8));
        std::vector<float> steps;
        // Repeats an eight-value shape four times to fill 32 entries; entry 9 equals entry 1, and
        // entries 7, 15, 23 and 31 hold the peak of 1.0. The array written in place after a cast
        // is a compound literal, which C++ compilers accept only as an extension.
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 1.0f, 0.5f }[s % 8]);
        c.mod (ln::Stretch, 1, lm::Steps, "Pitch", mr::Bar, mf::None, 0.25f, steps);
    }
    {
        PaintCheck c (b, 2);
        check (c, "9+4", stretch (0.5, 80, 3, 0.3, 0.7));
    }
    {
        PaintCheck c (b, 5);
        check (c, "1+8", stretch (0, 110, 4, 0.3, 0.75));
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        check (c, "10+3", stretch (0.3, 60, 3, 0.4, 0.7));
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        check (c, "1+32", stretch (0.6, 60, 3, 0.1, 0.5));
        // Two modulations sit on the same lane, so the number after the lane tells them apart: 1
        // moves Jitter and 2 moves Mix.
        c.mod (ln::Stretch, 1, lm::BlockUp, "Jitter", mr::Bar, mf::None, 0.5f);
        c.mod (ln::Stretch, 2, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        check (c, "3+3 9+2 13+4", stretch (0.2, 50, 4, 0.7, 0.6));
        c.mod (ln::Stretch, 1, lm::Random, "Pitch", mr::N8, mf::None, 0.25f);
    }
}

TEST (FactoryScratchPad, Tables)
{
    const auto& b = bankOf (24);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P2 P6 P7 P8");
    // Pattern 7 shows how the lists are derived: four cells of four steps give 4 in the first list
    // and 4 * 3 = 12 in the second.
    expectCounts (b, { 3, 4, 8, 1, 1, 4, 4, 16 }, { 4, 2, 0, 3, 3, 1, 12, 0 });
    auto scratch = [] (SliceCheck& c, int step, int span, std::initializer_list<Val> v, const CellExtra& extra = {})
    { c.cell (trk::Loop, step, "Scratch", span, v, extra); };
    {
        SliceCheck c (b, 1);
        scratch (c, 5, 2, { { "Depth", 0.45 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0 } });
        scratch (c, 9, 1, { { "Depth", 0.6 }, { "Moves", 2 }, { "Curve", 0.3 }, { "Cut", 0.6 } });
        scratch (c, 13, 4, { { "Depth", 0.5 }, { "Moves", 4 }, { "Curve", -0.2 }, { "Cut", 0.3 }, { "Drift", 0.2 } });
    }
    {
        SliceCheck c (b, 2);
        scratch (c, 4, 1, { { "Depth", 0.5 }, { "Moves", 1 } });
        scratch (c, 8, 2, { { "Depth", 0.55 }, { "Moves", 2 }, { "Curve", 0.2 }, { "Cut", 0.3 } });
        scratch (c, 12, 1, { { "Depth", 0.5 }, { "Moves", 1 }, { "Curve", -0.2 } });
        scratch (c, 15, 2, { { "Depth", 0.6 }, { "Moves", 3 }, { "Curve", 0 }, { "Cut", 0.5 } });
    }
    {
        SliceCheck c (b, 3);
        // The three loops cover the even steps once each. Steps 8 and 16 differ from 4 and 12 only
        // in the sign of Curve, so the sign is what keeps the two groups apart.
        for (int s : { 2, 6, 10, 14 })
            scratch (c, s, 1, { { "Depth", 0.45 }, { "Moves", 2 }, { "Curve", 0.3 }, { "Cut", 0.6 } });
        for (int s : { 4, 12 })
            scratch (c, s, 1, { { "Depth", 0.45 }, { "Moves", 1 }, { "Curve", 0.3 }, { "Cut", 0.6 } });
        for (int s : { 8, 16 })
            scratch (c, s, 1, { { "Depth", 0.45 }, { "Moves", 1 }, { "Curve", -0.3 }, { "Cut", 0.6 } });
    }
    {
        SliceCheck c (b, 4);
        scratch (c, 13, 4, { { "Depth", 0.6 }, { "Moves", 8 }, { "Curve", 0 }, { "Cut", 0.7 }, { "Drift", 0.1 } });
    }
    {
        SliceCheck c (b, 5);
        scratch (c, 1, 4, { { "Depth", 0.7 }, { "Moves", 1 }, { "Curve", 0.4 }, { "Cut", 0 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        for (int s : { 3, 6, 9 })
            scratch (c, s, 1, { { "Depth", 0.5 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0.4 } });
        scratch (c, 11, 2, { { "Depth", 0.6 }, { "Moves", 4 }, { "Curve", 0 }, { "Cut", 0.5 } });
    }
    {
        SliceCheck c (b, 7, 32);
        // Four adjacent cells fill steps 17 to 32. From one to the next, Depth rises by 0.1, Moves
        // doubles from 1 up to 8 and Cut rises by 0.2, so a value that breaks the progression is
        // easy to spot.
        scratch (c, 17, 4, { { "Depth", 0.35 }, { "Moves", 1 }, { "Curve", 0 }, { "Cut", 0 } });
        scratch (c, 21, 4, { { "Depth", 0.45 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0.2 } });
        scratch (c, 25, 4, { { "Depth", 0.55 }, { "Moves", 4 }, { "Curve", 0 }, { "Cut", 0.4 } });
        scratch (c, 29, 4, { { "Depth", 0.65 }, { "Moves", 8 }, { "Curve", 0 }, { "Cut", 0.6 } });
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 16; ++s)
            scratch (c, s, 1, { { "Depth", 0.55 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0.5 }, { "Drift", 0.2 } },
                     mods ({ { "Moves", cm::Random, 0.4f }, { "Curve", cm::Random, 0.6f } }));
    }
    // One row per paint pattern, since these lanes differ only in numbers. Rows are filled by
    // position, so the order of the fields must match the order in the loop below.
    struct Row
    {
        // This rate is the one handed to PaintCheck together with the step count; rate_ further
        // down is the lane's own "Rate" value. In the first row they are 4 and 7, and mixing them
        // up would still compile.
        int pattern, steps, rate;
        const char* blockList;
        double depth, rate_, curve, cut, drift;
    };
    for (const auto& r : { Row { 1, 16, 4, "7+2 15+2", 0.5, 7, 0.2, 0.5, 0 }, Row { 2, 16, 4, "3+1 11+1", 0.4, 7, 0, 0.3, 0 },
                           Row { 6, 12, 3, "5+1", 0.45, 8, 0, 0.3, 0 }, Row { 7, 32, 4, "8+1 16+1", 0.4, 7, 0, 0.3, 0 },
                           Row { 8, 16, 4, "7+2 15+2", 0.8, 4, 0, 0.6, 0.1 } })
    {
        PaintCheck c (b, r.pattern, r.steps, r.rate);
        c.lane (ln::Scratch, r.blockList, { { "Depth", r.depth }, { "Rate", r.rate_ }, { "Curve", r.curve }, { "Cut", r.cut }, { "Drift", r.drift } });
        // Mix is not among the values passed to c.lane, so its displayed text is checked on its
        // own for each row.
        EXPECT_EQ (laneText (c.pattern, ln::Scratch, "Mix"), "100 %");
    }
}

TEST (FactoryRingCircus, Tables)
{
    const auto& b = bankOf (25);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P6 P7 P8");
    // Pattern 8 has a Ring cell on all 16 steps and a Shift cell on the five multiples of three,
    // which gives 21. None of them spans more than one step, so its second count is 0.
    expectCounts (b, { 7, 8, 16, 2, 2, 2, 4, 21 }, { 0, 0, 0, 3, 6, 0, 0, 0 });
    // The span is fixed at 1, so a longer Shift cell could not be described with this lambda. The
    // four doubles are shift in hertz, feedback, spread and mix, in that order.
    auto shift = [] (SliceCheck& c, int step, double hz, double feedback, double spread, double mix, const CellExtra& extra = {})
    { c.cell (trk::FxB, step, "Shift", 1, { { "Shift", hz }, { "Feedback", feedback }, { "Spread", spread }, { "Mix", mix } }, extra); };
    {
        SliceCheck c (b, 1);
        // The first pair is written with 600.0 so that the second member is deduced as double,
        // which is the type the other rows then take.
        for (auto [s, hz] : { std::pair { 2, 600.0 }, { 6, 1800.0 }, { 10, 3000.0 }, { 14, 4200.0 } })
            c.cell (trk::FxA, s, "Ring", 1, { { "Freq", hz }, { "Shape", 0.2 }, { "Sweep", 1 }, { "Mix", 0.8 } });
        shift (c, 4, 250, 0.4, 0.5, 0.8);
        shift (c, 12, 250, 0.4, 0.5, 0.8);
        shift (c, 16, -400, 0.6, 1, 1);
        // Three checks in this test pin how frequencies are displayed: 1800 switches to kilohertz
        // with two decimals, -400 keeps its sign and whole hertz, and 6 in pattern 5 shows one
        // decimal.
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 6, "Freq"), "1.80 kHz");
        EXPECT_EQ (cellText (c.pattern, trk::FxB, 16, "Shift"), "-400 Hz");
    }
    {
        SliceCheck c (b, 2);
        for (int s = 1; s <= 15; s += 2)
            c.cell (trk::FxA, s, "Ring", 1, { { "Freq", 600 }, { "Shape", 0.4 }, { "Sweep", 0 }, { "Spread", 0.5 }, { "Mix", 0.7 } },
                    mods ({ { "Freq", cm::Random, 0.35f } }));
    }
    {
        SliceCheck c (b, 3);
        // A 0 marks a step without a Ring cell and is never passed on as a frequency. The zeros
        // stand at steps 4, 8, 12 and 16, exactly where the Shift cells below go, so 12 Ring and 4
        // Shift cells make the 16 counted.
        const double hz[] = { 220, 440, 330, 0, 165, 660, 495, 0, 220, 440, 330, 0, 165, 660, 495, 0 };
        for (int s = 1; s <= 16; ++s)
            if (hz[s - 1] > 0)
                c.cell (trk::FxA, s, "Ring", 1, { { "Freq", hz[s - 1] }, { "Shape", 0.3 }, { "Sweep", 0 }, { "Spread", 0.3 }, { "Mix", 0.6 } });
        for (int s : { 4, 8, 12 })
            shift (c, s, 180, 0.4, 0.5, 0.8);
        shift (c, 16, -300, 0.4, 0.5, 0.8);
    }
    {
        SliceCheck c (b, 4);
        c.cell (trk::FxA, 13, "Ring", 4, { { "Freq", 150 }, { "Shape", 0.2 }, { "Sweep", 4 }, { "Spread", 0.5 }, { "Mix", 0.75 } });
        shift (c, 16, -400, 0.6, 1, 0.9);
    }
    {
        SliceCheck c (b, 5);
        for (int s : { 1, 9 })
            c.cell (trk::FxA, s, "Ring", 4, { { "Freq", 6 }, { "Shape", 0 }, { "Sweep", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 1, "Freq"), "6.0 Hz");
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        for (int s : { 3, 9 })
            shift (c, s, 120, 0.3, 0.5, 0.7);
    }
    {
        SliceCheck c (b, 7, 32);
        for (int s : { 28, 30, 31, 32 })
            shift (c, s, 250, 0.5, 0.5, 0.8);
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // Odd steps sweep by 1 and even steps by -1. The choice depends on s, so it is written
            // with doubles: an int that is not a constant would be a narrowing conversion inside
            // the braces.
            c.cell (trk::FxA, s, "Ring", 1, { { "Freq", 500 }, { "Shape", 0.5 }, { "Sweep", s % 2 ? 1.0 : -1.0 }, { "Spread", 0.6 }, { "Mix", 0.75 } },
                    mods ({ { "Freq", cm::Random, 0.3f } }));
            if (s % 3 == 0)
                shift (c, s, 0, 0.6, 0.8, 0.8, mods ({ { "Shift", cm::Random, 0.3f } }));
        }
    }
    {
        PaintCheck c (b, 1);
        c.lane (ln::Ring, "1+4 9+4", { { "Freq", 180 }, { "Wave", 1 }, { "LFO Rate", 2 }, { "LFO Depth", 0.4 }, { "Drive", 0.2 }, { "Mix", 0.7 } });
        c.mod (ln::Ring, 1, lm::RandomGlide, "Freq", mr::N8, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        // Blocks start every three steps, at 1, 4, 7 and 10, and the frequency table below changes
        // value at the same steps.
        c.lane (ln::Ring, "1+2 4+2 7+2 10+2", { { "Freq", 300 }, { "Wave", 1 }, { "LFO Rate", 1.5 }, { "LFO Depth", 0.5 }, { "Drive", 0.2 }, { "Mix", 0.6 } });
        std::vector<float> steps;
        // The division holds each value for three entries and the remainder wraps after four
        // values, so the table repeats every 12 entries. Entries 0 to 2 use 0.62583, entry 3 moves
        // to 0.67647, entry 12 starts over, and entry 31 gives 31 / 3 = 10, 10 % 4 = 2, so
        // 0.71241.
        for (int k = 0; k < 32; ++k)
            steps.push_back ((const float[]) { 0.62583f, 0.67647f, 0.71241f, 0.58990f }[(k / 3) % 4]);
        // Read straight from the pattern, with the array index starting at 0, whereas the helper
        // calls number modulations from 1.
        const auto& m = c.pattern.lane[ln::Ring].mod[0];
        // This comparison has to run before steps is overwritten. It holds the stored values to
        // five-decimal literals, so a change to realToValue that moved stored and computed values
        // together would still be noticed here.
        for (int k = 0; k < 32; ++k)
            EXPECT_NEAR (m.v[(size_t) k], steps[(size_t) k], 1e-5) << "step " << k + 1;
        // Each value is exactly realToValue of its frequency.
        for (int k = 0; k < 32; ++k)
            steps[(size_t) k] = nib::realToValue (nib::Fmt::RingHz, (const double[]) { 300, 450, 600, 225 }[(k / 3) % 4]);
        // By now steps holds the converted frequencies 300, 450, 600 and 225 Hz, that is 1, 1.5, 2
        // and 0.75 times the lane's Freq of 300. Unlike the other modulations in this test, this
        // one is expected with mf::Absolute and an amount of 1.
        c.mod (ln::Ring, 1, lm::Steps, "Freq", mr::Bar, mf::Absolute, 1.0f, steps);
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Ring, "1+32", { { "Freq", 60 }, { "Wave", 0 }, { "LFO Rate", 0.5 }, { "LFO Depth", 0 }, { "Drive", 0 }, { "Mix", 0.2 } });
        c.mod (ln::Ring, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
        c.mod (ln::Ring, 2, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.5f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Ring, "9+8", { { "Freq", 90 }, { "Wave", 2 }, { "LFO Rate", 6 }, { "LFO Depth", 0.6 }, { "Drive", 0.3 }, { "Mix", 0.5 } });
        c.mod (ln::Ring, 1, lm::RandomGlide, "Freq", mr::N8, mf::None, 0.3f);
    }
}

// Fixes the first raw outputs for two neighbouring seeds. The expected sequence depends on both
// the seeding and the update step, so a change to either fails here directly, apart from any
// preset table.
TEST (FactoryMicroChop, SeededDrawsAsPrinted)
{
    nib::Rng a (2026);
    EXPECT_EQ (a.next(), 525710612u);
    EXPECT_EQ (a.next(), 2535152655u);
    nib::Rng c (2027);
    EXPECT_EQ (c.next(), 525440309u);
    EXPECT_EQ (c.next(), 2467518990u);
    EXPECT_EQ (c.next(), 4061012679u);
}

TEST (FactoryMicroChop, Tables)
{
    const auto& b = bankOf (26);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P8");
    // The second list is all zeros because no slice cell of this bank spans more than one step. In
    // pattern 3 the first count is 14 Back, 8 Repeat, 3 Reverse, 4 Gate and 1 Mute, which makes
    // 30.
    expectCounts (b, { 19, 16, 30, 8, 8, 14, 31, 58 }, { 0, 0, 0, 0, 0, 0, 0, 0 });
    {
        SliceCheck c (b, 1, 32, rate::R32);
        // Steps may be larger than the cell's own position: step 1 expects 4 and step 2 expects 6.
        for (auto [s, n] : { std::pair { 1, 4 }, { 2, 6 }, { 4, 2 }, { 7, 6 }, { 10, 6 }, { 13, 1 }, { 17, 6 }, { 18, 4 }, { 21, 5 }, { 25, 3 }, { 27, 6 }, { 31, 4 } })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", (double) n } });
        for (int s : { 3, 12, 14, 24 })
            c.cell (trk::Shape, s, "Mute", 1);
        for (int s : { 9, 26, 30 })
            c.cell (trk::Loop, s, "Reverse", 1);
    }
    {
        SliceCheck c (b, 2, 32, rate::R32);
        for (int s = 1; s <= 31; s += 2)
            c.cell (trk::Order, s, "Random", 1, { { "Range", 12 } });
    }
    {
        SliceCheck c (b, 3, 32, rate::R32);
        // The five groups of this block never use a step twice and together fill the pattern
        // except for steps 1 and 31. When moving a cell, check the other lists for a clash.
        for (auto [s, n] : { std::pair { 2, 4 }, { 5, 2 }, { 6, 1 }, { 13, 4 }, { 16, 3 }, { 19, 3 }, { 20, 2 }, { 22, 3 }, { 24, 1 }, { 26, 4 }, { 28, 3 }, { 29, 1 }, { 30, 3 }, { 32, 3 } })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", (double) n } });
        for (auto [s, n] : { std::pair { 3, 2 }, { 4, 2 }, { 8, 2 }, { 9, 3 }, { 10, 3 }, { 14, 2 }, { 18, 3 }, { 25, 2 } })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", (double) n } });
        for (int s : { 7, 11, 21 })
            c.cell (trk::Loop, s, "Reverse", 1);
        for (int s : { 12, 17, 23, 27 })
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", 0.4 } });
        c.cell (trk::Shape, 15, "Mute", 1);
    }
    {
        SliceCheck c (b, 4, 32, rate::R32);
        // The last eight steps are shared out once each: Back on the odd ones, Reverse on 26 and
        // 30, Repeat on 28 and 32.
        for (int s : { 25, 27, 29, 31 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 1 } });
        for (int s : { 26, 30 })
            c.cell (trk::Loop, s, "Reverse", 1);
        for (int s : { 28, 32 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
    }
    {
        SliceCheck c (b, 5, 32, rate::R32);
        for (int s = 10; s <= 24; s += 2)
            c.cell (trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } });
    }
    {
        SliceCheck c (b, 6, 24, rate::R16T);
        for (int s = 2; s <= 23; s += 3)
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 1 } });
        for (int s : { 6, 12, 18, 24 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
        for (int s : { 9, 21 })
            c.cell (trk::Loop, s, "Reverse", 1);
    }
    {
        SliceCheck c (b, 7, 32, rate::R16);
        // The first field of the braced extra is the chance, here three times the step number. It
        // runs from 9 at step 3 to 93 at step 31, and the Repeat cells reach 96 at step 32, so it
        // stays below 100.
        for (int s = 3; s <= 31; s += 2)
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 1 } }, { 3 * s, 0, {} });
        for (int s = 2; s <= 32; s += 2)
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", s <= 24 ? 2.0 : 4.0 } }, { 3 * s, 0, {} });
        // Reads the stored chance directly. Array index 24 is step 25, and 3 * 25 = 75.
        EXPECT_EQ (c.pattern.cell[trk::Order][24].chance, 75);
    }
    {
        SliceCheck c (b, 8, 32, rate::R32);
        // Three layers overlap on purpose of the count: 32 Random cells, 10 Repeat cells on
        // multiples of three and 16 Pan cells on odd steps add up to 58. Step 3, for example,
        // carries all three.
        for (int s = 1; s <= 32; ++s)
        {
            c.cell (trk::Order, s, "Random", 1, { { "Range", 16 } }, mods ({ { "Tune", cm::Random, 0.15f } }));
            if (s % 3 == 0)
                c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
            if (s % 2 == 1)
                c.cell (trk::Shape, s, "Pan", 1, { { "Pan", 0 } }, mods ({ { "Pan", cm::Random, 0.7f } }));
        }
        EXPECT_EQ (cellText (c.pattern, trk::Shape, 1, "Pan"), "C");
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stutter, "8+1 16+1", { { "Size", 2 }, { "Accel", 0.5 } });
    }
}

TEST (FactoryEverythingAtOnce, Tables)
{
    const auto& b = bankOf (27);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P2 P3 P5 P6 P7 P8");
    expectCounts (b, { 15, 13, 16, 6, 2, 7, 23, 29 }, { 1, 0, 0, 10, 14, 1, 31, 0 });
    // Places the same slice number on several steps, one cell per step. The braced step list lives
    // until the call ends, which is long enough for the loop.
    auto slice = [] (SliceCheck& c, std::initializer_list<int> steps, int n)
    {
        for (int s : steps)
            c.cell (trk::Order, s, "Slice", 1, { { "Slice", (double) n } });
    };
    // Takes the track as an argument and keeps Tone at 0.2 and Cross at 0.35. An echo with other
    // values for those two has to be written out with c.cell.
    auto echo = [] (SliceCheck& c, int track, int step, double time, double feedback, double mix)
    { c.cell (track, step, "Echo", 1, { { "Time", time }, { "Feedback", feedback }, { "Tone", 0.2 }, { "Cross", 0.35 }, { "Mix", mix } }); };
    {
        SliceCheck c (b, 1);
        slice (c, { 4, 10 }, 0);
        slice (c, { 7 }, 2);
        slice (c, { 12, 15, 16 }, 4);
        c.cell (trk::Loop, 4, "Repeat", 1, { { "Repeats", 4 } });
        c.cell (trk::Loop, 8, "Reverse", 1);
        c.cell (trk::Loop, 12, "Buzz", 1, { { "Note", 50 }, { "Glide", 12 }, { "Smooth", 0.3 }, { "Decay", 0.2 } });
        c.cell (trk::Loop, 15, "Stop", 2);
        for (int s : { 2, 6, 10 })
            c.cell (trk::Filter, s, "Band", 1, { { "Freq", 900 }, { "Reso", 0.5 }, { "Sweep", 2 } });
        echo (c, trk::FxA, 7, 9, 0.55, 0.45);
        c.cell (trk::FxB, 14, "Space", 1, { { "Size", 0.6 }, { "Decay", 2 }, { "Tone", 0 }, { "Mix", 0.45 } });
    }
    {
        SliceCheck c (b, 2);
        slice (c, { 3, 11, 16 }, 0);
        slice (c, { 6 }, 2);
        slice (c, { 8, 13 }, 4);
        slice (c, { 15 }, 12);
        c.cell (trk::Loop, 6, "Repeat", 1, { { "Repeats", 3 } });
        c.cell (trk::Loop, 11, "Reverse", 1);
        c.cell (trk::Loop, 14, "Buzz", 1, { { "Note", 55 }, { "Glide", -12 }, { "Smooth", 0.3 }, { "Decay", 0.2 } });
        for (int s : { 4, 12 })
            c.cell (trk::Filter, s, "Comb", 1, { { "Freq", 400 }, { "Reso", 0.6 } });
        echo (c, trk::FxA, 16, 9, 0.5, 0.4);
    }
    {
        SliceCheck c (b, 3);
        // The loops of this block deal six effects out in turn, repeating every six steps: Band on
        // 1, 7 and 13, Back on 2, 8 and 14, and so on up to Repeat on 6 and 12. Each of the 16
        // steps therefore has exactly one cell.
        for (int s : { 1, 7, 13 })
            c.cell (trk::Filter, s, "Band", 1, { { "Freq", 1200 }, { "Reso", 0.5 }, { "Sweep", 1 } });
        for (int s : { 2, 8, 14 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 2 } });
        for (int s : { 3, 9, 15 })
            c.cell (trk::Shape, s, "Bits", 1, { { "Bits", 6 } });
        for (int s : { 4, 10, 16 })
            c.cell (trk::Loop, s, "Reverse", 1);
        for (int s : { 5, 11 })
            c.cell (trk::FxA, s, "Ring", 1, { { "Freq", 400 }, { "Shape", 0.3 }, { "Sweep", 0 }, { "Spread", 0.3 }, { "Mix", 0.6 } });
        for (int s : { 6, 12 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } });
    }
    {
        SliceCheck c (b, 4);
        c.cell (trk::Order, 14, "Back", 1, { { "Steps", 1 } });
        // Cells on different tracks may overlap: Roll, High and Crush all run from step 13 to 16
        // while Pulse covers 15 and 16. Their spans add 3 + 3 + 3 + 1, the 10 in the second count
        // list.
        c.cell (trk::Loop, 13, "Roll", 4, { { "From", 2 }, { "To", 16 } });
        c.cell (trk::Shape, 15, "Pulse", 2, { { "Count", 6 }, { "Duty", 0.5 } });
        c.cell (trk::Filter, 13, "High", 4, { { "Freq", 80 }, { "Reso", 0.4 } }, mods ({ { "Freq", cm::Up, 0.4f } }));
        echo (c, trk::FxA, 16, 9, 0.5, 0.4);
        c.cell (trk::FxB, 13, "Crush", 4, { { "Bits", 8 }, { "Rate", 12000 } });
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::Filter, 1, "Low", 12, { { "Freq", 250 }, { "Reso", 0.3 } });
        c.cell (trk::Loop, 13, "Stop", 4, { { "Time", 1 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        slice (c, { 2, 5, 11 }, 0);
        slice (c, { 8 }, 3);
        c.cell (trk::Loop, 6, "Reverse", 1);
        c.cell (trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } });
        c.cell (trk::Filter, 9, "Band", 2, { { "Freq", 900 }, { "Reso", 0.5 }, { "Sweep", 2 } });
    }
    {
        SliceCheck c (b, 7, 32);
        // One filter cell lies under the whole pattern and supplies all 31 further steps of the
        // second count, as the other cells here are one step long.
        c.cell (trk::Filter, 1, "High", 32, { { "Freq", 30 }, { "Reso", 0.3 } }, mods ({ { "Freq", cm::SlopeUp, 0.4f } }));
        for (int s : { 9, 13, 17, 21, 25, 29 })
            c.cell (trk::Order, s, "Back", 1, { { "Steps", 2 } });
        for (int s : { 17, 19, 21, 23, 25 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        for (int s : { 27, 29, 31 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } });
        for (int s = 25; s <= 32; ++s)
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", 0.5 } });
    }
    {
        SliceCheck c (b, 8);
        for (int s : { 1, 2, 5, 6, 7, 8, 10, 11, 12, 15, 16 })
            c.cell (trk::Order, s, "Random", 1, { { "Range", 8 } });
        for (int s : { 1, 6, 9, 16 })
            c.cell (trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } });
        for (int s : { 10, 15 })
            c.cell (trk::Loop, s, "Reverse", 1);
        for (auto [s, note] : { std::pair { 4, 46 }, { 5, 46 }, { 11, 50 }, { 12, 48 } })
            c.cell (trk::Loop, s, "Buzz", 1, { { "Note", (double) note }, { "Glide", 0 }, { "Smooth", 0.3 }, { "Decay", 0.2 } });
        for (auto [s, hz] : { std::pair { 5, 400 }, { 6, 500 }, { 9, 500 }, { 14, 500 }, { 7, 900 }, { 13, 900 }, { 8, 1000 } })
            c.cell (trk::Filter, s, "Comb", 1, { { "Freq", (double) hz }, { "Reso", 0.6 } });
        c.cell (trk::FxB, 13, "Echo", 1, { { "Time", 7 }, { "Feedback", 0.55 }, { "Tone", 0.2 }, { "Cross", 0.35 }, { "Mix", 0.4 } });
        EXPECT_EQ (cellText (c.pattern, trk::Loop, 4, "Note"), "A#1");
    }
    {
        // 59 draws in all from the state 4242.
        nib::Rng rng (4242);
        int draws = 0;
        // Counts each draw and hands the value on. Both variables are captured by reference, so
        // the generator really advances and the total is visible after the loop.
        auto next = [&] { ++draws; return rng.next(); };
        for (int s = 1; s <= 16; ++s)
        {
            // The result is dropped, but the draw still moves the generator on, and so changes
            // what the conditions below see. A step uses three draws at least and five at most.
            // Sixteen steps need 48 fixed draws, so the conditional ones must add 11; removing or
            // reordering a call would shift the later values.
            next();
            if ((next() & 3) == 2)
                next();
            if (next() % 3 == 0)
                next();
        }
        EXPECT_EQ (draws, 59);
    }
    {
        // The step count belongs to the pattern, not to its number: paint pattern 1 is opened with
        // 24 steps while slice pattern 1 above stays within 16. Likewise number 6 has 12 slice
        // steps but 18 paint steps.
        PaintCheck c (b, 1, 24);
        c.lane (ln::Crush, "5+2 17+2", { { "Bits", 7 }, { "Rate", 9000 } });
        c.lane (ln::Swirl, "9+4", { { "Type", 1 }, { "Rate", 0.5 }, { "Depth", 0.8 }, { "Feedback", 0.6 } });
        c.lane (ln::Pitch, "21+2", { { "Shift", 12 } });
    }
    {
        PaintCheck c (b, 2);
        c.lane (ln::Swirl, "1+4", { { "Type", 0 }, { "Rate", 0.8 }, { "Depth", 0.8 }, { "Feedback", 0.6 } });
        c.lane (ln::Crush, "9+2", { { "Bits", 6 }, { "Rate", 7000 } });
        c.lane (ln::Pitch, "15+2", { { "Shift", -12 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Stutter, "8+1 16+1", { { "Size", 4 } });
        c.lane (ln::Reverse, "11+2", { { "Size", 10 } });
    }
    {
        PaintCheck c (b, 5);
        c.lane (ln::Space, "1+1", { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 6, 18, rate::R16T);
        c.lane (ln::Crush, "4+2 13+2", { { "Bits", 7 }, { "Rate", 9000 } });
        c.lane (ln::Swirl, "7+3", { { "Type", 1 }, { "Rate", 0.5 }, { "Depth", 0.8 }, { "Feedback", 0.6 } });
        c.lane (ln::Pitch, "17+2", { { "Shift", 7 } });
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Crush, "21+12", { { "Bits", 12 }, { "Rate", 16000 } });
        c.lane (ln::Space, "25+8", { { "Size", 0.7 }, { "Decay", 2.5 }, { "Tone", 0.2 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.1 } });
        // The amount is negative, unlike the other modulation amounts in these tests, so the sign
        // is part of what is expected for Bits.
        c.mod (ln::Crush, 1, lm::BlockUp, "Bits", mr::Bar, mf::None, -0.4f);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Crush, "3+2 11+2", { { "Bits", 5 }, { "Rate", 6000 } });
        c.lane (ln::Swirl, "5+4", { { "Type", 1 }, { "Rate", 1 }, { "Depth", 0.8 }, { "Feedback", 0.6 } });
        c.lane (ln::Pitch, "9+2 15+2", { { "Shift", 12 } });
        c.lane (ln::Stutter, "13+2", { { "Size", 2 } });
    }
}

TEST (FactoryPolymeterParty, Tables)
{
    const auto& b = bankOf (28);
    // No slice pattern is listed, so there is no cell count to compare and the test consists of
    // PaintCheck blocks alone.
    EXPECT_EQ (changedPatterns (b), "P1 P2 P3 P4 P5 P6 P7 P8");
    const std::initializer_list<Val> lowPass = { { "Type", 1 }, { "Freq", 2500 }, { "Reso", 0.4 } };
    {
        PaintCheck c (b, 1);
        c.lane (ln::Stutter, "5+1", { { "Size", 4 } });
        // Gives this lane a length separate from the pattern's. In this test a block always ends
        // within its lane's own length: here step 5 is the last of 5, and the Reverse block below
        // ends at step 5 of 7. Lengths 5, 7 and 3 have a least common multiple of 105.
        c.ownLength (ln::Stutter, 5);
        c.lane (ln::Reverse, "4+2", { { "Size", 10 } });
        c.ownLength (ln::Reverse, 7);
        c.lane (ln::Level, "2+1", { { "Rate", 4 }, { "Duty", 0.3 }, { "Smooth", 0.1 } });
        c.ownLength (ln::Level, 3);
        c.lane (ln::Filter, "1+16", lowPass);
        c.lane (ln::Echo, "16+1", { { "Time", 9 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.7 }, { "Mix", 0.4 } });
        c.mod (ln::Filter, 1, lm::Sine, "Freq", mr::Bars2, mf::None, 0.25f);
    }
    {
        PaintCheck c (b, 2);
        c.lane (ln::Stutter, "3+1", { { "Size", 4 } });
        c.ownLength (ln::Stutter, 3);
        c.lane (ln::Reverse, "2+2", { { "Size", 7 } });
        c.ownLength (ln::Reverse, 5);
        c.lane (ln::Crush, "1+2", { { "Bits", 8 }, { "Rate", 10000 } });
        c.ownLength (ln::Crush, 9);
        c.lane (ln::Filter, "1+16", { { "Type", 1 }, { "Freq", 2500 }, { "Reso", 0.35 } });
        c.mod (ln::Filter, 1, lm::Tri, "Freq", mr::Bar, mf::None, 0.2f);
    }
    {
        // In this pattern each lane has its own length: 4, 7, 3, 5, 9 and 11. The Echo block on
        // step 11 sits on the last step of its lane, so shortening that lane would leave the block
        // outside it.
        PaintCheck c (b, 3);
        c.lane (ln::Stutter, "3+1", { { "Size", 4 } });
        c.ownLength (ln::Stutter, 4);
        c.lane (ln::Reverse, "5+2", { { "Size", 10 } });
        c.ownLength (ln::Reverse, 7);
        c.lane (ln::Level, "2+1", { { "Rate", 4 }, { "Duty", 0.3 }, { "Smooth", 0.1 } });
        c.ownLength (ln::Level, 3);
        c.lane (ln::Crush, "1+1", { { "Bits", 6 }, { "Rate", 8000 } });
        c.ownLength (ln::Crush, 5);
        c.lane (ln::Swirl, "1+4", { { "Type", 1 }, { "Rate", 0.6 }, { "Depth", 0.7 }, { "Feedback", 0.5 } });
        c.ownLength (ln::Swirl, 9);
        c.lane (ln::Echo, "11+1", { { "Time", 9 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.7 }, { "Mix", 0.35 } });
        c.ownLength (ln::Echo, 11);
    }
    {
        // No lane here is given a length of its own, in contrast to the other patterns of this
        // bank.
        PaintCheck c (b, 4);
        c.lane (ln::Stutter, "13+1 16+1", { { "Size", 4 } });
        c.lane (ln::Reverse, "14+2", { { "Size", 7 } });
        c.lane (ln::Echo, "16+1", { { "Time", 9 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.7 }, { "Mix", 0.4 } });
    }
    {
        PaintCheck c (b, 5);
        c.lane (ln::Level, "3+2", { { "Rate", 13 }, { "Duty", 0 }, { "Smooth", 0.2 }, { "Comp", 0 }, { "Width", 1 }, { "Mix", 0.85 } });
        c.ownLength (ln::Level, 5);
        c.lane (ln::Filter, "1+16", { { "Type", 1 }, { "Freq", 900 }, { "Reso", 0.3 } });
    }
    {
        PaintCheck c (b, 6, 24, rate::R16T);
        c.lane (ln::Stutter, "4+1", { { "Size", 5 } });
        c.ownLength (ln::Stutter, 4);
        c.lane (ln::Reverse, "1+2", { { "Size", 8 } });
        c.ownLength (ln::Reverse, 5);
        c.lane (ln::Level, "3+1", { { "Rate", 4 }, { "Duty", 0.3 }, { "Smooth", 0.1 } });
        c.ownLength (ln::Level, 7);
        c.lane (ln::Echo, "24+1", { { "Time", 8 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.7 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Stutter, "6+1", { { "Size", 4 } });
        c.ownLength (ln::Stutter, 6);
        c.lane (ln::Reverse, "4+2", { { "Size", 7 } });
        c.ownLength (ln::Reverse, 7);
        c.lane (ln::Level, "1+1", { { "Rate", 4 }, { "Duty", 0.4 }, { "Smooth", 0.1 } });
        c.ownLength (ln::Level, 5);
        // Filter and Space use the full 32 steps, with blocks that end on step 32, while the three
        // lanes above keep lengths of 6, 7 and 5.
        c.lane (ln::Filter, "1+32", { { "Type", 1 }, { "Freq", 400 }, { "Reso", 0.4 } });
        c.lane (ln::Space, "17+16", { { "Size", 0.6 }, { "Decay", 2 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.1 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stutter, "2+1", { { "Size", 2 }, { "Accel", 0.5 } });
        c.ownLength (ln::Stutter, 3);
        c.lane (ln::Reverse, "1+2", { { "Size", 7 } });
        c.ownLength (ln::Reverse, 5);
        c.lane (ln::Pitch, "4+2", { { "Shift", 12 } });
        c.ownLength (ln::Pitch, 7);
        // The block is addressed by its starting step, 4, as in "4+2" above; 60 is the expected
        // chance. The Ring lane below does the same for its block at step 1 with 50.
        c.chance (ln::Pitch, 4, 60);
        c.lane (ln::Crush, "6+3", { { "Bits", 5 }, { "Rate", 6000 } });
        c.ownLength (ln::Crush, 11);
        c.lane (ln::Ring, "1+2", { { "Freq", 400 }, { "Wave", 2 }, { "Mix", 0.6 } });
        c.ownLength (ln::Ring, 13);
        c.chance (ln::Ring, 1, 50);
        c.lane (ln::Filter, "1+16", lowPass);
        c.mod (ln::Filter, 1, lm::Random, "Freq", mr::N8, mf::None, 0.25f);
    }
}

TEST (FactoryGrainClouds, Tables)
{
    const auto& b = bankOf (29);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P7 P8");
    // In pattern 1 the spans 8, 8 and 16 add 7 + 7 + 15 = 29. Pattern 8 has 16 one-step cells, so
    // it adds nothing.
    expectCounts (b, { 3, 3, 8, 1, 2, 5, 1, 16 }, { 29, 29, 8, 3, 14, 15, 31, 0 });
    // Six doubles in a row are easy to mix up: size, density, pitch, jitter, spread, mix. The
    // second call in pattern 1 therefore means Size 40, Density 4, Pitch 12, Jitter 0.5, Spread
    // 0.9 and Mix 0.5 on steps 9 to 16.
    auto grain = [] (SliceCheck& c, int step, int span, double size, double density, double pitch, double jitter, double spread, double mix,
                     const CellExtra& extra = {})
    {
        c.cell (trk::FxA, step, "Grain", span,
                { { "Size", size }, { "Density", density }, { "Pitch", pitch }, { "Jitter", jitter }, { "Spread", spread }, { "Mix", mix } }, extra);
    };
    // The cell starts at step 1, so span alone decides its reach. The callers pass the pattern's
    // full step count, 16 or 12, and it needs to change along with that count.
    auto space = [] (SliceCheck& c, int span, double size, double decay, double pre, double mix)
    { c.cell (trk::FxB, 1, "Space", span, { { "Size", size }, { "Decay", decay }, { "Tone", 0.1 }, { "Pre", pre }, { "Width", 1 }, { "Mix", mix } }); };
    {
        // The step count is written out because the rate comes after it, and C++ cannot skip an
        // argument in the middle.
        SliceCheck c (b, 1, 16, rate::R8);
        grain (c, 1, 8, 90, 4, 0, 0.7, 0.8, 0.45);
        grain (c, 9, 8, 40, 4, 12, 0.5, 0.9, 0.5, mods ({ { "Pitch", cm::SineX2, 0.12f } }));
        space (c, 16, 0.8, 4, 20, 0.3);
    }
    {
        SliceCheck c (b, 2, 16, rate::R8);
        grain (c, 1, 8, 120, 3, -12, 0.6, 0.8, 0.4);
        grain (c, 9, 8, 70, 4, 7, 0.5, 0.9, 0.45);
        space (c, 16, 0.8, 4, 20, 0.25);
    }
    {
        SliceCheck c (b, 3);
        const double sizes[] = { 30, 80, 20, 150, 45, 100, 25, 60 };
        // Index k starts a two-step cell at 2 * k + 1, so the eight cells fill steps 1 to 16
        // without gaps. Pitch alternates: k = 0 gives size 30 at pitch 0, and k = 1 gives size 80
        // at pitch 12.
        for (int k = 0; k < 8; ++k)
            grain (c, 2 * k + 1, 2, sizes[k], 3, k % 2 ? 12 : 0, 0.6, 0.8, 0.5);
    }
    {
        SliceCheck c (b, 4);
        grain (c, 13, 4, 60, 4, 0, 0.6, 0.9, 0.55, mods ({ { "Pitch", cm::Up, 0.25f } }));
    }
    {
        SliceCheck c (b, 5, 16, rate::R8);
        grain (c, 1, 8, 160, 4, 0, 0.8, 1, 0.85);
        c.cell (trk::Filter, 1, "Low", 8, { { "Freq", 1200 }, { "Reso", 0.2 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        for (int s : { 1, 4 })
            grain (c, s, 2, 25, 3, 0, 0.4, 0.7, 0.5);
        for (int s : { 7, 10 })
            grain (c, s, 2, 25, 3, 7, 0.4, 0.7, 0.5);
        space (c, 12, 0.7, 3, 10, 0.25);
    }
    {
        SliceCheck c (b, 7, 32, rate::R8);
        // A single cell can carry several modulations: Pitch and Mix go into the same mods list,
        // each with its own shape and amount.
        grain (c, 1, 32, 80, 2, 0, 0.5, 0.8, 0.2, mods ({ { "Pitch", cm::Stairs3, 0.25f }, { "Mix", cm::Up, 0.5f } }));
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 16; ++s)
            grain (c, s, 1, 50, 4, 0, 0.9, 1, 0.55, mods ({ { "Size", cm::Random, 0.4f }, { "Pitch", cm::Random, 0.25f } }));
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Space, "1+32", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", 0.1 }, { "Pre", 20 }, { "Width", 1 }, { "Mix", 0.1 } });
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Stretch, "9+4", { { "Speed", 0.25 }, { "Grain", 90 }, { "Density", 4 }, { "Pitch", 12 }, { "Jitter", 0.6 }, { "Mix", 0.5 } });
    }
}
