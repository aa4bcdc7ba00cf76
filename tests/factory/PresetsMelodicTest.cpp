/*
 * Pins the stored contents of factory banks 9 to 14 as literal tables, so a change to one of these
 * presets has to be matched here. Each test fetches one bank, compares its list of changed
 * patterns, in four of the six tests also its cell totals, and then opens one block per listed
 * pattern. In a block, a SliceCheck or PaintCheck is bound to a pattern number, with length and
 * rate where they are given, and the calls on it state what that pattern holds. Text lookups on
 * c.pattern tie some stored numbers to the words shown for them. The blocks of a test share only
 * the const reference b.
 */
#include "FactoryTestKit.h"

using namespace factorytest;
using namespace nib::factory;

TEST (FactoryVowelChoir, Tables)
{
    const auto& b = bankOf (9);
    // The S numbers in this string are those given to SliceCheck below, the P numbers those given
    // to PaintCheck. P2 is absent, so it has no block; giving it content means extending both the
    // string and the blocks.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P3 P4 P5 P6 P7 P8");
    // Both lists run from S1 to S8. The first holds the number of cells, the second the further
    // steps those cells cover, the sum of span - 1. S2 has eight cells of span 2, giving 8 and 8 *
    // 1 = 8; S5 has one cell of span 4, giving 1 and 3; S7 has one cell of span 32, giving 1 and
    // 31.
    expectCounts (b, { 8, 8, 16, 1, 1, 12, 1, 8 }, { 0, 8, 0, 1, 3, 0, 31, 8 });
    {
        // The braces end the life of each check before the next one is built and let the name c be
        // used again. An S pattern and the P pattern of the same number need not agree in length:
        // S1 has 8 steps here, P1 has 16.
        SliceCheck c (b, 1, 8, rate::R8);
        // Steps count from 1 and the table from 0, hence vowels[s - 1]. The values are choice
        // indexes, not amounts: 0 to 4 are shown as A, E, I, O, U.
        const double vowels[] = { 0, 1, 3, 2, 0, 4, 3, 1 };
        for (int s = 1; s <= 8; ++s)
            c.cell (trk::Filter, s, "Vowel", 1, { { "Vowel", vowels[s - 1] }, { "Reso", 0.55 }, { "Morph", s % 2 ? 0.12 : -0.12 }, { "Shift", 0 }, { "Spread", 0.2 } });
        // Step 6 reads vowels[5], which is 4, the last of the five vowels.
        EXPECT_EQ (cellText (c.pattern, trk::Filter, 6, "Vowel"), "U");
        // Even steps take the negative branch of the ternary, so -0.12 has to come back with its
        // sign and as a whole percentage.
        EXPECT_EQ (cellText (c.pattern, trk::Filter, 2, "Morph"), "-12 %");
    }
    {
        SliceCheck c (b, 2);
        const double vowels[] = { 0, 1, 2, 3, 4, 0, 1, 2 };
        // Eight cells of span 2 start on the odd steps 1, 3, ... 15 and so tile sixteen steps
        // without overlap. Shift changes at k = 4, which is step 9.
        for (int k = 0; k < 8; ++k)
            c.cell (trk::Filter, 2 * k + 1, "Vowel", 2, { { "Vowel", vowels[k] }, { "Reso", 0.7 }, { "Morph", 0 }, { "Shift", k < 4 ? 0.0 : 0.5 } },
                    mods ({ { "Vowel", cm::Tri, 0.2f } }));
    }
    {
        SliceCheck c (b, 3);
        // The second eight entries repeat the first eight; only Shift, 0 up to step 8 and 0.3 from
        // step 9, tells the two halves apart.
        const double vowels[] = { 0, 2, 1, 3, 4, 2, 0, 3, 0, 2, 1, 3, 4, 2, 0, 3 };
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::Filter, s, "Vowel", 1, { { "Vowel", vowels[s - 1] }, { "Reso", 0.6 }, { "Morph", 0 }, { "Shift", s <= 8 ? 0.0 : 0.3 }, { "Spread", 0.3 } },
                    mods ({ { "Vowel", cm::Random, 0.08f } }));
    }
    {
        SliceCheck c (b, 4, 8, rate::R8);
        // Start 7 with span 2 ends on step 8, the last one of this shorter pattern, so a longer
        // span would not fit.
        c.cell (trk::Filter, 7, "Vowel", 2, { { "Vowel", 0 }, { "Reso", 0.7 }, { "Morph", 0 }, { "Shift", 0.2 }, { "Spread", 0.3 } },
                mods ({ { "Vowel", cm::SawX4, 1.0f } }));
    }
    {
        SliceCheck c (b, 5, 8, rate::R8);
        c.cell (trk::Filter, 1, "Vowel", 4, { { "Vowel", 3 }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", -0.3 }, { "Spread", 0.4 }, { "Mix", 0.7 } },
                mods ({ { "Vowel", cm::Tri, 0.25f } }));
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // The remainder of s by 3 picks the vowel: steps 1, 2, 3 give 1, 2, 3 (E, I, O), and step
        // 4 starts over with 1. Shift turns from 0.1 to -0.2 at step 7, halfway through the
        // twelve.
        for (int s = 1; s <= 12; ++s)
            c.cell (trk::Filter, s, "Vowel", 1, { { "Vowel", s % 3 == 1 ? 1.0 : s % 3 == 2 ? 2.0 : 3.0 }, { "Reso", 0.6 }, { "Morph", 0 }, { "Shift", s <= 6 ? 0.1 : -0.2 }, { "Spread", 0.3 } });
    }
    {
        SliceCheck c (b, 7, 32, rate::R8);
        c.cell (trk::Filter, 1, "Vowel", 32, { { "Vowel", 0 }, { "Reso", 0.4 }, { "Morph", 1 }, { "Shift", 0 }, { "Spread", 0.3 } },
                mods ({ { "Reso", cm::Up, 0.45f } }));
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 15; s += 2)
        {
            // Morph is 0.5 at steps 1 and 9 only, while Shift is 1.0 at 1, 5, 9 and 13. Steps 5
            // and 13 therefore pair a negative Morph with the high Shift, and the whole figure
            // repeats after eight steps.
            const double morph = s == 1 || s == 9 ? 0.5 : -0.5;
            const double shift = s == 1 || s == 9 || s == 5 || s == 13 ? 1.0 : -0.5;
            c.cell (trk::Filter, s, "Vowel", 2, { { "Vowel", 2 }, { "Reso", 0.85 }, { "Morph", morph }, { "Shift", shift }, { "Spread", 0.5 }, { "Mix", 0.7 } },
                    mods ({ { "Vowel", cm::Random, 0.5f } }));
        }
    }
    {
        PaintCheck c (b, 1, 16, rate::R8);
        // A block list is written as start+length with steps from 1, so the last step is start +
        // length - 1: "1+16" covers 1 to 16. Several blocks are separated by spaces.
        c.lane (ln::Swirl, "1+16", { { "Type", 2 }, { "Rate", 0.4 }, { "Depth", 0.5 }, { "Feedback", 0 }, { "Spread", 0.8 }, { "Mix", 0.5 } });
        c.lane (ln::Space, "1+16", { { "Size", 0.6 }, { "Decay", 2.5 }, { "Tone", -0.1 }, { "Pre", 20 }, { "Width", 1 }, { "Mix", 0.28 } });
        // Type is a choice index as well; the text lookup would catch a reordering of the names
        // that leaves the stored number 2 unchanged.
        EXPECT_EQ (laneText (c.pattern, ln::Swirl, "Type"), "Chorus");
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Swirl, "1+16", { { "Type", 2 }, { "Rate", 0.8 }, { "Depth", 0.4 }, { "Feedback", 0 }, { "Spread", 0.8 }, { "Mix", 0.4 } });
    }
    {
        PaintCheck c (b, 4, 8, rate::R8);
        c.lane (ln::Space, "8+1", { { "Size", 0.6 }, { "Decay", 2.5 }, { "Tone", -0.1 }, { "Pre", 20 }, { "Width", 1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 5, 8, rate::R8);
        c.lane (ln::Space, "1+4", { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", -0.1 }, { "Pre", 25 }, { "Width", 1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Swirl, "1+12", { { "Type", 2 }, { "Rate", 0.3 }, { "Depth", 0.5 }, { "Feedback", 0 }, { "Spread", 0.8 }, { "Mix", 0.5 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Space, "1+32", { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", -0.1 }, { "Pre", 20 }, { "Width", 1 }, { "Mix", 0.1 } });
        // The second argument numbers the modulations of one lane from 1. The static Mix of 0.1
        // above and the depth of 0.35 here are checked separately, so retuning this rise can mean
        // editing both lines.
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Swirl, "1+16", { { "Type", 0 }, { "Rate", 3 }, { "Depth", 0.8 }, { "Feedback", 0.6 }, { "Spread", 0.8 }, { "Mix", 0.6 } });
    }
}

TEST (FactoryOctaveElevator, Tables)
{
    const auto& b = bankOf (10);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P3 P6 P7 P8");
    // S2 is the dense one: 16 Gate cells and 8 + 2 + 2 Pitch cells make 28, all of span 1, so its
    // second number is 0. In S5 two cells of span 8 give 7 + 7 = 14.
    expectCounts (b, { 6, 28, 8, 1, 2, 8, 2, 16 }, { 1, 0, 0, 3, 14, 0, 30, 0 });
    {
        SliceCheck c (b, 1);
        // Naming std::pair in the first entry fixes the element type, and the bare braces after it
        // convert to that type. The cast to double is needed because shift is an int variable, and
        // narrowing a non-constant int inside braces is an error.
        for (auto [s, shift] : { std::pair { 3, 12 }, { 6, 7 }, { 7, 12 }, { 11, 12 }, { 14, 7 } })
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", (double) shift }, { "Grain", 45 } });
        c.cell (trk::FxA, 15, "Pitch", 2, { { "Shift", -12 }, { "Grain", 60 } });
    }
    {
        SliceCheck c (b, 2);
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::Shape, s, "Gate", 1, { { "Length", 0.65 }, { "Attack", 0.02 }, { "Release", 0.15 } });
        // The three Pitch loops share one track, so their step sets must stay disjoint: the even
        // steps, then 3 and 11, then 7 and 15. Steps 1, 5, 9 and 13 carry a Gate but no Pitch.
        for (int s : { 2, 4, 6, 8, 10, 12, 14, 16 })
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", 12 }, { "Grain", 40 }, { "Detune", 0.15 } });
        for (int s : { 3, 11 })
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", 7 }, { "Grain", 40 }, { "Detune", 0.15 } });
        for (int s : { 7, 15 })
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", 5 }, { "Grain", 40 }, { "Detune", 0.15 } });
    }
    {
        SliceCheck c (b, 3);
        // Entry i belongs to step 2 * i + 2, so -5 sits on step 6 and 24, the largest shift in the
        // table, on step 16.
        const double shifts[] = { 12, 7, -5, 19, 12, 5, -12, 24 };
        for (int i = 0; i < 8; ++i)
            c.cell (trk::FxA, 2 * i + 2, "Pitch", 1, { { "Shift", shifts[i] }, { "Grain", 40 }, { "Detune", 0.1 } });
    }
    {
        SliceCheck c (b, 4);
        // A Shift of 0 is not a raw zero. On the 49-bin scale noted under S7 it is bin 24, stored
        // as 24.5 / 49 = 0.5, and the modulation is stated on top of that.
        c.cell (trk::FxA, 13, "Pitch", 4, { { "Shift", 0 }, { "Grain", 40 } }, mods ({ { "Shift", cm::Up, 0.5f } }));
    }
    {
        SliceCheck c (b, 5);
        c.cell (trk::FxA, 1, "Pitch", 8, { { "Shift", -12 }, { "Grain", 60 } });
        c.cell (trk::Filter, 1, "Low", 8, { { "Freq", 2500 }, { "Reso", 0.2 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // Each group of three has its first step empty, +12 on the second and +7 on the third.
        // That makes four cells per loop and the 8 in the count table.
        for (int s : { 2, 5, 8, 11 })
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", 12 }, { "Grain", 45 }, { "Detune", 0.1 } });
        for (int s : { 3, 6, 9, 12 })
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", 7 }, { "Grain", 45 }, { "Detune", 0.1 } });
    }
    {
        SliceCheck c (b, 7, 32);
        // The two cells split the 32 steps into halves on different tracks, FxB for 1 to 16 and
        // FxA for 17 to 32. Each adds 15 further steps, hence the 30 in the count table.
        c.cell (trk::FxB, 1, "Pitch", 16, { { "Shift", -12 }, { "Grain", 60 }, { "Detune", 0 }, { "Feedback", 0 }, { "Mix", 0.35 } });
        c.cell (trk::FxA, 17, "Pitch", 16, { { "Shift", 0 }, { "Grain", 50 }, { "Detune", 0.1 } }, mods ({ { "Shift", cm::Stairs3, 0.5f } }));
        // Raw access counts steps from 0, so index 0 is the step the cell call names 1.
        const auto& head = c.pattern.cell[trk::FxB][0];
        EXPECT_EQ (head.value[2], nib::realToValue (nib::Fmt::Percent, 0.0)); // not the untouched default 0
        // EXPECT_EQ on floats is exact, with no tolerance, so the expected value has to round to
        // the same float as the stored one. The bin is shift + 24, and adding a half hits its
        // centre: -12 gives 12.5 / 49.
        EXPECT_EQ (head.value[0], 12.5f / 49); // Shift -12, the centre of bin 12 of 49
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::FxA, s, "Pitch", 1, { { "Shift", 0 }, { "Grain", 35 }, { "Detune", 0.2 }, { "Feedback", s % 4 == 0 ? 0.4 : 0.0 } },
                    mods ({ { "Shift", cm::Random, 0.5f } }));
    }
    {
        PaintCheck c (b, 1);
        c.lane (ln::Echo, "1+16", { { "Time", 12 }, { "Feedback", 0.4 }, { "Tone", -0.15 }, { "Cross", 0.7 }, { "Spread", 0.1 }, { "Mix", 0.22 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Echo, "4+1 12+1", { { "Time", 9 }, { "Feedback", 0.4 }, { "Tone", -0.1 }, { "Cross", 0.7 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Echo, "6+1 12+1", { { "Time", 8 }, { "Feedback", 0.4 }, { "Tone", -0.1 }, { "Cross", 0.7 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 7, 32);
        c.lane (ln::Echo, "17+16", { { "Time", 12 }, { "Feedback", 0.35 }, { "Tone", -0.1 }, { "Cross", 0.7 }, { "Mix", 0.1 } });
        c.mod (ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Pitch, "5+4 13+4", { { "Shift", 12 }, { "Detune", 0.2 }, { "Feedback", 0.3 }, { "Mix", 0.6 } });
        // The raw steps are bin centres on the 49-bin Shift scale: 36.5, 12.5, 31.5 and 48.5 over
        // 49, that is +12, -12, +7 and +24. The loop repeats these four values eight times to fill
        // 32 entries.
        std::vector<float> steps;
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.744898f, 0.255102f, 0.642857f, 0.989796f }[s % 4]);
        // In these tables a Steps modulation comes with mf::Absolute, depth 1.0 and its own list
        // of values, while the other shapes use mf::None and have no list.
        c.mod (ln::Pitch, 1, lm::Steps, "Shift", mr::Bar, mf::Absolute, 1.0f, steps);
    }
}

TEST (FactoryResonantGuests, Tables)
{
    const auto& b = bankOf (11);
    // S7 is missing here and has 0 in both count lists, so what this bank holds under number 7 is
    // in P7 alone.
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S8 P1 P2 P5 P7 P8");
    expectCounts (b, { 8, 4, 16, 1, 2, 6, 0, 8 }, { 8, 12, 0, 3, 14, 6, 0, 8 });
    {
        SliceCheck c (b, 1, 16, rate::R8);
        // Cell k starts on step 2 * k + 1, so the last note, 43, belongs to step 15 and is shown
        // as G1. That places note 60 at C3 in this naming.
        const double notes[] = { 45, 45, 48, 45, 52, 50, 48, 43 };
        for (int k = 0; k < 8; ++k)
            c.cell (trk::FxA, 2 * k + 1, "Reso", 2, { { "Note", notes[k] }, { "Decay", 0.62 }, { "Chord", 2 }, { "Mix", 0.5 } });
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 15, "Note"), "G1");
    }
    {
        SliceCheck c (b, 2, 16, rate::R8);
        // The first two cells hold equal values but are two cells of span 4, not one of span 8.
        // The count table sees the difference: 4 cells and 4 * 3 = 12 further steps.
        c.cell (trk::FxA, 1, "Reso", 4, { { "Note", 45 }, { "Decay", 0.8 }, { "Chord", 3 }, { "Mix", 0.55 } });
        c.cell (trk::FxA, 5, "Reso", 4, { { "Note", 45 }, { "Decay", 0.8 }, { "Chord", 3 }, { "Mix", 0.55 } });
        c.cell (trk::FxA, 9, "Reso", 4, { { "Note", 48 }, { "Decay", 0.8 }, { "Chord", 4 }, { "Mix", 0.55 } });
        c.cell (trk::FxA, 13, "Reso", 4, { { "Note", 45 }, { "Decay", 0.8 }, { "Chord", 4 }, { "Mix", 0.55 } });
    }
    {
        SliceCheck c (b, 3);
        const double notes[] = { 57, 60, 64, 57, 62, 65, 60, 55 };
        // The eight notes run twice, and steps 1, 5, 9 and 13 take chord 3 while the rest take 0.
        // Step 13 reads notes[12 % 8], which is 62 and shown as D3, with a Minor chord; step 16
        // has remainder 0 and shows Unison.
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::FxA, s, "Reso", 1, { { "Note", notes[(s - 1) % 8] }, { "Decay", 0.4 }, { "Chord", s % 4 == 1 ? 3.0 : 0.0 }, { "Tone", 0.2 }, { "Mix", 0.4 } });
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 13, "Note"), "D3");
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 13, "Chord"), "Minor");
        EXPECT_EQ (cellText (c.pattern, trk::FxA, 16, "Chord"), "Unison");
    }
    {
        SliceCheck c (b, 4);
        c.cell (trk::FxA, 13, "Reso", 4, { { "Note", 45 }, { "Decay", 0.75 }, { "Chord", 6 }, { "Tone", 0.1 }, { "Spread", 0.5 }, { "Mix", 0.45 } });
    }
    {
        SliceCheck c (b, 5, 16, rate::R8);
        // The cells meet without overlapping, steps 1 and 2 on FxA and then 3 to 16 on Filter.
        // Their further steps are 1 + 13 = 14.
        c.cell (trk::FxA, 1, "Reso", 2, { { "Note", 45 }, { "Decay", 0.85 }, { "Chord", 2 }, { "Tone", -0.2 }, { "Spread", 0.4 }, { "Mix", 0.4 } });
        c.cell (trk::Filter, 3, "Low", 14, { { "Freq", 600 }, { "Reso", 0.2 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        const double notes[] = { 45, 52, 57, 48, 55, 60 };
        for (int k = 0; k < 6; ++k)
            c.cell (trk::FxA, 2 * k + 1, "Reso", 2, { { "Note", notes[k] }, { "Decay", 0.6 }, { "Chord", 2 }, { "Mix", 0.42 } });
    }
    {
        SliceCheck c (b, 8);
        for (int s = 1; s <= 15; s += 2)
            c.cell (trk::FxA, s, "Reso", 2, { { "Note", 57 }, { "Decay", 0.55 }, { "Chord", 4 }, { "Tone", 0.2 }, { "Spread", 0.6 }, { "Mix", 0.38 } },
                    mods ({ { "Note", cm::Random, 0.08f }, { "Chord", cm::Random, 0.4f } }));
    }
    {
        PaintCheck c (b, 1, 16, rate::R8);
        c.lane (ln::Space, "1+16", { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.22 } });
        // A displayed zero need not be a raw zero, so two stored values are compared directly. Pre
        // goes through the pre-delay conversion, and Tone 0 is stored as 0.5, the raw midpoint.
        EXPECT_EQ (c.pattern.lane[ln::Space].value[3], nib::realToValue (nib::Fmt::PreDelayMs, 0.0));
        EXPECT_EQ (c.pattern.lane[ln::Space].value[2], 0.5f);
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Reso, "1+16", { { "Note", 45 }, { "Chord", 2 }, { "Decay", 0.7 }, { "Tone", 0 }, { "Spread", 0.4 }, { "Mix", 0.5 } });
        // These are round raw values, unlike the bin centres used in P7 below. The remainder by 8
        // plays the list four times over the 32 entries.
        std::vector<float> steps;
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.3f, 0.3f, 0.35f, 0.3f, 0.4f, 0.37f, 0.35f, 0.27f }[s % 8]);
        c.mod (ln::Reso, 1, lm::Steps, "Note", mr::Bar, mf::Absolute, 1.0f, steps);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Space, "1+4", { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.25 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Reso, "1+32", { { "Note", 45 }, { "Chord", 2 }, { "Decay", 0.45 }, { "Tone", 0 }, { "Spread", 0.4 }, { "Mix", 0.35 } });
        // The eight literals are centres on a scale of 73 bins: 21.5, 24.5, 26.5, 28.5, 31.5,
        // 33.5, 36.5 and 40.5 over 73. Dividing s by 4 holds each for four entries, so the list is
        // passed through once and keeps rising.
        std::vector<float> steps;
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.294521f, 0.335616f, 0.363014f, 0.390411f, 0.431507f, 0.458904f, 0.5f, 0.554795f }[s / 4]);
        c.mod (ln::Reso, 1, lm::Steps, "Note", mr::Bar, mf::Absolute, 1.0f, steps);
        c.mod (ln::Reso, 2, lm::BlockUp, "Decay", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Reso, "9+8", { { "Note", 69 }, { "Chord", 1 }, { "Decay", 0.5 }, { "Tone", 0.3 }, { "Spread", 0.6 }, { "Mix", 0.3 } });
        c.mod (ln::Reso, 1, lm::Random, "Note", mr::N16, mf::None, 0.1f);
    }
}

TEST (FactoryPhaseGarden, Tables)
{
    const auto& b = bankOf (12);
    // This bank has no count table; its single S pattern is covered cell by cell in the S6 block.
    EXPECT_EQ (changedPatterns (b), "S6 P1 P2 P3 P4 P5 P6 P7 P8");
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // Phase cells of span 2 cover 1-2, 4-5, 7-8 and 10-11, and the Flange cells fill 3, 6, 9
        // and 12. Both use FxA, so a longer Phase span would run into the next Flange.
        for (int s : { 1, 4, 7, 10 })
            c.cell (trk::FxA, s, "Phase", 2, { { "Rate", 0.8 }, { "Depth", 0.8 }, { "Feedback", 0.6 }, { "Spread", 0.5 } });
        for (int s : { 3, 6, 9, 12 })
            c.cell (trk::FxA, s, "Flange", 1, { { "Rate", 0.2 }, { "Depth", 0.7 }, { "Feedback", 0.5 }, { "Spread", 0.4 } });
    }
    {
        PaintCheck c (b, 1, 32);
        // Swirl pauses for steps 13 to 16, where the first Filter block stands in for it. The
        // second half differs: "17+16" runs through to 32, so Swirl and Filter overlap on 29 to
        // 32. Echo takes the last step of each Filter block.
        c.lane (ln::Swirl, "1+12 17+16", { { "Type", 0 }, { "Rate", 0.25 }, { "Depth", 0.8 }, { "Feedback", 0.55 }, { "Spread", 0.6 }, { "Mix", 0.9 } });
        c.lane (ln::Filter, "13+4 29+4", { { "Type", 2 }, { "Freq", 700 }, { "Reso", 0.45 } });
        c.lane (ln::Echo, "16+1 32+1", { { "Time", 12 }, { "Feedback", 0.55 }, { "Tone", -0.1 }, { "Cross", 0.8 }, { "Spread", 0.2 }, { "Mix", 0.45 } });
        c.mod (ln::Swirl, 1, lm::Sine, "Rate", mr::Bars4, mf::None, 0.2f);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 2, 32);
        c.lane (ln::Swirl, "1+32", { { "Type", 1 }, { "Rate", 0.12 }, { "Depth", 0.85 }, { "Feedback", 0.6 }, { "Spread", 0.5 }, { "Mix", 0.8 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Swirl, "1+16", { { "Type", 0 }, { "Rate", 1.2 }, { "Depth", 0.8 }, { "Feedback", 0.6 }, { "Spread", 0.6 }, { "Mix", 0.85 } });
        c.lane (ln::Echo, "5+1 13+1", { { "Time", 9 }, { "Feedback", 0.45 }, { "Tone", -0.1 }, { "Cross", 0.8 }, { "Spread", 0.2 }, { "Mix", 0.35 } });
        // The depth is negative here, so the sign is part of what is checked.
        c.mod (ln::Swirl, 1, lm::Square, "Depth", mr::N8, mf::None, -0.5f);
    }
    {
        PaintCheck c (b, 4);
        c.lane (ln::Swirl, "13+4", { { "Type", 1 }, { "Rate", 0.3 }, { "Depth", 0.85 }, { "Feedback", 0.7 }, { "Spread", 0.5 }, { "Mix", 0.8 } });
        c.mod (ln::Swirl, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, 0.4f);
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Filter, "1+16", { { "Type", 3 }, { "Freq", 250 }, { "Reso", 0.3 } });
        c.lane (ln::Swirl, "1+16", { { "Type", 0 }, { "Rate", 0.1 }, { "Depth", 0.9 }, { "Feedback", 0.5 }, { "Spread", 0.7 }, { "Mix", 0.8 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Swirl, "1+12", { { "Type", 2 }, { "Rate", 0.3 }, { "Depth", 0.5 }, { "Feedback", 0 }, { "Spread", 0.8 }, { "Mix", 0.5 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Swirl, "1+32", { { "Type", 0 }, { "Rate", 0.15 }, { "Depth", 0.4 }, { "Feedback", 0.3 }, { "Spread", 0.6 }, { "Mix", 0.8 } });
        c.lane (ln::Filter, "1+32", { { "Type", 3 }, { "Freq", 30 }, { "Reso", 0.25 } });
        // Modulation numbers start again at 1 for every lane: Swirl has 1 and 2, and Filter has
        // its own 1. Swapping the two Swirl entries would be a change to the preset, not a matter
        // of layout.
        c.mod (ln::Swirl, 1, lm::BlockUp, "Depth", mr::Bar, mf::None, 0.5f);
        c.mod (ln::Swirl, 2, lm::BlockUp, "Rate", mr::Bar, mf::None, 0.3f);
        c.mod (ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.35f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Swirl, "1+16", { { "Type", 1 }, { "Rate", 0.5 }, { "Depth", 0.9 }, { "Feedback", 0.7 }, { "Spread", 0.8 }, { "Mix", 0.9 } });
        // Each Filter block is the second half of a group of four steps. Echo falls on 8 and 16,
        // the closing steps of the second and fourth block.
        c.lane (ln::Filter, "3+2 7+2 11+2 15+2", { { "Type", 7 }, { "Freq", 800 }, { "Reso", 0.6 } });
        c.lane (ln::Echo, "8+1 16+1", { { "Time", 9 }, { "Feedback", 0.5 }, { "Tone", -0.1 }, { "Cross", 0.8 }, { "Spread", 0.3 }, { "Mix", 0.35 } });
        c.mod (ln::Swirl, 1, lm::Random, "Rate", mr::N16, mf::None, 0.4f);
        c.mod (ln::Filter, 1, lm::Random, "Freq", mr::N16, mf::None, 0.3f);
        EXPECT_EQ (laneText (c.pattern, ln::Filter, "Type"), "Comb");
    }
}

TEST (FactoryBackwardsGlance, Tables)
{
    const auto& b = bankOf (13);
    EXPECT_EQ (changedPatterns (b), "S6 S8 P1 P2 P3 P4 P5 P6 P7 P8");
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        // The calls are grouped by their values, not by time. On the track the order is 3, 6, 7-8,
        // 9 and 12, so the two-step cell at 7 just fits between its neighbours. Step 12 differs
        // from 3, 6 and 9 in its Tune of -12.
        for (int s : { 3, 6, 9 })
            c.cell (trk::Loop, s, "Reverse", 1, { { "Part", 1 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.15 } });
        c.cell (trk::Loop, 7, "Reverse", 2, { { "Part", 2 } });
        c.cell (trk::Loop, 12, "Reverse", 1, { { "Part", 1 }, { "Tune", -12 }, { "Decay", 0 }, { "Smooth", 0.15 } });
    }
    {
        SliceCheck c (b, 8);
        c.cell (trk::Loop, 9, "PingPong", 4, { { "Part", 4 } });
        c.cell (trk::Loop, 15, "Reverse", 2, { { "Part", 4 }, { "Tune", 12 } });
    }
    {
        PaintCheck c (b, 1, 16, rate::R8);
        // Reverse and Space use the same block list, so moving a block in one of them means moving
        // it in the other if they are to stay together.
        c.lane (ln::Reverse, "3+2 7+2 13+4", { { "Size", 13 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.15 } });
        c.lane (ln::Space, "3+2 7+2 13+4", { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.35 } });
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Reverse, "1+16", { { "Size", 15 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.2 }, { "Mix", 0.6 } });
    }
    {
        PaintCheck c (b, 3);
        // "7+1 8+1" is two blocks of one step and not the same as "7+2". The second of them
        // coincides with the first Space block.
        c.lane (ln::Reverse, "3+1 7+1 8+1 11+1 15+2", { { "Size", 7 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.15 } });
        c.lane (ln::Space, "8+1 16+1", { { "Size", 0.6 }, { "Decay", 2 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 4, 16, rate::R8);
        c.lane (ln::Space, "15+2", { { "Size", 0.8 }, { "Decay", 3 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.4 } });
        c.lane (ln::Reverse, "15+2", { { "Size", 13 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.15 } });
        // The list holds each number from 0 to 15 once. Entry 1 has moved from second place to
        // last, and the others keep their relative order.
        c.order ({ 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1 });
    }
    {
        PaintCheck c (b, 5, 16, rate::R8);
        c.lane (ln::Reverse, "1+4", { { "Size", 15 }, { "Tune", 0 }, { "Decay", 0.3 }, { "Smooth", 0.2 }, { "Mix", 0.7 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Space, "3+1 12+1", { { "Size", 0.7 }, { "Decay", 2.5 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.3 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        // Four blocks of eight touch each other without a gap, whereas Space below has a single
        // block across the same 32 steps. Joining them into "1+32" would describe a different
        // pattern.
        c.lane (ln::Reverse, "1+8 9+8 17+8 25+8", { { "Size", 15 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.15 }, { "Mix", 0.7 } });
        c.lane (ln::Space, "1+32", { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Pre", 0 }, { "Width", 1 }, { "Mix", 0.1 } });
        // The values are centres on a scale of 16 bins: 15.5, 13.5, 10.5 and 7.5 over 16, so Size
        // goes 15, 13, 10, 7. Dividing s by 8 holds each for eight entries.
        std::vector<float> steps;
        for (int s = 0; s < 32; ++s)
            steps.push_back ((const float[]) { 0.96875f, 0.84375f, 0.65625f, 0.46875f }[s / 8]);
        c.mod (ln::Reverse, 1, lm::Steps, "Size", mr::Bar, mf::Absolute, 1.0f, steps);
        c.mod (ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Reverse, "1+2 4+1 6+3 10+2 13+1 14+3", { { "Size", 10 }, { "Tune", 0 }, { "Decay", 0 }, { "Smooth", 0.1 } });
        c.mod (ln::Reverse, 1, lm::Random, "Tune", mr::N16, mf::None, 0.3f);
        // Steps 4, 10 and 14 are the first steps of the second, fourth and sixth block. Keep them
        // in line with the block list above: if a block start moves, its chance entry moves too.
        for (int s : { 4, 10, 14 })
            c.chance (ln::Reverse, s, 60);
    }
}

TEST (FactoryTalkingSteps, Tables)
{
    const auto& b = bankOf (14);
    EXPECT_EQ (changedPatterns (b), "S1 S2 S3 S4 S5 S6 S7 S8 P1 P2 P3 P6 P7 P8");
    // A long cell on one track and short cells on another add up. S1 has 1 + 8 = 9 cells and 15 +
    // 8 * 1 = 23 further steps; S7 has 4 + 8 = 12 cells and 4 * 7 + 8 * 3 = 52.
    expectCounts (b, { 9, 9, 17, 2, 3, 13, 12, 17 }, { 23, 23, 15, 6, 13, 11, 52, 15 });
    {
        SliceCheck c (b, 1, 16, rate::R8);
        c.cell (trk::Shape, 1, "Wobble", 16, { { "Cycles", 8 }, { "Depth", 0.35 }, { "Shape", 0.3 }, { "Phase", 0 }, { "Stereo", 0.5 } });
        const double vowels[] = { 3, 4, 0, 1, 2, 3, 4, 0 };
        for (int k = 0; k < 8; ++k)
            c.cell (trk::Filter, 2 * k + 1, "Vowel", 2, { { "Vowel", vowels[k] }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", 0 }, { "Spread", 0.4 } },
                    mods ({ { "Vowel", cm::Random, 0.3f }, { "Reso", cm::Arc, 0.2f } }));
    }
    {
        SliceCheck c (b, 2, 16, rate::R8);
        c.cell (trk::Shape, 1, "Wobble", 16, { { "Cycles", 4 }, { "Depth", 0.3 }, { "Shape", 0.6 }, { "Phase", 0.25 }, { "Stereo", 0.5 } });
        const double vowels[] = { 0, 3, 1, 4, 2, 0, 3, 1 };
        for (int k = 0; k < 8; ++k)
            c.cell (trk::Filter, 2 * k + 1, "Vowel", 2, { { "Vowel", vowels[k] }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0.5 }, { "Spread", 0.4 }, { "Mix", 0.7 } },
                    mods ({ { "Morph", cm::Arc, 0.3f } }));
    }
    {
        SliceCheck c (b, 3);
        c.cell (trk::Shape, 1, "Wobble", 16, { { "Cycles", 16 }, { "Depth", 0.3 }, { "Shape", 0.3 }, { "Phase", 0 }, { "Stereo", 0.5 } });
        const char* shown[] = { "I", "U", "E", "O", "A", "I", "U", "E", "O", "A", "I", "U", "E", "O", "A", "I" };
        for (int s = 1; s <= 16; ++s)
        {
            c.cell (trk::Filter, s, "Vowel", 1, { { "Vowel", (double) (2 * s % 5) }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", 0.2 }, { "Spread", 0.4 } },
                    mods ({ { "Vowel", cm::RandomX4, 0.25f } }));
            EXPECT_EQ (cellText (c.pattern, trk::Filter, s, "Vowel"), shown[s - 1]);
        }
    }
    {
        SliceCheck c (b, 4, 16, rate::R8);
        c.cell (trk::Filter, 13, "Vowel", 4, { { "Vowel", 0 }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0.3 }, { "Spread", 0.4 } },
                mods ({ { "Vowel", cm::SquareX4, 0.75f } }));
        c.cell (trk::Shape, 13, "Wobble", 4, { { "Cycles", 12 }, { "Depth", 0.4 }, { "Shape", 0.5 } });
    }
    {
        SliceCheck c (b, 5, 16, rate::R8);
        // Spans 2, 2 and 12 follow one another and fill the sixteen steps, with the last cell on
        // another track. They leave 1 + 1 + 11 = 13 further steps.
        c.cell (trk::Filter, 1, "Vowel", 2, { { "Vowel", 1 }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0 }, { "Spread", 0.4 } });
        c.cell (trk::Filter, 3, "Vowel", 2, { { "Vowel", 3 }, { "Reso", 0.8 }, { "Morph", 0 }, { "Shift", 0 }, { "Spread", 0.4 } });
        c.cell (trk::Shape, 5, "Wobble", 12, { { "Cycles", 2 }, { "Depth", 0.25 }, { "Shape", 0 } });
    }
    {
        SliceCheck c (b, 6, 12, rate::R8T);
        c.cell (trk::Shape, 1, "Wobble", 12, { { "Cycles", 12 }, { "Depth", 0.35 }, { "Shape", 0.4 } });
        const char* shown = "EUIEUIEUIEUI";
        for (int s = 1; s <= 12; ++s)
        {
            c.cell (trk::Filter, s, "Vowel", 1, { { "Vowel", s % 3 == 1 ? 1.0 : s % 3 == 2 ? 4.0 : 2.0 }, { "Reso", 0.75 }, { "Morph", 0 }, { "Shift", 0.2 }, { "Spread", 0.4 }, { "Mix", 0.7 } },
                    mods ({ { "Morph", cm::Down, 0.2f } }));
            // std::string (1, ch) builds a one-letter string, since a single char is not a string
            // to compare with. Step 2 has remainder 2, vowel 4 and the letter U.
            EXPECT_EQ (cellText (c.pattern, trk::Filter, s, "Vowel"), std::string (1, shown[s - 1]));
        }
    }
    {
        SliceCheck c (b, 7, 32, rate::R8);
        // Cycles doubles with each eight-step cell, at steps 1, 9, 17 and 25, while the vowel
        // cells below last four steps, so two of them share each Wobble.
        const double cycles[] = { 2, 4, 8, 16 };
        for (int i = 0; i < 4; ++i)
            c.cell (trk::Shape, 8 * i + 1, "Wobble", 8, { { "Cycles", cycles[i] }, { "Depth", 0.35 }, { "Shape", 0.3 } });
        const double vowels[] = { 0, 3, 1, 4, 2, 0, 3, 1 };
        // Reso climbs evenly by 0.032 from 0.608 to 0.832.
        const double resos[] = { 0.608, 0.640, 0.672, 0.704, 0.736, 0.768, 0.800, 0.832 };
        // Eight evenly spaced values from -0.5 to 1.0, each 1.5 / 7 = 3 / 14 above the last: -7/14
        // + 3/14 = -4/14, which is -2/7. The numerators are written as doubles because -2 / 7 in
        // integers would be 0.
        const double shifts[] = { -0.5, -2.0 / 7, -1.0 / 14, 1.0 / 7, 5.0 / 14, 4.0 / 7, 11.0 / 14, 1.0 };
        for (int k = 0; k < 8; ++k)
            c.cell (trk::Filter, 4 * k + 1, "Vowel", 4, { { "Vowel", vowels[k] }, { "Reso", resos[k] }, { "Morph", 0.15 }, { "Shift", shifts[k] }, { "Spread", 0.4 } });
    }
    {
        SliceCheck c (b, 8);
        c.cell (trk::Shape, 1, "Wobble", 16, { { "Cycles", 16 }, { "Depth", 0.5 }, { "Shape", 0.6 }, { "Phase", 0 }, { "Stereo", 1 } });
        // The base vowel stays at 2 on every step, so the cells differ only in Shift, 0.6 on odd
        // steps and -0.4 on even ones.
        for (int s = 1; s <= 16; ++s)
            c.cell (trk::Filter, s, "Vowel", 1, { { "Vowel", 2 }, { "Reso", 0.85 }, { "Morph", 0 }, { "Shift", s % 2 ? 0.6 : -0.4 }, { "Spread", 0.6 } },
                    mods ({ { "Vowel", cm::RandomX4, 0.5f } }));
    }
    {
        PaintCheck c (b, 1, 16, rate::R8);
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.25 }, { "Bias", 0.1 }, { "Tone", 0 }, { "Level", -1 }, { "Mix", 0.7 } });
    }
    {
        PaintCheck c (b, 2, 16, rate::R8);
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.3 }, { "Bias", 0.1 }, { "Tone", 0.1 }, { "Level", 2 }, { "Mix", 0.7 } });
    }
    {
        PaintCheck c (b, 3);
        c.lane (ln::Drive, "1+16", { { "Type", 3 }, { "Amount", 0.25 }, { "Bias", 0.1 }, { "Tone", 0 }, { "Level", -1 }, { "Mix", 0.7 } });
    }
    {
        PaintCheck c (b, 6, 12, rate::R8T);
        c.lane (ln::Drive, "1+12", { { "Type", 3 }, { "Amount", 0.25 }, { "Bias", 0.1 }, { "Tone", 0 }, { "Level", 2 }, { "Mix", 0.7 } });
    }
    {
        PaintCheck c (b, 7, 32, rate::R8);
        c.lane (ln::Drive, "1+32", { { "Type", 3 }, { "Amount", 0.15 }, { "Bias", 0.1 }, { "Tone", 0 }, { "Level", -1 }, { "Mix", 0.7 } });
        c.mod (ln::Drive, 1, lm::BlockUp, "Amount", mr::Bar, mf::None, 0.3f);
    }
    {
        PaintCheck c (b, 8);
        c.lane (ln::Drive, "1+16", { { "Type", 2 }, { "Amount", 0.3 }, { "Bias", 0.1 }, { "Tone", 0 }, { "Level", -3 }, { "Mix", 0.6 } });
        // Type 2 reads Fold in this lane, while the same number reads Chorus in Swirl; a choice
        // index means something only together with its lane.
        EXPECT_EQ (laneText (c.pattern, ln::Drive, "Type"), "Fold");
    }
}
