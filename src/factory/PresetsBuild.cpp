// Build: risers, last-bar stutters, tape stops and washes of echo and reverb.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

namespace nib::factory
{

// Fills slice pattern 7 and paint patterns 1 to 8. Paint patterns 3, 4 and 8 have no header call
// and keep the length and rate of the default bank.
void buildEightBarLift (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // The cells tile steps 17 to 32 without a gap and get denser: four repeats in four steps
        // are one per step, the same four in two steps are two per step, and the roll takes over
        // at 29.
        for (int s : { 17, 21 })
            cell (p, trk::Loop, s, "Repeat", 4, { { "Repeats", 4 } });
        for (int s : { 25, 27 })
            cell (p, trk::Loop, s, "Repeat", 2, { { "Repeats", 4 } });
        cell (p, trk::Loop, 29, "Roll", 4, { { "From", 8 }, { "To", 32 } });
    }

    {
        auto& p = paintPattern (b, 1);
        // 32 quarter steps are eight bars of four beats. The lanes enter one after another: Filter
        // from the start, Space at step 17 (bar 5), Level at step 25 (bar 7) and Stutter at step
        // 29 (bar 8).
        header (p, 32, rate::R4);
        lane (p, ln::Filter, { 1, 32 }, { 4, 25, 0.25 });
        lane (p, ln::Space, { 17, 16 }, { 0.85, 5, 0.2, 0, 1, 0.1 });
        // The numbers are pairs of first step and length, so these are two separate one-step
        // blocks at 29 and 30, not one block of two steps.
        lane (p, ln::Stutter, { 29, 1, 30, 1 }, { 10 });
        lane (p, ln::Level, { 25, 8 }, { 10, 0.6, 0.2, 0, 1, 0.8 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.45f);
        // The negative amount moves Rate the opposite way to the positive Freq and Mix amounts
        // above.
        laneMod (p, ln::Level, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.3f);
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 32, rate::R8);
        lane (p, ln::Filter, { 1, 32 }, { 3, 30, 0.3 });
        lane (p, ln::Echo, { 17, 16 }, { 12, 0.35, 0.2, 0.7, 0.2, 0.1 });
        // Covers steps 31 and 32, so the stutter closes the pattern inside the Filter and Echo
        // blocks that are still running.
        lane (p, ln::Stutter, { 31, 2 }, { 7 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Filter, { 1, 16 }, { 4, 60, 0.35 });
        lane (p, ln::Level, { 1, 12 }, { 7, 0.55, 0.15, 0, 1, 0.7 });
        // Takes over where the Level block ends at step 12. The blocks shrink from two steps to
        // one and one, so the stutter starts afresh at 13, 15 and 16.
        lane (p, ln::Stutter, { 13, 2, 15, 1, 16, 1 }, { 7, 0.5 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        auto& p = paintPattern (b, 4);
        // Steps 1 to 12 have no block in this pattern. The filter takes the last four steps and
        // the stutter the last two of those.
        lane (p, ln::Filter, { 13, 4 }, { 3, 40, 0.35 });
        lane (p, ln::Stutter, { 15, 2 }, { 4, 0.4 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        // Unlike the other paint patterns of this preset, this one has no laneMod, so both blocks
        // hold their values over the 16 steps.
        lane (p, ln::Filter, { 1, 16 }, { 0, 350, 0.3 });
        lane (p, ln::Space, { 1, 16 }, { 0.8, 4, -0.2, 0, 1, 0.25 });
    }
    {
        auto& p = paintPattern (b, 6);
        // 24 eighth triplets are two bars of twelve steps. Level therefore enters with the second
        // bar at 13, and the stutter at 22 fills the last beat of three steps.
        header (p, 24, rate::R8T);
        lane (p, ln::Filter, { 1, 24 }, { 3, 30, 0.3 });
        lane (p, ln::Level, { 13, 12 }, { 8, 0.5, 0.15, 0, 1, 0.75 });
        lane (p, ln::Stutter, { 22, 3 }, { 5 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        auto& p = paintPattern (b, 7);
        // Same length and rate as slice pattern 7, so step numbers mean the same place in both:
        // Space enters at 17 together with the first Repeat cell there.
        header (p, 32, rate::R16);
        lane (p, ln::Filter, { 1, 32 }, { 4, 25, 0.3 });
        lane (p, ln::Space, { 17, 16 }, { 0.85, 4, 0.2, 0, 1, 0.1 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Filter, { 1, 16 }, { 4, 150, 0.6 });
        // Stutter and Crush start together at step 9, half way through, and Space joins them for
        // the last four steps.
        lane (p, ln::Stutter, { 9, 8 }, { 10, 0.8, 0, 0 });
        lane (p, ln::Crush, { 9, 8 }, { 8, 14000 });
        lane (p, ln::Space, { 13, 4 }, { 0.8, 3, 0.2, 0, 1, 0.35 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.35f);
        laneMod (p, ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
        laneMod (p, ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.35f);
    }
}

// Fills slice pattern 8 and paint patterns 1 to 8. Most of the tension comes from Stutter blocks
// that shorten or rise in pitch.
void buildLastBarPanic (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    cell (slicePattern (b, 8), trk::Loop, 9, "Roll", 8, { { "From", 2 }, { "To", 32 }, { "Curve", 0.3 } });

    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Stutter, { 1, 16 }, { 13, 0.9, 0, 0, 0.3 });
        lane (p, ln::Filter, { 1, 16 }, { 3, 30, 0.3 });
        lane (p, ln::Space, { 13, 4 }, { 0.8, 4, 0.1, 0, 1, 0.5 });
        laneMod (p, ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.55f);
    }
    // Block lengths of 8, 4, 2 and 2 steps fill the 16 steps, so the stutter takes a new piece
    // sooner and sooner.
    lane (paintPattern (b, 2), ln::Stutter, { 1, 8, 9, 4, 13, 2, 15, 2 }, { 10, 0.4 });
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Stutter, { 1, 4, 5, 4, 9, 4, 13, 4 }, { 10, 0.5, 0, 0 });
        // Each four-step block climbs: root, minor third, fifth, octave.
        auto& m = laneMod (p, ln::Stutter, 1, lm::Steps, "Pitch", mr::Bar, mf::Absolute, 1.0f);
        // One entry for each four-step block. Step 13 gives (12 / 4) % 4 = 3, the octave; the loop
        // runs to 32, so the modulo lays the same climb over entries 17 to 32.
        const double semitones[] = { 0, 3, 7, 12 };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Stutter, "Pitch", semitones[((s - 1) / 4) % 4]);
        lane (p, ln::Level, { 9, 8 }, { 4, 0.5, 0.1, 0, 1, 0.8 });
    }
    {
        auto& p = paintPattern (b, 4);
        lane (p, ln::Stutter, { 13, 4 }, { 7, 0.7, 0, 0 });
        laneMod (p, ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
    }
    {
        auto& p = paintPattern (b, 5);
        lane (p, ln::Filter, { 1, 14 }, { 3, 400, 0.2 });
        lane (p, ln::Stutter, { 15, 2 }, { 10 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 24, rate::R16T);
        // Six sixteenth triplets make a beat, so the first three blocks last a beat each and the
        // last beat is split into two halves of three steps.
        lane (p, ln::Stutter, { 1, 6, 7, 6, 13, 6, 19, 3, 22, 3 }, { 8, 0.3 });
        lane (p, ln::Filter, { 13, 12 }, { 3, 50, 0.3 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Stutter, { 1, 8, 9, 8, 17, 8, 25, 4, 29, 4 }, { 13 });
        lane (p, ln::Filter, { 1, 32 }, { 3, 30, 0.3 });
        // The repeated piece halves every eight steps, from 1/4 down to 1/32.
        auto& m = laneMod (p, ln::Stutter, 1, lm::Steps, "Size", mr::Bar, mf::Absolute, 1.0f);
        // Integer division picks the entry: steps 1 to 8 give 0 and steps 25 to 32 give 3, so the
        // index stays inside the four sizes. The two four-step blocks at 25 and 29 share the last
        // size.
        const double sizes[] = { 13, 10, 7, 4 };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Stutter, "Size", sizes[(s - 1) / 8]);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
    }
    {
        auto& p = paintPattern (b, 8);
        // The gap between the two blocks, steps 9 to 12, is left to Crush, which runs on to step
        // 16 under the second block.
        lane (p, ln::Stutter, { 1, 8, 13, 4 }, { 7, 0.9, 0, 0, 0.5 });
        lane (p, ln::Crush, { 9, 8 }, { 6, 9000, 0.2 });
        lane (p, ln::Filter, { 1, 16 }, { 3, 40, 0.4 });
        laneMod (p, ln::Stutter, 1, lm::BlockUp, "Pitch", mr::Bar, mf::None, 0.25f);
        laneMod (p, ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.3f);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
    }
}

// Fills slice patterns 6 and 8 and paint patterns 1 to 8; the Tape lane appears in each of those
// paint patterns.
void buildPullThePlug (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // Six eighth triplets are half a bar, so the two stops sit at the same place in each half.
        for (int s : { 3, 9 })
            cell (p, trk::Loop, s, "Stop", 1, { { "Time", 0.8 }, { "Curve", 0.3 } });
    }
    {
        auto& p = slicePattern (b, 8);
        cell (p, trk::Loop, 5, "Stop", 2, { { "Time", 0.6 }, { "Curve", -0.3 } });
        cell (p, trk::Loop, 12, "Start", 1, { { "Time", 0.7 } });
        // cell returns a reference to the new cell, so the chance can be set in the same
        // statement. This stop is the one in the pattern that is left to a chance of 50.
        cell (p, trk::Loop, 13, "Stop", 2, { { "Time", 0.3 } }).chance = 50;
        cell (p, trk::FxB, 16, "Space", 1, { { "Size", 0.6 }, { "Decay", 2 }, { "Tone", -0.1 }, { "Mix", 0.35 } });
    }

    // Sets patterns 1 to 5 to two bars of eighths before their lanes are written below. Patterns 6
    // and 7 set their own header, and 8 keeps the default.
    for (int n = 1; n <= 5; ++n)
        header (paintPattern (b, n), 16, rate::R8);
    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Tape, { 13, 4 }, { 0, 15, 0.2 });
        // Starts one step ahead of the Tape block at 13, so the reverb already holds sound when
        // the tape effect sets in, and ends one step into it.
        lane (p, ln::Space, { 12, 2 }, { 0.8, 3.5, -0.1, 0, 1, 0.45 });
    }
    lane (paintPattern (b, 2), ln::Tape, { 7, 2, 15, 2 }, { 2, 13, 0 });
    lane (paintPattern (b, 3), ln::Tape, { 1, 4 }, { 1, 15, -0.1 });
    lane (paintPattern (b, 4), ln::Tape, { 9, 8 }, { 3, 15, 0.3, 1, -1 });
    {
        auto& p = paintPattern (b, 5);
        lane (p, ln::Tape, { 1, 4 }, { 0, 13, 0.2 });
        lane (p, ln::Space, { 1, 2 }, { 0.7, 2.5, -0.1, 0, 1, 0.35 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Tape, { 5, 2, 11, 2 }, { 2, 10, 0 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        // Ten blocks of 8, 8, 4, 4, 2, 2, 1, 1, 1 and 1 steps add up to the 32 steps of the
        // pattern.
        lane (p, ln::Tape, { 1, 8, 9, 8, 17, 4, 21, 4, 25, 2, 27, 2, 29, 1, 30, 1, 31, 1, 32, 1 }, { 1, 15, -0.2 });
        lane (p, ln::Filter, { 1, 32 }, { 3, 25, 0.25 });
        // The start-up time shortens with the blocks.
        auto& m = laneMod (p, ln::Tape, 1, lm::Steps, "Time", mr::Bar, mf::Absolute, 1.0f);
        // One entry for four steps: 15 holds for steps 1 to 16, 13 for 17 to 24, 10 for 25 to 28
        // and 7 for 29 to 32. The changes fall on block starts, so no block gets a new time half
        // way.
        const double times[] = { 15, 15, 15, 15, 13, 13, 10, 7 };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Tape, "Time", times[((s - 1) / 4) % 8]);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Tape, { 3, 2, 7, 1, 10, 3, 15, 2 }, { 2, 10, 0.3 });
        // A block is addressed by its first step, so 7 and 10 have to match starts in the lane
        // call above. The blocks at 3 and 15 are given no chance here.
        blockChance (p, ln::Tape, 7, 60);
        blockChance (p, ln::Tape, 10, 70);
    }
}

// Uses paint patterns 1 to 8 and leaves the slice patterns as the default bank has them.
void buildWashedAway (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = paintPattern (b, 1);
        header (p, 32, rate::R8);
        lane (p, ln::Echo, { 1, 32 }, { 12, 0.3, 0.1, 0.8, 0.2, 0.1 });
        lane (p, ln::Space, { 9, 24 }, { 0.9, 7, 0, 0, 1, 0.1 });
        // Echo carries two modulations under the numbers 1 and 2, so Mix and Feedback both move
        // over the same 32-step block.
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.5f);
        laneMod (p, ln::Echo, 2, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.45f);
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.6f);
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 16, rate::R8);
        lane (p, ln::Space, { 4, 1, 8, 1, 12, 1, 16, 1 }, { 0.9, 6, 0, 20, 1, 0.45 });
        // Echo joins the reverb on steps 8 and 16, which is on each second of the four Space
        // blocks.
        lane (p, ln::Echo, { 8, 1, 16, 1 }, { 12, 0.5, 0, 0.8, 0.2, 0.3 });
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Echo, { 3, 1, 7, 1, 11, 1, 15, 1 }, { 7, 0.45, 0.1, 0.7, 0.3, 0.35 });
        lane (p, ln::Space, { 1, 16 }, { 0.8, 4, 0, 10, 1, 0.2 });
    }
    {
        auto& p = paintPattern (b, 4);
        header (p, 16, rate::R8);
        lane (p, ln::Echo, { 13, 4 }, { 12, 0.55, 0.1, 0.8, 0.2, 0.2 });
        lane (p, ln::Space, { 13, 4 }, { 0.9, 6, 0, 0, 1, 0.2 });
        // Both blocks start at 13 with a low mix, and the same modulation on each brings echo and
        // reverb up side by side.
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        lane (p, ln::Filter, { 1, 16 }, { 1, 700, 0.2 });
        lane (p, ln::Space, { 1, 16 }, { 0.9, 6, -0.2, 30, 1, 0.45 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        // Steps 3, 6, 9 and 12 are the last of each group of three eighth triplets. Space is added
        // on the last of them alone.
        lane (p, ln::Echo, { 3, 1, 6, 1, 9, 1, 12, 1 }, { 8, 0.55, 0, 1, 0.5, 0.35 });
        lane (p, ln::Space, { 12, 1 }, { 0.8, 4, 0, 0, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Echo, { 1, 32 }, { 9, 0.3, 0.2, 0.7, 0.3, 0.1 });
        lane (p, ln::Filter, { 1, 32 }, { 3, 30, 0.2 });
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.4f);
        laneMod (p, ln::Echo, 2, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Space, { 1, 16 }, { 0.9, 5, 0, 0, 1, 0.4 });
        // The values go by position: keep takes the fifth place so that 0.7 lands in the sixth.
        lane (p, ln::Reverse, { 5, 4, 13, 4 }, { 13, 0, 0, 0.2, keep, 0.7 });
        // Puts Reverse behind Space in the lane order, so the pieces turned round at steps 5 to 8
        // and 13 to 16 already carry the reverb that covers the whole pattern.
        laneAfter (p, ln::Reverse, ln::Space);
        lane (p, ln::Echo, { 8, 1, 16, 1 }, { 4, 0.7, 0.2, 0.5, 0.4, 0.3 });
    }
}

} // namespace nib::factory
