// Space: echo throws, frozen reverbs, shifted widths and prism reflections.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

namespace nib::factory
{

// Fills in four factory presets built around echo, reverb, stretch, frequency shift and prism
// effects. Each builder writes literal values into the Bank of the preset it is given: cells on
// slice patterns, lanes on paint patterns, or both, with modulation added once its cell or lane
// exists. Small local lambdas fix the track and parameter names that repeat within a preset, so
// the pattern blocks list only what differs. Several builders set the paint headers together
// before filling the lanes, so a pattern's length may be found well above its contents.
void buildEchoThrows (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // The explicit Cell& return type matters: a deduced one would drop the reference and hand back
    // a copy, and pattern 8 could not set chance, condition and modulation on the stored cell.
    auto echo = [] (SlicePattern& p, int step, std::initializer_list<Val> values) -> Cell&
    { return cell (p, trk::FxA, step, "Echo", 1, values); };

    {
        auto& p = slicePattern (b, 1);
        echo (p, 5, { { "Time", 12 }, { "Feedback", 0.55 }, { "Tone", 0.15 }, { "Cross", 0.35 }, { "Mix", 0.5 } });
        // The second throw repeats the first with Feedback raised from 0.55 to 0.65, and it alone
        // gets a Space cell, placed on FxB so that it can share step 13 with the echo.
        echo (p, 13, { { "Time", 12 }, { "Feedback", 0.65 }, { "Tone", 0.15 }, { "Cross", 0.35 }, { "Mix", 0.5 } });
        cell (p, trk::FxB, 13, "Space", 1, { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Mix", 0.4 } });
    }
    {
        auto& p = slicePattern (b, 2);
        for (int s : { 4, 8, 12, 16 })
            echo (p, s, { { "Time", 7 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.5 }, { "Mix", 0.45 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // Time alternates between 7 on steps 2, 6, 10 and 14 and 8 on steps 4, 8, 12 and 16. The
        // literals are written as 7.0 and 8.0 because the braced list does not accept a
        // non-constant int as a double.
        for (int s = 2; s <= 16; s += 2)
            echo (p, s, { { "Time", s % 4 == 2 ? 7.0 : 8.0 }, { "Feedback", 0.4 }, { "Tone", 0.15 }, { "Cross", 0.5 }, { "Spread", 0.3 }, { "Mix", 0.4 } });
    }
    {
        auto& p = slicePattern (b, 4);
        echo (p, 15, { { "Time", 9 }, { "Feedback", 0.6 }, { "Tone", 0.15 }, { "Cross", 0.4 }, { "Mix", 0.5 } });
        echo (p, 16, { { "Time", 12 }, { "Feedback", 0.65 }, { "Tone", 0 }, { "Cross", 0.4 }, { "Mix", 0.5 } });
        cell (p, trk::FxB, 16, "Space", 1, { { "Size", 0.7 }, { "Decay", 3 }, { "Tone", 0 }, { "Mix", 0.35 } });
    }
    {
        auto& p = slicePattern (b, 5);
        // The throw has to come on the step just before the mute, which holds steps 9 to 14. Steps
        // 15 and 16 have no cell, so the dry signal is back before the pattern repeats.
        echo (p, 8, { { "Time", 12 }, { "Feedback", 0.65 }, { "Tone", 0 }, { "Cross", 0.4 }, { "Spread", 0.2 }, { "Mix", 0.55 } });
        // The dry signal ducks out so the echo tail stands alone.
        cell (p, trk::Shape, 9, "Mute", 6, { { "Depth", 0.95 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        for (int s : { 6, 12 })
            echo (p, s, { { "Time", 8 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.6 }, { "Spread", 0.3 }, { "Mix", 0.5 } });
        cell (p, trk::FxB, 12, "Space", 1, { { "Size", 0.6 }, { "Decay", 2.5 }, { "Tone", 0 }, { "Mix", 0.35 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // The gaps between throws close from eight steps to four, then two, then one: 8, 16, then
        // 20, 24, then 26, 28, 30, then 31, 32.
        for (int s : { 8, 16, 20, 24, 26, 28, 30, 31, 32 })
            echo (p, s, { { "Time", 9 }, { "Feedback", 0.45 }, { "Tone", 0.15 }, { "Cross", 0.4 }, { "Mix", 0.45 } });
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            auto& c = echo (p, s, { { "Time", 7 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.6 }, { "Spread", 0.4 }, { "Mix", 0.45 } });
            // Chance is set on each of the sixteen echo cells separately. The Prism cells added
            // afterwards on FxB do not get this setting.
            c.chance = 50;
            c.cond = cond::Always;
            modulate (c, trk::FxA, "Time", cm::Random, 0.2f);
        }
        for (int s : { 4, 12 })
            cell (p, trk::FxB, s, "Prism", 1,
                  { { "Time", 7 }, { "Spread", 0.8 }, { "Feedback", 0.5 }, { "Tilt", 0.3 }, { "Scatter", 0.6 }, { "Mix", 0.45 } });
    }

    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        // The echo lane covers only the second half, steps 17 to 32, where the throws of slice
        // pattern 7 are closest together.
        lane (p, ln::Echo, { 17, 16 }, { 12, 0.35, 0.1, 0.6, 0.2, 0.1 });
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
}

void buildFrozenLake (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Headers are grouped by length here, ahead of the lanes. Patterns 3 and 8 appear in none of
    // the three calls and keep the header they already have, so their sixteen-step lanes rely on
    // it.
    for (int n : { 1, 2, 7 })
        header (paintPattern (b, n), 32, rate::R8);
    for (int n : { 4, 5 })
        header (paintPattern (b, n), 16, rate::R8);
    header (paintPattern (b, 6), 12, rate::R8T);

    {
        auto& p = paintPattern (b, 1);
        // Stretch covers steps 9 to 16 and 25 to 32, the second half of each sixteen, while Space
        // runs under all 32 steps.
        lane (p, ln::Stretch, { 9, 8, 25, 8 }, { 0.03, 140, 4, 0, 0.3, 0.85 });
        lane (p, ln::Space, { 1, 32 }, { 1, 9, 0.1, 30, 1, 0.4 });
    }
    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Stretch, { 1, 32 }, { 0.25, 160, 3, 12, 0.35, 0.45 });
        lane (p, ln::Space, { 1, 32 }, { 1, 12, 0.2, 30, 1, 0.5 });
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Stretch, { 3, 2, 7, 2, 11, 2, 15, 2 }, { 0, 90, 4, 0, 0.3, 0.7 });
        lane (p, ln::Space, { 1, 16 }, { 0.9, 6, 0.1, 30, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 4);
        // The frozen block takes only steps 15 and 16, two steps after the reverb block begins at
        // 13, so the Mix rise is already under way when it enters.
        lane (p, ln::Stretch, { 15, 2 }, { 0, 140, 4, 0, 0.3, 0.8 });
        lane (p, ln::Space, { 13, 4 }, { 1, 8, 0.1, 30, 1, 0.2 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.25f);
    }
    {
        auto& p = paintPattern (b, 5);
        // All three lanes stop after step 8, which leaves the second half of the sixteen-step
        // pattern without any lane from this builder.
        lane (p, ln::Stretch, { 1, 8 }, { 0, 160, 4, 12, 0.3, 0.45 });
        lane (p, ln::Filter, { 1, 8 }, { 1, 500, 0.2 });
        lane (p, ln::Space, { 1, 8 }, { 1, 9, 0.1, 30, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 6);
        // The blocks fall on 2, 5, 8 and 11, the middle step of each group of three.
        lane (p, ln::Stretch, { 2, 1, 5, 1, 8, 1, 11, 1 }, { 0.1, 70, 3, 12, 0.4, 0.6 });
        lane (p, ln::Space, { 1, 12 }, { 0.9, 7, 0.2, 30, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 7);
        lane (p, ln::Stretch, { 1, 8, 9, 8, 17, 8, 25, 8 }, { 0.15, 120, 4, 0, 0.3, 0.5 });
        // The frozen grains climb from an octave down to an octave up, eight steps each.
        auto& m = laneMod (p, ln::Stretch, 1, lm::Steps, "Pitch", mr::Bar, mf::Absolute, 1.0f);
        // The entry is picked by integer division: steps 1 to 8 read -12 and step 9 reads index 8
        // / 8 = 1. Each change meets the start of one of the four stretch blocks above, so block
        // lengths and this divisor belong together.
        const double semitones[] = { -12, 0, 7, 12 };
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Stretch, "Pitch", semitones[(s - 1) / 8]);
        lane (p, ln::Space, { 1, 32 }, { 0.9, 4, 0.1, 30, 1, 0.15 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
        laneMod (p, ln::Space, 2, lm::BlockUp, "Decay", mr::Bar, mf::None, 0.2f);
    }
    {
        auto& p = paintPattern (b, 8);
        // The first three blocks last three steps and leave 4, 8 and 12 open for the Prism lane
        // below. The last one lasts four, so on step 16 the two lanes sound together.
        lane (p, ln::Stretch, { 1, 3, 5, 3, 9, 3, 13, 4 }, { 0.05, 60, 4, 0, 0.9, 0.7 });
        laneMod (p, ln::Stretch, 1, lm::Random, "Pitch", mr::N8, mf::None, 0.25f);
        lane (p, ln::Prism, { 4, 1, 8, 1, 12, 1, 16, 1 }, { 7, 0.8, 0.5, 0.6, 0.6, 0.3 });
        lane (p, ln::Space, { 1, 16 }, { 1, 8, 0.2, 30, 1, 0.3 });
    }
}

void buildSidewaysHall (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Returns the stored cell by reference so that patterns 7 and 8 can pass the result straight
    // to modulate. Spread is fixed at 1, and the three doubles at the end are frequency, feedback
    // and mix in that order.
    auto shift = [] (SlicePattern& p, int step, int span, double hz, double feedback, double mix) -> Cell&
    { return cell (p, trk::FxA, step, "Shift", span, { { "Shift", hz }, { "Feedback", feedback }, { "Spread", 1 }, { "Mix", mix } }); };
    // Nothing is returned, so a Wide cell made this way cannot be modulated by the caller. It goes
    // on FxB and can therefore overlap the Shift cells on FxA.
    auto wide = [] (SlicePattern& p, int step, int span, double width, double haas)
    { cell (p, trk::FxB, step, "Wide", span, { { "Width", width }, { "Haas", haas } }); };

    {
        auto& p = slicePattern (b, 1);
        header (p, 16, rate::R8);
        shift (p, 1, 16, 6, 0.55, 0.35);
        wide (p, 1, 16, 1.35, 6);
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 16, rate::R8);
        shift (p, 1, 16, -9, 0.5, 0.35);
        wide (p, 1, 16, 1.5, 9);
    }
    {
        auto& p = slicePattern (b, 3);
        // The shift changes direction from cell to cell: 12 at steps 1, 5, 9 and 13, and -12 at 3,
        // 7, 11 and 15. Each cell lasts two steps, which matches the loop increment.
        for (int s = 1; s <= 15; s += 2)
            shift (p, s, 2, s % 4 == 1 ? 12 : -12, 0.45, 0.4);
        wide (p, 1, 16, 1.4, 6);
    }
    {
        auto& p = slicePattern (b, 4);
        shift (p, 13, 4, 20, 0.6, 0.45);
        wide (p, 13, 4, 1.8, 12);
    }
    {
        auto& p = slicePattern (b, 5);
        header (p, 16, rate::R8);
        // Width is 0.4 here, against 1.35 or more in the other patterns of this preset, and Haas
        // is 0. The cell starts at 3, so the first two steps keep their width, including step 1,
        // where paint pattern 5 places its only Space block.
        wide (p, 3, 14, 0.4, 0);
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        shift (p, 1, 12, 6, 0.55, 0.3);
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R8);
        modulate (shift (p, 1, 32, 4, 0.35, 0.25), trk::FxA, "Feedback", cm::Up, 0.3f);
        wide (p, 1, 32, 1.4, 6);
    }
    {
        auto& p = slicePattern (b, 8);
        // The base shift is 0, so the random modulation alone decides how far each two-step cell
        // moves.
        for (int s = 1; s <= 15; s += 2)
            modulate (shift (p, s, 2, 0, 0.5, 0.45), trk::FxA, "Shift", cm::Random, 0.3f);
        wide (p, 1, 16, 1.8, 12);
    }

    // Patterns 6 and 7 set their headers in their own blocks below, and 3, 4 and 8 get none here.
    for (int n : { 1, 2, 5 })
        header (paintPattern (b, n), 16, rate::R8);
    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Space, { 1, 16 }, { 0.85, 5, -0.05, 25, 1, 0.38 });
        lane (p, ln::Echo, { 8, 1, 16, 1 }, { 13, 0.5, -0.2, 1, 0.3, 0.4 });
    }
    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Space, { 1, 16 }, { 0.9, 6, 0, 30, 1, 0.35 });
        lane (p, ln::Echo, { 4, 1, 12, 1 }, { 14, 0.45, -0.2, 1, 0.4, 0.35 });
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Space, { 1, 16 }, { 0.8, 4, -0.05, 25, 1, 0.3 });
        lane (p, ln::Echo, { 4, 1, 8, 1, 12, 1, 16, 1 }, { 9, 0.4, -0.2, 1, 0.4, 0.3 });
    }
    {
        auto& p = paintPattern (b, 4);
        lane (p, ln::Space, { 13, 4 }, { 0.9, 5, -0.05, 25, 1, 0.15 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    lane (paintPattern (b, 5), ln::Space, { 1, 1 }, { 1, 8, -0.1, 40, 1, 0.45 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        // The echoes sit on the last step of each group of three.
        lane (p, ln::Echo, { 3, 1, 6, 1, 9, 1, 12, 1 }, { 8, 0.45, -0.2, 1, 0.6, 0.35 });
        lane (p, ln::Space, { 1, 12 }, { 0.8, 4, -0.05, 25, 1, 0.25 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Space, { 1, 32 }, { 0.85, 5, -0.05, 25, 1, 0.15 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Prism, { 4, 1, 8, 1, 12, 1, 15, 2 }, { 7, 0.9, 0.5, 0.4, 0.6, 0.4 });
        lane (p, ln::Space, { 1, 16 }, { 0.9, 6, -0.05, 25, 1, 0.3 });
    }
}

void buildPrismRain (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // The track is a parameter because pattern 6 uses FxB while the others use FxA. Six doubles in
    // a row follow the step, and the compiler cannot catch a swapped pair, so check the order
    // against the names in the body.
    auto prism = [] (SlicePattern& p, int track, int step, double time, double spread, double feedback, double tilt,
                     double scatter, double mix)
    {
        cell (p, track, step, "Prism", 1,
              { { "Time", time }, { "Spread", spread }, { "Feedback", feedback }, { "Tilt", tilt }, { "Scatter", scatter }, { "Mix", mix } });
    };

    {
        auto& p = slicePattern (b, 1);
        header (p, 16, rate::R8);
        prism (p, trk::FxA, 8, 7, -0.8, 0.7, -0.4, 0.6, 0.5);
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 16, rate::R8);
        for (int s : { 4, 12 })
            prism (p, trk::FxA, s, 4, 0.8, 0.6, 0.5, 0.7, 0.45);
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        for (int s : { 6, 12 })
            prism (p, trk::FxB, s, 5, -0.8, 0.6, 0.6, 0.6, 0.5);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s : { 4, 8, 12, 16 })
            prism (p, trk::FxA, s, 4, 0.9, 0.6, -0.5, 0.8, 0.4);
    }

    for (int n : { 1, 2, 4, 5 })
        header (paintPattern (b, n), 16, rate::R8);
    header (paintPattern (b, 6), 12, rate::R8T);
    header (paintPattern (b, 7), 32, rate::R8);

    // A shared set of Space values for patterns 1, 2, 3, 6 and 7; changing it alters all five. The
    // list object only refers to an array that lives as long as this local does, so it must not be
    // kept beyond the function.
    const std::initializer_list<double> room = { 0.7, 3.5, 0.15, 10, 1, 0.2 };
    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Prism, { 4, 1, 8, 1, 12, 1, 15, 2 }, { 10, 0.9, 0.65, 0.5, 0.4, 0.55 });
        laneMod (p, ln::Prism, 1, lm::Random, "Spread", mr::N4, mf::None, 0.3f);
        lane (p, ln::Space, { 1, 16 }, room);
    }
    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Prism, { 2, 1, 6, 1, 10, 1, 14, 2 }, { 7, -0.9, 0.6, 0.3, 0.5, 0.5 });
        laneMod (p, ln::Prism, 1, lm::Random, "Tilt", mr::N4, mf::None, 0.3f);
        lane (p, ln::Space, { 1, 16 }, room);
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Prism, { 2, 1, 4, 1, 6, 1, 8, 1, 10, 1, 12, 1, 14, 1, 16, 1 }, { 4, 0.8, 0.55, 0.5, 0.4, 0.45 });
        // Two random modulations run on one lane, so they take numbers 1 and 2; the Space lane
        // that follows has no modulation.
        laneMod (p, ln::Prism, 1, lm::Random, "Scatter", mr::N16, mf::None, 0.4f);
        laneMod (p, ln::Prism, 2, lm::Random, "Spread", mr::N16, mf::None, 0.5f);
        lane (p, ln::Space, { 1, 16 }, room);
    }
    {
        auto& p = paintPattern (b, 4);
        lane (p, ln::Prism, { 13, 4 }, { 7, 0.9, 0.35, 0.5, 0.5, 0.5 });
        laneMod (p, ln::Prism, 1, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 5);
        // The prism block lasts one step and the reverb block two, so Space is still open on the
        // step after the prism closes.
        lane (p, ln::Prism, { 1, 1 }, { 10, 0.9, 0.65, 0.6, 0.5, 0.5 });
        lane (p, ln::Space, { 1, 2 }, { 0.8, 5, 0.2, 20, 1, 0.3 });
    }
    {
        auto& p = paintPattern (b, 6);
        lane (p, ln::Prism, { 2, 1, 4, 1, 6, 1, 8, 1, 10, 1, 12, 1 }, { 8, 0.8, 0.6, 0.4, 0.5, 0.55 });
        lane (p, ln::Space, { 1, 12 }, room);
    }
    {
        auto& p = paintPattern (b, 7);
        lane (p, ln::Prism, { 1, 32 }, { 7, 0.8, 0.25, 0.5, 0.1, 0.2 });
        laneMod (p, ln::Prism, 1, lm::BlockUp, "Feedback", mr::Bar, mf::None, 0.4f);
        laneMod (p, ln::Prism, 2, lm::BlockUp, "Scatter", mr::Bar, mf::None, 0.7f);
        lane (p, ln::Space, { 1, 32 }, room);
    }
    {
        auto& p = paintPattern (b, 8);
        // The blocks cover 1 to 3, 5 and 6, 8, 10 to 12 and 14 to 16, with exactly one free step
        // between neighbours.
        lane (p, ln::Prism, { 1, 3, 5, 2, 8, 1, 10, 3, 14, 3 }, { 7, 0.9, 0.6, 0.6, 0.8, 0.45 });
        laneMod (p, ln::Prism, 1, lm::Random, "Time", mr::N16, mf::None, 0.15f);
        laneMod (p, ln::Prism, 2, lm::Random, "Tilt", mr::N16, mf::None, 0.6f);
    }
}

} // namespace nib::factory
