/*
 * Compares the factory banks in rows 15 to 18 with the tables they are meant to follow. Each test
 * first pins the list of patterns that differ from the default bank, then opens one checker per
 * listed pattern in a block of its own. The braces matter: a checker remembers what the lines
 * inside its block name, and its destructor tests the rest when the block closes. Steps count from
 * 1, and a lane block reads as first step plus length. A deliberate change to one of these presets
 * therefore has to be made here too.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryEightBarLift, Tables)
{
    const auto& b = bankOf (15);
    // The whole string is compared, so an accidental edit to a pattern that no block below opens,
    // such as S1, still fails here. The blocks that follow cover exactly the nine patterns listed.
    EXPECT_EQ (changedPatterns (b), "S7 P1 P2 P3 P4 P5 P6 P7 P8");
    {
        SliceCheck c (b, 7, 32);
        // The runs leave no gap in the second half: two spans of 4 take steps 17 to 24, two spans
        // of 2 take 25 to 28, and the roll takes 29 to 32. Changing one span means moving its
        // neighbours as well.
        for (int s : { 17, 21 })
            c.cell (trk::Loop, s, "Repeat", 4, { { "Repeats", 4 } });
        for (int s : { 25, 27 })
            c.cell (trk::Loop, s, "Repeat", 2, { { "Repeats", 4 } });
        c.cell (trk::Loop, 29, "Roll", 4, { { "From", 8 }, { "To", 32 } });
        // Five heads are the two long repeats, the two short ones and the roll. Their ties are
        // span minus one each: 3 + 3 + 1 + 1 + 3 = 11.
        EXPECT_EQ (heads (c.pattern), 5);
        EXPECT_EQ (ties (c.pattern), 11);
    }
    {
        PaintCheck c (b, 1, 32, rate::R4);
        c.lane (ln::Filter, "1+32", { { "Type", 4 }, { "Freq", 25 }, { "Reso", 0.25 } });
        c.lane (ln::Space, "17+16", { { "Size", 0.85 }, { "Decay", 5 }, { "Tone", 0.2 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.1 } });
        // Two blocks of one step are not the same as one block of two. A second block begins on
        // step 30 here, so a lane painted as "29+2" would not match although it covers the same
        // steps.
        c.lane (ln::Stutter, "29+1 30+1", { { "Size", 10 } });
        c.lane (ln::Level, "25+8", { { "Rate", 10 }, { "Duty", 0.6 }, { "Smooth", 0.2 }, { "Comp", 0 }, { "Width", 1 }, { "Mix", 0.8 } });
        // The three modulators share source, rate and flags and differ in target and depth. The
        // sign of the depth is part of the table: Rate is modulated by -0.3 while Freq and Mix get
        // positive depths.
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.45f);
        c.mod (ln::Level, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.3f);
        // These two lines look at the display text instead of the number. They catch a change in
        // the names of the filter types or in the frequency format, which a comparison of values
        // alone would let through.
        EXPECT_EQ (laneText (c.pattern, ln::Filter, "Type"), "High 24");
        EXPECT_EQ (laneText (c.pattern, ln::Filter, "Freq"), "25.0 Hz");
    }
    {
        PaintCheck c (b, 2, 32, rate::R8);
        c.lane (ln::Filter, "1+32", { { "Type", 3 }, { "Freq", 30 }, { "Reso", 0.3 } });
        c.lane (ln::Echo, "17+16", { { "Time", 12 }, { "Feedback", 0.35 }, { "Tone", 0.2 }, { "Cross", 0.7 }, { "Spread", 0.2 }, { "Mix", 0.1 } });
        c.lane (ln::Stutter, "31+2", { { "Size", 7 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
        c.mod (ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        // With no further arguments the checker expects 16 steps, rate 4 and no swing. The two
        // lanes below meet without overlapping: Level ends on step 12 and Stutter starts on 13
        // with blocks of 2, 1 and 1.
        PaintCheck c (b, 3);
        c.lane (ln::Filter, "1+16", { { "Type", 4 }, { "Freq", 60 }, { "Reso", 0.35 } });
        c.lane (ln::Level, "1+12", { { "Rate", 7 }, { "Duty", 0.55 }, { "Smooth", 0.15 }, { "Comp", 0 }, { "Width", 1 }, { "Mix", 0.7 } });
        c.lane (ln::Stutter, "13+2 15+1 16+1", { { "Size", 7 }, { "Accel", 0.5 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        PaintCheck c (b, 4);
        c.lane (ln::Filter, "13+4", { { "Type", 3 }, { "Freq", 40 }, { "Reso", 0.35 } });
        c.lane (ln::Stutter, "15+2", { { "Size", 4 }, { "Accel", 0.4 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 0 }, { "Freq", 350 }, { "Reso", 0.3 } });
        c.lane (ln::Space, "1+16", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", -0.2 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.25 } });
    }
    {
        PaintCheck c (b, 6, 24, rate::R8T);
        c.lane (ln::Filter, "1+24", { { "Type", 3 }, { "Freq", 30 }, { "Reso", 0.3 } });
        c.lane (ln::Level, "13+12", { { "Rate", 8 }, { "Duty", 0.5 }, { "Smooth", 0.15 }, { "Comp", 0 }, { "Width", 1 }, { "Mix", 0.75 } });
        c.lane (ln::Stutter, "22+3", { { "Size", 5 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Filter, "1+32", { { "Type", 4 }, { "Freq", 25 }, { "Reso", 0.3 } });
        c.lane (ln::Space, "17+16", { { "Size", 0.85 }, { "Decay", 4 }, { "Tone", 0.2 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.1 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Filter, "1+16", { { "Type", 4 }, { "Freq", 150 }, { "Reso", 0.6 } });
        // Pitch is named at 0 although a modulator below targets it. The stored value and the
        // modulation are separate entries of the pattern, so the table states both and a wrong
        // resting value is not hidden by a correct modulator.
        c.lane (ln::Stutter, "9+8", { { "Size", 10 }, { "Accel", 0.8 }, { "Pitch", 0 }, { "Decay", 0 } });
        c.lane (ln::Crush, "9+8", { { "Bits", 8 }, { "Rate", 14000 } });
        c.lane (ln::Space, "13+4", { { "Size", 0.8 }, { "Decay", 3 }, { "Tone", 0.2 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.35 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.35f);
        c.mod (ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
        c.mod (ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.35f);
    }
}

TEST (FactoryLastBarPanic, Tables)
{
    const auto& b = bankOf (16);
    EXPECT_EQ (changedPatterns (b), "S8 P1 P2 P3 P4 P5 P6 P7 P8");
    {
        SliceCheck c (b, 8);
        c.cell (trk::Loop, 9, "Roll", 8, { { "From", 2 }, { "To", 32 }, { "Curve", 0.3 } });
    }
    {
        PaintCheck c (b, 1);
        c.lane (ln::Stutter, "1+16", { { "Size", 13 }, { "Accel", 0.9 }, { "Pitch", 0 }, { "Decay", 0 }, { "Pan", 0.3 } });
        c.lane (ln::Filter, "1+16", { { "Type", 3 }, { "Freq", 30 }, { "Reso", 0.3 } });
        c.lane (ln::Space, "13+4", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", 0.1 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.5 } });
        c.mod (ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.55f);
    }
    {
        PaintCheck c (b, 2);
        // The block lengths 8, 4, 2 and 2 add up to the full 16 steps, so the lane has no gap. All
        // blocks share one set of values, because values belong to the lane and not to a block.
        c.lane (ln::Stutter, "1+8 9+4 13+2 15+2", { { "Size", 10 }, { "Accel", 0.4 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Stutter, "1+4 5+4 9+4 13+4", { { "Size", 10 }, { "Accel", 0.5 }, { "Pitch", 0 }, { "Decay", 0 } });
        c.lane (ln::Level, "9+8", { { "Rate", 4 }, { "Duty", 0.5 }, { "Smooth", 0.1 }, { "Comp", 0 }, { "Width", 1 }, { "Mix", 0.8 } });
        std::vector<float> steps;
        // Builds 32 step values although the pattern has 16 steps, since a modulator is listed
        // with a value for all 32. The index (s / 4) % 4 holds each value for four steps, matching
        // the four blocks above, and starts over at s = 16. Each number is (semitones + 24.5) /
        // 49: +3 gives 27.5 / 49 = 0.561224 and +12 gives 36.5 / 49 = 0.744898.
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.5f, 0.561224f, 0.642857f, 0.744898f }[(s / 4) % 4]);
        c.mod (ln::Stutter, 1, lm::Steps, "Pitch", mr::Bar, mf::Absolute, 1.0f, steps);
        // The printed values are those of +0, +3, +7 and +12 semitones.
    }
    {
        PaintCheck c (b, 4);
        c.lane (ln::Stutter, "13+4", { { "Size", 7 }, { "Accel", 0.7 }, { "Pitch", 0 }, { "Decay", 0 } });
        c.mod (ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
    }
    {
        PaintCheck c (b, 5);
        c.lane (ln::Filter, "1+14", { { "Type", 3 }, { "Freq", 400 }, { "Reso", 0.2 } });
        c.lane (ln::Stutter, "15+2", { { "Size", 10 } });
    }
    {
        PaintCheck c (b, 6, 24, rate::R16T);
        // Three blocks of 6 and two of 3 fill the 24 steps. The filter joins at step 13, which is
        // also where the third stutter block begins, so both lanes change together at the halfway
        // point.
        c.lane (ln::Stutter, "1+6 7+6 13+6 19+3 22+3", { { "Size", 8 }, { "Accel", 0.3 } });
        c.lane (ln::Filter, "13+12", { { "Type", 3 }, { "Freq", 50 }, { "Reso", 0.3 } });
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Stutter, "1+8 9+8 17+8 25+4 29+4", { { "Size", 13 } });
        c.lane (ln::Filter, "1+32", { { "Type", 3 }, { "Freq", 30 }, { "Reso", 0.3 } });
        std::vector<float> steps;
        // Each value is the middle of one of 16 equal slots: 13.5 / 16 = 0.84375, then slots 10, 7
        // and 4. The index s / 8 changes slot every eight steps, so the last slot covers both
        // blocks of 4 at the end. The first slot equals the lane's own Size of 13.
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.84375f, 0.65625f, 0.46875f, 0.28125f }[s / 8]);
        c.mod (ln::Stutter, 1, lm::Steps, "Size", mr::Bar, mf::Absolute, 1.0f, steps);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
    }
    {
        PaintCheck c (b, 8);
        // Stutter pauses on steps 9 to 12, where Crush begins, and returns on 13 while Crush is
        // still running. The gap is intended by the table, so the two blocks must not be joined.
        c.lane (ln::Stutter, "1+8 13+4", { { "Size", 7 }, { "Accel", 0.9 }, { "Pitch", 0 }, { "Decay", 0 }, { "Pan", 0.5 } });
        c.lane (ln::Crush, "9+8", { { "Bits", 6 }, { "Rate", 9000 }, { "Jitter", 0.2 } });
        c.lane (ln::Filter, "1+16", { { "Type", 3 }, { "Freq", 40 }, { "Reso", 0.4 } });
        c.mod (ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
        c.mod (ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.3f);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
    }
}

TEST (FactoryPullThePlug, Tables)
{
    const auto& b = bankOf (17);
    EXPECT_EQ (changedPatterns (b), "S6 S8 P1 P2 P3 P4 P5 P6 P7 P8");
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // The two stops are six steps apart, which puts one on the third step of each half of the
        // 12-step pattern.
        for (int s : { 3, 9 })
            c.cell (trk::Loop, s, "Stop", 1, { { "Time", 0.8 }, { "Curve", 0.3 } });
    }
    {
        SliceCheck c (b, 8);
        c.cell (trk::Loop, 5, "Stop", 2, { { "Time", 0.6 }, { "Curve", -0.3 } });
        c.cell (trk::Loop, 12, "Start", 1, { { "Time", 0.7 } });
        // The extra braces are chance, condition and modulators, in that order. This stop is
        // expected with a 50 percent chance, while the other cells of the pattern leave the
        // argument out and must have 100.
        c.cell (trk::Loop, 13, "Stop", 2, { { "Time", 0.3 } }, { 50, 0, {} });
        c.cell (trk::FxB, 16, "Space", 1, { { "Size", 0.6 }, { "Decay", 2 }, { "Tone", -0.1 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 1, 16, rate::R8);
        c.lane (ln::Tape, "13+4", { { "Mode", 0 }, { "Time", 15 }, { "Curve", 0.2 } });
        // Space starts one step before Tape and ends on the first Tape step, so the two lanes
        // overlap on step 13.
        c.lane (ln::Space, "12+2", { { "Size", 0.8 }, { "Decay", 3.5 }, { "Tone", -0.1 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.45 } });
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Tape, "7+2 15+2", { { "Mode", 2 }, { "Time", 13 }, { "Curve", 0 } });
    }
    {
        PaintCheck c (b, 3, 16, rate::R8);
        c.lane (ln::Tape, "1+4", { { "Mode", 1 }, { "Time", 15 }, { "Curve", -0.1 } });
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        c.lane (ln::Tape, "9+8", { { "Mode", 3 }, { "Time", 15 }, { "Curve", 0.3 }, { "Start", 1 }, { "End", -1 } });
        EXPECT_EQ (laneText (c.pattern, ln::Tape, "End"), "-1.00x");
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Tape, "1+4", { { "Mode", 0 }, { "Time", 13 }, { "Curve", 0.2 } });
        c.lane (ln::Space, "1+2", { { "Size", 0.7 }, { "Decay", 2.5 }, { "Tone", -0.1 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Tape, "5+2 11+2", { { "Mode", 2 }, { "Time", 10 }, { "Curve", 0 } });
    }
    {
        PaintCheck c (b, 7, 32);
        // The blocks shorten from 8 steps to 4, 2 and finally 1, and together cover all 32 steps.
        // The step values below change at the same borders, so the block list and the loop have to
        // be edited together.
        c.lane (ln::Tape, "1+8 9+8 17+4 21+4 25+2 27+2 29+1 30+1 31+1 32+1", { { "Mode", 1 }, { "Time", 15 }, { "Curve", -0.2 } });
        c.lane (ln::Filter, "1+32", { { "Type", 3 }, { "Freq", 25 }, { "Reso", 0.25 } });
        std::vector<float> steps;
        // This loop counts from 1, unlike the zero-based loops of the previous test, so its limits
        // read as step numbers. The values are again slot middles: 15.5 / 16 = 0.96875 through
        // step 16, slot 13 through 24, slot 10 through 28 and slot 7 for the last four.
        for (int s = 1; s <= 32; ++s)
            steps.push_back (s <= 16 ? 0.96875f : s <= 24 ? 0.84375f : s <= 28 ? 0.65625f : 0.46875f);
        c.mod (ln::Tape, 1, lm::Steps, "Time", mr::Bar, mf::Absolute, 1.0f, steps);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Tape, "3+2 7+1 10+3 15+2", { { "Mode", 2 }, { "Time", 10 }, { "Curve", 0.3 } });
        // A chance is addressed by the first step of its block, here 7 and 10. The blocks on 3 and
        // 15 are not named, so the destructor expects them to have the default chance.
        c.chance (ln::Tape, 7, 60);
        c.chance (ln::Tape, 10, 70);
    }
}

TEST (FactoryWashedAway, Tables)
{
    const auto& b = bankOf (18);
    // No slice pattern is listed, so all eight must equal the default bank.
    EXPECT_EQ (changedPatterns (b), "P1 P2 P3 P4 P5 P6 P7 P8");
    {
        PaintCheck c (b, 1, 32, rate::R8);
        c.lane (ln::Echo, "1+32", { { "Time", 12 }, { "Feedback", 0.3 }, { "Tone", 0.1 }, { "Cross", 0.8 }, { "Spread", 0.2 }, { "Mix", 0.1 } });
        c.lane (ln::Space, "9+24", { { "Size", 0.9 }, { "Decay", 7 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.1 } });
        // Echo uses both of its modulator slots, 1 for Mix and 2 for Feedback. Pattern 7 has the
        // same two targets in the opposite slots, and the slot number is part of the check, so the
        // pairs cannot be swapped freely.
        c.mod (ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.5f);
        c.mod (ln::Echo, 2, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.45f);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.6f);
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Space, "4+1 8+1 12+1 16+1", { { "Size", 0.9 }, { "Decay", 6 }, { "Tone", 0 }, { "Pre", 20 }, { "Width", 1 }, { "Mix", 0.45 } });
        c.lane (ln::Echo, "8+1 16+1", { { "Time", 12 }, { "Feedback", 0.5 }, { "Tone", 0 }, { "Cross", 0.8 }, { "Spread", 0.2 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Echo, "3+1 7+1 11+1 15+1", { { "Time", 7 }, { "Feedback", 0.45 }, { "Tone", 0.1 }, { "Cross", 0.7 }, { "Spread", 0.3 }, { "Mix", 0.35 } });
        c.lane (ln::Space, "1+16", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", 0 }, { "Pre", 10 }, { "Width", 1 }, { "Mix", 0.2 } });
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        c.lane (ln::Echo, "13+4", { { "Time", 12 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.8 }, { "Spread", 0.2 }, { "Mix", 0.2 } });
        c.lane (ln::Space, "13+4", { { "Size", 0.9 }, { "Decay", 6 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.2 } });
        c.mod (ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 1 }, { "Freq", 700 }, { "Reso", 0.2 } });
        c.lane (ln::Space, "1+16", { { "Size", 0.9 }, { "Decay", 6 }, { "Tone", -0.2 }, { "Pre", 30 }, { "Width", 1 }, { "Mix", 0.45 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        // Echo falls on every third step of the 12, and Space joins it on the last of them only.
        c.lane (ln::Echo, "3+1 6+1 9+1 12+1", { { "Time", 8 }, { "Feedback", 0.55 }, { "Tone", 0 }, { "Cross", 1 }, { "Spread", 0.5 }, { "Mix", 0.35 } });
        c.lane (ln::Space, "12+1", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Echo, "1+32", { { "Time", 9 }, { "Feedback", 0.3 }, { "Tone", 0.2 }, { "Cross", 0.7 }, { "Spread", 0.3 }, { "Mix", 0.1 } });
        c.lane (ln::Filter, "1+32", { { "Type", 3 }, { "Freq", 30 }, { "Reso", 0.2 } });
        c.mod (ln::Echo, 1, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.4f);
        c.mod (ln::Echo, 2, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Space, "1+16", { { "Size", 0.9 }, { "Decay", 5 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.4 } });
        c.lane (ln::Reverse, "5+4 13+4", { { "Size", 13 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.2 }, { "Mix", 0.7 } });
        c.lane (ln::Echo, "8+1 16+1", { { "Time", 4 }, { "Feedback", 0.7 }, { "Tone", 0.2 }, { "Cross", 0.5 }, { "Spread", 0.4 }, { "Mix", 0.3 } });
        // Against plain ascending order, lane 1 moves from second place to last and the others
        // close up behind it. All 16 lanes have to be listed.
        c.order ({ 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1 });
    }
}
