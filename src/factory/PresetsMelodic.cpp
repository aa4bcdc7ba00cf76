// Melodic: vowel filters, pitch shifts, resonators, phasers and reversed tails.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

namespace nib::factory
{

// Fills in six factory presets by writing literal pattern data into the Bank that each preset
// carries. Every builder draws on two families of numbered patterns: slice patterns, whose cells
// sit on a track at a start step and span, and paint patterns, whose lanes cover blocks of steps
// given as start and length pairs. A header call comes first where a pattern gets its own step
// count and rate, then the cells or lanes, then the modulation attached to them. The builders
// share no state with each other, so one preset can be edited without touching the next.
void buildVowelChoir (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        header (p, 8, rate::R8);
        // The table is indexed by step minus one, so step 1 reads 0 and step 8 reads the final 1.
        // It needs one entry for each of the eight steps set in the header.
        const double vowels[] = { 0, 1, 3, 2, 0, 4, 3, 1 };
        for (int s = 1; s <= 8; ++s)
            cell (p, trk::Filter, s, "Vowel", 1,
                  { { "Vowel", vowels[s - 1] }, { "Reso", 0.55 }, { "Morph", s % 2 == 1 ? 0.12 : -0.12 }, { "Shift", 0 }, { "Spread", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 2);
        // Eight entries serve cells that are two steps long: k = 0 starts at step 1 and k = 7 at
        // step 15, which fills sixteen steps without overlap. Shift moves from 0 to 0.5 at k = 4,
        // which is step 9.
        const double vowels[] = { 0, 1, 2, 3, 4, 0, 1, 2 };
        for (int k = 0; k < 8; ++k)
        {
            auto& c = cell (p, trk::Filter, 2 * k + 1, "Vowel", 2,
                            { { "Vowel", vowels[k] }, { "Reso", 0.7 }, { "Morph", 0 }, { "Shift", k < 4 ? 0.0 : 0.5 } });
            // The cell reference from the line above is what ties the modulation to this one cell,
            // so each of the eight cells gets its own.
            modulate (c, trk::Filter, "Vowel", cm::Tri, 0.2f);
        }
    }
    {
        auto& p = slicePattern (b, 3);
        // Eight vowels are read twice through the modulo: step 9 gives (9 - 1) % 8 = 0 and starts
        // the table again. Only Shift, 0 up to step 8 and 0.3 after it, sets the second pass apart
        // before the random modulation.
        const double vowels[] = { 0, 2, 1, 3, 4, 2, 0, 3 };
        for (int s = 1; s <= 16; ++s)
        {
            auto& c = cell (p, trk::Filter, s, "Vowel", 1,
                            { { "Vowel", vowels[(s - 1) % 8] }, { "Reso", 0.6 }, { "Morph", 0 }, { "Shift", s <= 8 ? 0.0 : 0.3 }, { "Spread", 0.3 } });
            modulate (c, trk::Filter, "Vowel", cm::Random, 0.08f);
        }
    }
    {
        auto& p = slicePattern (b, 4);
        header (p, 8, rate::R8);
        // Start 7 with span 2 takes steps 7 and 8, the end of the eight-step pattern. A longer
        // span would run past the length set in the header.
        auto& c = cell (p, trk::Filter, 7, "Vowel", 2, { { "Vowel", 0 }, { "Reso", 0.7 }, { "Morph", 0 }, { "Shift", 0.2 }, { "Spread", 0.3 } });
        modulate (c, trk::Filter, "Vowel", cm::SawX4, 1.0f);
    }
    {
        auto& p = slicePattern (b, 5);
        header (p, 8, rate::R8);
        // The cell covers steps 1 to 4 only. The Space block of paint pattern 5 has the same start
        // and length, so the two should be moved together.
        auto& c = cell (p, trk::Filter, 1, "Vowel", 4,
                        { { "Vowel", 3 }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", -0.3 }, { "Spread", 0.4 }, { "Mix", 0.7 } });
        modulate (c, trk::Filter, "Vowel", cm::Tri, 0.25f);
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // The vowel cycles 1, 2, 3 with each triplet, as step 4 gives 1.0 + 3 % 3 = 1. Starting
        // from 1.0 also makes the expression a double, which the braced value list takes without a
        // narrowing conversion. Shift changes sign after step 6, halfway through the twelve.
        for (int s = 1; s <= 12; ++s)
            cell (p, trk::Filter, s, "Vowel", 1,
                  { { "Vowel", 1.0 + (s - 1) % 3 }, { "Reso", 0.6 }, { "Morph", 0 }, { "Shift", s <= 6 ? 0.1 : -0.2 }, { "Spread", 0.3 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R8);
        // One cell spans all 32 steps, so the Reso modulation below belongs to a single long cell
        // and not to a series of short ones.
        auto& c = cell (p, trk::Filter, 1, "Vowel", 32, { { "Vowel", 0 }, { "Reso", 0.4 }, { "Morph", 1 }, { "Shift", 0 }, { "Spread", 0.3 } });
        modulate (c, trk::Filter, "Reso", cm::Up, 0.45f);
    }
    {
        auto& p = slicePattern (b, 8);
        // The loop advances by two because every cell is two steps long; the last one starts at 15
        // and ends on 16.
        for (int s = 1; s <= 15; s += 2)
        {
            // The two flags split the odd steps three ways. Steps 1 and 9 get Shift 1.0 with Morph
            // 0.5, steps 5 and 13 get Shift 1.0 with Morph -0.5, and steps 3, 7, 11 and 15 get
            // -0.5 for both.
            const bool up = s == 1 || s == 9 || s == 5 || s == 13;
            const double morph = s == 1 || s == 9 ? 0.5 : -0.5;
            auto& c = cell (p, trk::Filter, s, "Vowel", 2,
                            { { "Vowel", 2 }, { "Reso", 0.85 }, { "Morph", morph }, { "Shift", up ? 1.0 : -0.5 }, { "Spread", 0.5 }, { "Mix", 0.7 } });
            modulate (c, trk::Filter, "Vowel", cm::Random, 0.5f);
        }
    }

    {
        // Paint patterns carry their own header, separate from the slice pattern of the same
        // number. Here the paint side runs 16 steps at R8 while slice pattern 1 runs 8 at the same
        // rate, so the vowels come round twice under one pass of these lanes.
        auto& p = paintPattern (b, 1);
        header (p, 16, rate::R8);
        lane (p, ln::Swirl, { 1, 16 }, { 2, 0.4, 0.5, 0, 0.8, 0.5 });
        lane (p, ln::Space, { 1, 16 }, { 0.6, 2.5, -0.1, 20, 1, 0.28 });
    }
    lane (paintPattern (b, 3), ln::Swirl, { 1, 16 }, { 2, 0.8, 0.4, 0, 0.8, 0.4 });
    {
        auto& p = paintPattern (b, 4);
        header (p, 8, rate::R8);
        // The pair { 8, 1 } is a start step and a length, so this block sits on the last step
        // only, under the second half of the vowel cell that starts at 7.
        lane (p, ln::Space, { 8, 1 }, { 0.6, 2.5, -0.1, 20, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 8, rate::R8);
        lane (p, ln::Space, { 1, 4 }, { 0.8, 4, -0.1, 25, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Swirl, { 1, 12 }, { 2, 0.3, 0.5, 0, 0.8, 0.5 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Space, { 1, 32 }, { 0.7, 3, -0.1, 20, 1, 0.1 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    lane (paintPattern (b, 8), ln::Swirl, { 1, 16 }, { 0, 3, 0.8, 0.6, 0.8, 0.6 });
}

void buildOctaveElevator (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        // Only the first entry names std::pair; the other braces take their type from it, which
        // makes both members int. That is why shift is cast to double below: a braced list refuses
        // a non-constant int where a double is expected.
        for (auto [s, shift] : { std::pair { 3, 12 }, { 6, 7 }, { 7, 12 }, { 11, 12 }, { 14, 7 } })
            cell (p, trk::FxA, s, "Pitch", 1, { { "Shift", (double) shift }, { "Grain", 45 } });
        cell (p, trk::FxA, 15, "Pitch", 2, { { "Shift", -12 }, { "Grain", 60 } });
    }
    {
        auto& p = slicePattern (b, 2);
        // The gate goes on every step of the Shape track, apart from the pitch cells on FxA, so
        // the steps that get no pitch cell in the next loop are still gated.
        for (int s = 1; s <= 16; ++s)
            cell (p, trk::Shape, s, "Gate", 1, { { "Length", 0.65 }, { "Attack", 0.02 }, { "Release", 0.15 } });
        // A 0 in the figure means that no pitch cell is placed at all. With eight entries read
        // twice, that leaves steps 1, 5, 9 and 13 unshifted, and the exact comparison holds
        // because the values are plain literals.
        const double figure[] = { 0, 12, 7, 12, 0, 12, 5, 12 };
        for (int s = 1; s <= 16; ++s)
        {
            const double v = figure[(s - 1) % 8];
            if (v != 0)
                cell (p, trk::FxA, s, "Pitch", 1, { { "Shift", v }, { "Grain", 40 }, { "Detune", 0.15 } });
        }
    }
    {
        auto& p = slicePattern (b, 3);
        const double shifts[] = { 12, 7, -5, 19, 12, 5, -12, 24 };
        // The index maps to even steps: i = 0 puts 12 on step 2 and i = 7 puts 24 on step 16. The
        // odd steps between them stay free of pitch cells.
        for (int i = 0; i < 8; ++i)
            cell (p, trk::FxA, 2 * (i + 1), "Pitch", 1, { { "Shift", shifts[i] }, { "Grain", 40 }, { "Detune", 0.1 } });
    }
    {
        auto& p = slicePattern (b, 4);
        auto& c = cell (p, trk::FxA, 13, "Pitch", 4, { { "Shift", 0 }, { "Grain", 40 } });
        modulate (c, trk::FxA, "Shift", cm::Up, 0.5f);
    }
    {
        auto& p = slicePattern (b, 5);
        // Both cells start at step 1 and span eight steps, but they sit on different tracks, so
        // the low filter works alongside the octave drop and does not replace it.
        cell (p, trk::FxA, 1, "Pitch", 8, { { "Shift", -12 }, { "Grain", 60 } });
        cell (p, trk::Filter, 1, "Low", 8, { { "Freq", 2500 }, { "Reso", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // The twelve steps form four groups of three. The first step of each group gets no cell,
        // the second goes up 12 here, and the third goes up 7 in the next loop.
        for (int s : { 2, 5, 8, 11 })
            cell (p, trk::FxA, s, "Pitch", 1, { { "Shift", 12 }, { "Grain", 45 }, { "Detune", 0.1 } });
        for (int s : { 3, 6, 9, 12 })
            cell (p, trk::FxA, s, "Pitch", 1, { { "Shift", 7 }, { "Grain", 45 }, { "Detune", 0.1 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // The two halves use different tracks: this cell holds steps 1 to 16 on FxB, and the FxA
        // cell takes over from 17 to 32. Paint pattern 7 starts its Echo block at 17 as well, so
        // that split point appears in both patterns.
        cell (p, trk::FxB, 1, "Pitch", 16, { { "Shift", -12 }, { "Grain", 60 }, { "Detune", 0 }, { "Feedback", 0 }, { "Mix", 0.35 } });
        auto& c = cell (p, trk::FxA, 17, "Pitch", 16, { { "Shift", 0 }, { "Grain", 50 }, { "Detune", 0.1 } });
        modulate (c, trk::FxA, "Shift", cm::Stairs3, 0.5f);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // Every step has its own cell with a base Shift of 0, which leaves the movement to the
            // random modulation. Feedback is 0.4 on steps 4, 8, 12 and 16 and 0 elsewhere.
            auto& c = cell (p, trk::FxA, s, "Pitch", 1,
                            { { "Shift", 0 }, { "Grain", 35 }, { "Detune", 0.2 }, { "Feedback", s % 4 == 0 ? 0.4 : 0.0 } });
            modulate (c, trk::FxA, "Shift", cm::Random, 0.5f);
        }
    }

    lane (paintPattern (b, 1), ln::Echo, { 1, 16 }, { 12, 0.4, -0.15, 0.7, 0.1, 0.22 });
    // Lane values are positional, so a slot cannot simply be skipped. The keep entry takes the
    // fifth place so that 0.3 still lands in the sixth.
    lane (paintPattern (b, 3), ln::Echo, { 4, 1, 12, 1 }, { 9, 0.4, -0.1, 0.7, keep, 0.3 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Echo, { 6, 1, 12, 1 }, { 8, 0.4, -0.1, 0.7, keep, 0.3 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Echo, { 17, 16 }, { 12, 0.35, -0.1, 0.7, keep, 0.1 });
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Pitch, { 5, 4, 13, 4 }, { { "Shift", 12 }, { "Detune", 0.2 }, { "Feedback", 0.3 }, { "Mix", 0.6 } });
        // The shift steps through octave up, octave down, fifth and two octaves.
        auto& m = laneMod (p, ln::Pitch, 1, lm::Steps, "Shift", mr::Bar, mf::Absolute, 1.0f);
        // The figure is written in the same units as the Shift values above and goes through
        // laneValue before it is stored. Its four entries repeat across the 32 stored steps, so
        // step 5 reads 12 again.
        const double figure[] = { 12, -12, 7, 24 };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Pitch, "Shift", figure[(s - 1) % 4]);
    }
}

void buildResonantGuests (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        header (p, 16, rate::R8);
        // Eight notes drive cells of two steps each, starting at 1, 3, 5 and so on to 15, so the
        // table and the span together fill the sixteen steps.
        const double notes[] = { 45, 45, 48, 45, 52, 50, 48, 43 };
        for (int k = 0; k < 8; ++k)
            cell (p, trk::FxA, 2 * k + 1, "Reso", 2, { { "Note", notes[k] }, { "Decay", 0.62 }, { "Chord", 2 }, { "Mix", 0.5 } });
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 16, rate::R8);
        // The two tables run in parallel and need equal lengths. The cells start at steps 1, 5, 9
        // and 13 and last four steps each, and the chord value changes from 3 to 4 at step 9.
        const double notes[] = { 45, 45, 48, 45 };
        const double chords[] = { 3, 3, 4, 4 };
        for (int k = 0; k < 4; ++k)
            cell (p, trk::FxA, 4 * k + 1, "Reso", 4, { { "Note", notes[k] }, { "Decay", 0.8 }, { "Chord", chords[k] }, { "Mix", 0.55 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // The figure plays twice in sixteen steps. Chord is 3 on steps 1, 5, 9 and 13, where s % 4
        // is 1, and 0 on the others.
        const double figure[] = { 57, 60, 64, 57, 62, 65, 60, 55 };
        for (int s = 1; s <= 16; ++s)
            cell (p, trk::FxA, s, "Reso", 1,
                  { { "Note", figure[(s - 1) % 8] }, { "Decay", 0.4 }, { "Chord", s % 4 == 1 ? 3.0 : 0.0 }, { "Tone", 0.2 }, { "Mix", 0.4 } });
    }
    cell (slicePattern (b, 4), trk::FxA, 13, "Reso", 4,
          { { "Note", 45 }, { "Decay", 0.75 }, { "Chord", 6 }, { "Tone", 0.1 }, { "Spread", 0.5 }, { "Mix", 0.45 } });
    {
        auto& p = slicePattern (b, 5);
        header (p, 16, rate::R8);
        // The resonator takes steps 1 and 2, and the low filter below starts at 3 with span 14,
        // which ends on step 16. Changing one span means moving the other to keep them end to end.
        cell (p, trk::FxA, 1, "Reso", 2, { { "Note", 45 }, { "Decay", 0.85 }, { "Chord", 2 }, { "Tone", -0.2 }, { "Spread", 0.4 }, { "Mix", 0.4 } });
        cell (p, trk::Filter, 3, "Low", 14, { { "Freq", 600 }, { "Reso", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // Six two-step cells fill the twelve steps, so the notes move in pairs against the groups
        // of three: the second cell starts on step 3 and runs into step 4.
        const double notes[] = { 45, 52, 57, 48, 55, 60 };
        for (int k = 0; k < 6; ++k)
            cell (p, trk::FxA, 2 * k + 1, "Reso", 2, { { "Note", notes[k] }, { "Decay", 0.6 }, { "Chord", 2 }, { "Mix", 0.42 } });
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 15; s += 2)
        {
            auto& c = cell (p, trk::FxA, s, "Reso", 2,
                            { { "Note", 57 }, { "Decay", 0.55 }, { "Chord", 4 }, { "Tone", 0.2 }, { "Spread", 0.6 }, { "Mix", 0.38 } });
            // Note and Chord are modulated separately on the same cell, with the Note amount much
            // the smaller at 0.08 against 0.4.
            modulate (c, trk::FxA, "Note", cm::Random, 0.08f);
            modulate (c, trk::FxA, "Chord", cm::Random, 0.4f);
        }
    }

    {
        auto& p = paintPattern (b, 1);
        header (p, 16, rate::R8);
        lane (p, ln::Space, { 1, 16 }, { 0.7, 3, 0, 0, 1, 0.22 });
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 16, rate::R8);
        lane (p, ln::Reso, { 1, 16 }, { 45, 2, 0.7, 0, 0.4, 0.5 });
        // The result must be bound by reference, since the loop below writes into the stored
        // modulation. A plain auto would fill a local copy and leave the pattern unchanged.
        auto& m = laneMod (p, ln::Reso, 1, lm::Steps, "Note", mr::Bar, mf::Absolute, 1.0f);
        // These values go straight into the step array, without laneValue, so they are already on
        // the array's own scale and cannot be mixed with note numbers. They rise and fall like the
        // notes of slice pattern 1: 0.3 stands where 45 does there, 0.35 where 48 does and 0.4
        // where 52 does.
        const float curve[] = { 0.3f, 0.3f, 0.35f, 0.3f, 0.4f, 0.37f, 0.35f, 0.27f };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = curve[(s - 1) % 8];
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        lane (p, ln::Space, { 1, 4 }, { 0.7, 3, 0, 0, 1, 0.25 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Reso, { 1, 32 }, { 45, 2, 0.45, 0, 0.4, 0.35 });
        // A slow rising line, each note held for four steps.
        auto& m = laneMod (p, ln::Reso, 1, lm::Steps, "Note", mr::Bar, mf::Absolute, 1.0f);
        // Integer division by four picks the entry: steps 1 to 4 read 45, step 5 reads 48 and step
        // 32 reads index 31 / 4 = 7. The table therefore needs exactly eight entries to cover 32
        // steps.
        const double figure[] = { 45, 48, 50, 52, 55, 57, 60, 64 };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Reso, "Note", figure[(s - 1) / 4]);
        // The Note line above already uses number 1 on this lane, so the Decay rise takes number
        // 2.
        laneMod (p, ln::Reso, 2, lm::BlockUp, "Decay", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 8);
        // The block starts at 9 and lasts eight steps, so the first half of the pattern has only
        // the slice cells.
        lane (p, ln::Reso, { 9, 8 }, { 69, 1, 0.5, 0.3, 0.6, 0.3 });
        laneMod (p, ln::Reso, 1, lm::Random, "Note", mr::N16, mf::None, 0.1f);
    }
}

void buildPhaseGarden (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // Phase cells span two steps and the flanges below take the third, so steps 1 and 2 are
        // phased and step 3 is flanged, and likewise in each later group. Both kinds share the FxA
        // track, so a longer Phase span would run into the flange.
        for (int s : { 1, 4, 7, 10 })
            cell (p, trk::FxA, s, "Phase", 2, { { "Rate", 0.8 }, { "Depth", 0.8 }, { "Feedback", 0.6 }, { "Spread", 0.5 } });
        for (int s : { 3, 6, 9, 12 })
            cell (p, trk::FxA, s, "Flange", 1, { { "Rate", 0.2 }, { "Depth", 0.7 }, { "Feedback", 0.5 }, { "Spread", 0.4 } });
    }

    {
        auto& p = paintPattern (b, 1);
        header (p, 32, rate::R16);
        // The two blocks cover steps 1 to 12 and 17 to 32 and leave 13 to 16 open. The first
        // Filter block fills that gap, while the second, from 29 to 32, lies on top of the swirl.
        // Echo falls on the last step of each half.
        lane (p, ln::Swirl, { 1, 12, 17, 16 }, { 0, 0.25, 0.8, 0.55, 0.6, 0.9 });
        lane (p, ln::Filter, { 13, 4, 29, 4 }, { 2, 700, 0.45 });
        lane (p, ln::Echo, { 16, 1, 32, 1 }, { 12, 0.55, -0.1, 0.8, 0.2, 0.45 });
        laneMod (p, ln::Swirl, 1, lm::Sine, "Rate", mr::Bars4, mf::None, 0.2f);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 32, rate::R16);
        lane (p, ln::Swirl, { 1, 32 }, { 1, 0.12, 0.85, 0.6, 0.5, 0.8 });
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Swirl, { 1, 16 }, { 0, 1.2, 0.8, 0.6, 0.6, 0.85 });
        lane (p, ln::Echo, { 5, 1, 13, 1 }, { 9, 0.45, -0.1, 0.8, 0.2, 0.35 });
        // The amount is negative here, unlike the other lane modulations in this builder.
        laneMod (p, ln::Swirl, 1, lm::Square, "Depth", mr::N8, mf::None, -0.5f);
    }
    {
        auto& p = paintPattern (b, 4);
        lane (p, ln::Swirl, { 13, 4 }, { 1, 0.3, 0.85, 0.7, 0.5, 0.8 });
        laneMod (p, ln::Swirl, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, 0.4f);
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        lane (p, ln::Filter, { 1, 16 }, { 3, 250, 0.3 });
        lane (p, ln::Swirl, { 1, 16 }, { 0, 0.1, 0.9, 0.5, 0.7, 0.8 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Swirl, { 1, 12 }, { 2, 0.3, 0.5, 0, 0.8, 0.5 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Swirl, { 1, 32 }, { 0, 0.15, 0.4, 0.3, 0.6, 0.8 });
        lane (p, ln::Filter, { 1, 32 }, { 3, 30, 0.25 });
        // Three rises run over the same 32 steps. Depth and Rate both belong to Swirl and so take
        // numbers 1 and 2, while the Filter lane starts its own numbering at 1.
        laneMod (p, ln::Swirl, 1, lm::BlockUp, "Depth", mr::Bar, mf::None, 0.5f);
        laneMod (p, ln::Swirl, 2, lm::BlockUp, "Rate", mr::Bar, mf::None, 0.3f);
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Swirl, { 1, 16 }, { 1, 0.5, 0.9, 0.7, 0.8, 0.9 });
        // The filter takes the second pair of steps in every group of four: 3 and 4, 7 and 8, 11
        // and 12, 15 and 16. The echoes on 8 and 16 therefore fall inside filtered blocks.
        lane (p, ln::Filter, { 3, 2, 7, 2, 11, 2, 15, 2 }, { 7, 800, 0.6 });
        lane (p, ln::Echo, { 8, 1, 16, 1 }, { 9, 0.5, -0.1, 0.8, 0.3, 0.35 });
        laneMod (p, ln::Swirl, 1, lm::Random, "Rate", mr::N16, mf::None, 0.4f);
        laneMod (p, ln::Filter, 1, lm::Random, "Freq", mr::N16, mf::None, 0.3f);
    }
}

void buildBackwardsGlance (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // These single steps leave room for the two-step cell at 7 below, so steps 6 to 9 are
        // reversed without a break. Step 12 is placed separately because its Tune is -12.
        for (int s : { 3, 6, 9 })
            cell (p, trk::Loop, s, "Reverse", 1, { { "Part", 1 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.15 } });
        cell (p, trk::Loop, 7, "Reverse", 2, { { "Part", 2 } });
        cell (p, trk::Loop, 12, "Reverse", 1, { { "Part", 1 }, { "Tune", -12 }, { "Decay", 0 }, { "Smooth", 0.15 } });
    }
    {
        auto& p = slicePattern (b, 8);
        cell (p, trk::Loop, 9, "PingPong", 4, { { "Part", 4 } });
        cell (p, trk::Loop, 15, "Reverse", 2, { { "Part", 4 }, { "Tune", 12 } });
    }

    {
        auto& p = paintPattern (b, 1);
        header (p, 16, rate::R8);
        // Space repeats this block list exactly, so the reverb opens on the same steps as the
        // reversal. An edit to one list needs the same edit in the other.
        lane (p, ln::Reverse, { 3, 2, 7, 2, 13, 4 }, { 13, 0, 0, 0.15 });
        lane (p, ln::Space, { 3, 2, 7, 2, 13, 4 }, { 0.7, 3, 0, 0, 1, 0.35 });
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 16, rate::R8);
        lane (p, ln::Reverse, { 1, 16 }, { 15, 0, 0, 0.2, keep, 0.6 });
    }
    {
        auto& p = paintPattern (b, 3);
        // Steps 7 and 8 are two blocks of one step each, whereas 15 and 16 form a single block of
        // length 2.
        lane (p, ln::Reverse, { 3, 1, 7, 1, 8, 1, 11, 1, 15, 2 }, { 7, 0, 0, 0.15 });
        lane (p, ln::Space, { 8, 1, 16, 1 }, { 0.6, 2, 0, 0, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 4);
        header (p, 16, rate::R8);
        // Space and Reverse share the block at 15 and 16. The order set at the end of this scope
        // has an effect only where both lanes are active, so the two blocks need to stay aligned.
        lane (p, ln::Space, { 15, 2 }, { 0.8, 3, 0, 0, 1, 0.4 });
        lane (p, ln::Reverse, { 15, 2 }, { 13, 0, 0, 0.15 });
        // Reverse the reverb tail rather than reverberate the reversed signal.
        laneAfter (p, ln::Reverse, ln::Space);
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        lane (p, ln::Reverse, { 1, 4 }, { 15, 0, 0.3, 0.2, keep, 0.7 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        // The two blocks match the first and last reversed cells of slice pattern 6, on steps 3
        // and 12.
        lane (p, ln::Space, { 3, 1, 12, 1 }, { 0.7, 2.5, 0, 0, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        // Four blocks of eight steps are used in place of one of 32, so each block boundary falls
        // where the Size value below changes, at steps 9, 17 and 25.
        lane (p, ln::Reverse, { 1, 8, 9, 8, 17, 8, 25, 8 }, { 15, 0, 0, 0.15, keep, 0.7 });
        lane (p, ln::Space, { 1, 32 }, { 0.7, 3, 0, 0, 1, 0.1 });
        // The reversed pieces shrink from 1/2 to 1/16, eight steps each.
        auto& m = laneMod (p, ln::Reverse, 1, lm::Steps, "Size", mr::Bar, mf::Absolute, 1.0f);
        const double sizes[] = { 15, 13, 10, 7 };
        for (int i = 1; i <= 32; ++i)
            m.v[(size_t) (i - 1)] = laneValue (ln::Reverse, "Size", sizes[(i - 1) / 8]);
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Reverse, { 1, 2, 4, 1, 6, 3, 10, 2, 13, 1, 14, 3 }, { 10, 0, 0, 0.1 });
        laneMod (p, ln::Reverse, 1, lm::Random, "Tune", mr::N16, mf::None, 0.3f);
        // Each number must be the start step of a block in the Reverse list above, where the
        // starts are 1, 4, 6, 10, 13 and 14. The blocks at 1, 6 and 13 are given no chance value
        // here.
        for (int s : { 4, 10, 14 })
            blockChance (p, ln::Reverse, s, 60);
    }
}

void buildTalkingSteps (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        header (p, 16, rate::R8);
        cell (p, trk::Shape, 1, "Wobble", 16, { { "Cycles", 8 }, { "Depth", 0.35 }, { "Shape", 0.3 }, { "Phase", 0 }, { "Stereo", 0.5 } });
        for (int k = 0; k < 8; ++k)
        {
            // The vowel index wraps at five: k = 0 to 7 gives 3, 4, 0, 1, 2, 3, 4, 0. The
            // remainder is taken on integers and only then cast, because % does not work on
            // doubles.
            auto& c = cell (p, trk::Filter, 2 * k + 1, "Vowel", 2,
                            { { "Vowel", (double) ((3 + k) % 5) }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", 0 }, { "Spread", 0.4 } });
            modulate (c, trk::Filter, "Vowel", cm::Random, 0.3f);
            modulate (c, trk::Filter, "Reso", cm::Arc, 0.2f);
        }
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 16, rate::R8);
        cell (p, trk::Shape, 1, "Wobble", 16, { { "Cycles", 4 }, { "Depth", 0.3 }, { "Shape", 0.6 }, { "Phase", 0.25 }, { "Stereo", 0.5 } });
        for (int k = 0; k < 8; ++k)
        {
            // Multiplication and remainder run left to right, so this is (3 * k) % 5. It visits 0,
            // 3, 1, 4, 2 and then repeats from 0, passing through all five vowels before any comes
            // back.
            auto& c = cell (p, trk::Filter, 2 * k + 1, "Vowel", 2,
                            { { "Vowel", (double) (3 * k % 5) }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0.5 }, { "Spread", 0.4 }, { "Mix", 0.7 } });
            modulate (c, trk::Filter, "Morph", cm::Arc, 0.3f);
        }
    }
    {
        auto& p = slicePattern (b, 3);
        cell (p, trk::Shape, 1, "Wobble", 16, { { "Cycles", 16 }, { "Depth", 0.3 }, { "Shape", 0.3 }, { "Phase", 0 }, { "Stereo", 0.5 } });
        // The counter is twice the step number, so the vowels run 2, 4, 1, 3, 0 and start over at
        // step 6, where 12 % 5 is 2. A cycle of five against sixteen steps keeps the vowels from
        // lining up with the groups of four.
        int counter = 2;
        for (int s = 1; s <= 16; ++s, counter += 2)
        {
            auto& c = cell (p, trk::Filter, s, "Vowel", 1,
                            { { "Vowel", (double) (counter % 5) }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", 0.2 }, { "Spread", 0.4 } });
            modulate (c, trk::Filter, "Vowel", cm::RandomX4, 0.25f);
        }
    }
    {
        auto& p = slicePattern (b, 4);
        header (p, 16, rate::R8);
        auto& c = cell (p, trk::Filter, 13, "Vowel", 4, { { "Vowel", 0 }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0.3 }, { "Spread", 0.4 } });
        modulate (c, trk::Filter, "Vowel", cm::SquareX4, 0.75f);
        cell (p, trk::Shape, 13, "Wobble", 4, { { "Cycles", 12 }, { "Depth", 0.4 }, { "Shape", 0.5 } });
    }
    {
        auto& p = slicePattern (b, 5);
        header (p, 16, rate::R8);
        // Two vowel cells take steps 1 to 4, and the wobble then runs from 5 for twelve steps,
        // ending on 16.
        cell (p, trk::Filter, 1, "Vowel", 2, { { "Vowel", 1 }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0 }, { "Spread", 0.4 } });
        cell (p, trk::Filter, 3, "Vowel", 2, { { "Vowel", 3 }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0 }, { "Spread", 0.4 } });
        cell (p, trk::Shape, 5, "Wobble", 12, { { "Cycles", 2 }, { "Depth", 0.25 }, { "Shape", 0 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        cell (p, trk::Shape, 1, "Wobble", 12, { { "Cycles", 12 }, { "Depth", 0.35 }, { "Shape", 0.4 } });
        for (int s = 1; s <= 12; ++s)
        {
            // The remainder picks the place within each triplet: the first step gives vowel 1, the
            // second 4, and the third, where the remainder is 0, gives 2.
            const double vowel = s % 3 == 1 ? 1 : s % 3 == 2 ? 4 : 2;
            auto& c = cell (p, trk::Filter, s, "Vowel", 1,
                            { { "Vowel", vowel }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", 0.2 }, { "Spread", 0.4 }, { "Mix", 0.7 } });
            modulate (c, trk::Filter, "Morph", cm::Down, 0.2f);
        }
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R8);
        // Cycles doubles from one eight-step cell to the next, with starts at 1, 9, 17 and 25. The
        // vowel cells below are four steps long, so two of them fall under each wobble cell.
        const double cycles[] = { 2, 4, 8, 16 };
        for (int i = 0; i < 4; ++i)
            cell (p, trk::Shape, 8 * i + 1, "Wobble", 8, { { "Cycles", cycles[i] }, { "Depth", 0.35 }, { "Shape", 0.3 } });
        // Resonance and formant shift rise from cell to cell.
        for (int k = 0; k < 8; ++k)
        {
            // A straight line between two end values: k = 0 gives 0.608, k = 1 gives 0.64 and k =
            // 7 gives 0.832. The divisor is the last index, not the cell count, so the final cell
            // reaches the end value exactly. Shift uses the same form to go from -0.5 to 1.0.
            const double reso = 0.608 + ((0.832 - 0.608) * k) / 7;
            const double shift = -0.5 + ((1.0 - (-0.5)) * k) / 7;
            cell (p, trk::Filter, 4 * k + 1, "Vowel", 4,
                  { { "Vowel", (double) (3 * k % 5) }, { "Reso", reso }, { "Morph", 0.15 }, { "Shift", shift }, { "Spread", 0.4 } });
        }
    }
    {
        auto& p = slicePattern (b, 8);
        cell (p, trk::Shape, 1, "Wobble", 16, { { "Cycles", 16 }, { "Depth", 0.5 }, { "Shape", 0.6 }, { "Phase", 0 }, { "Stereo", 1 } });
        for (int s = 1; s <= 16; ++s)
        {
            // Shift alternates between 0.6 on odd steps and -0.4 on even ones, while the base
            // vowel stays at 2 and leaves the variation to the modulation.
            auto& c = cell (p, trk::Filter, s, "Vowel", 1,
                            { { "Vowel", 2 }, { "Reso", 0.85 }, { "Morph", 0 }, { "Shift", s % 2 == 1 ? 0.6 : -0.4 }, { "Spread", 0.6 } });
            modulate (c, trk::Filter, "Vowel", cm::RandomX4, 0.5f);
        }
    }

    {
        auto& p = paintPattern (b, 1);
        header (p, 16, rate::R8);
        lane (p, ln::Drive, { 1, 16 }, { 3, 0.25, 0.1, 0, -1, 0.7 });
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 16, rate::R8);
        lane (p, ln::Drive, { 1, 16 }, { 3, 0.3, 0.1, 0.1, 2, 0.7 });
    }
    lane (paintPattern (b, 3), ln::Drive, { 1, 16 }, { 3, 0.25, 0.1, 0, -1, 0.7 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Drive, { 1, 12 }, { 3, 0.25, 0.1, 0, 2, 0.7 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        // The lane's second value starts at 0.15, lower than in the other Drive lanes of this
        // preset, and a rise on Amount is added below.
        lane (p, ln::Drive, { 1, 32 }, { 3, 0.15, 0.1, 0, -1, 0.7 });
        laneMod (p, ln::Drive, 1, lm::BlockUp, "Amount", mr::Bar, mf::None, 0.3f);
    }
    lane (paintPattern (b, 8), ln::Drive, { 1, 16 }, { 2, 0.3, 0.1, 0, -3, 0.6 });
}

} // namespace nib::factory
