// Drums: fills, reordered breaks, half time, gates, repeat ladders, triplets and chance grooves.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

#include <algorithm>
#include <iterator>

namespace nib::factory
{

// Fills slice patterns 1 to 8 and paint pattern 8. Most patterns leave the opening steps alone and
// put the fill near the end, so the groove is heard before it breaks.
void buildFillService (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Steps are counted from 1, and a width of 2 from step 15 reaches the end of 16. Four repeats
    // in two steps make two per step.
    cell (slicePattern (b, 1), trk::Loop, 15, "Repeat", 2, { { "Repeats", 4 }, { "Decay", 0.05 } });
    {
        auto& p = slicePattern (b, 2);
        cell (p, trk::Loop, 13, "Roll", 4, { { "From", 2 }, { "To", 16 }, { "Curve", 0.2 } });
        // Starts at the same step and has the same width as the roll, so filter sweep and roll
        // begin and end together. They can share steps because they sit on different tracks.
        cell (p, trk::Filter, 13, "High", 4, { { "Freq", 60 }, { "Reso", 0.25 }, { "Sweep", 3.5 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // Five one-step cells fill steps 12 to 16 in a row. The last two carry the highest repeat
        // counts and jump an octave up and then an octave down.
        cell (p, trk::Loop, 12, "Reverse", 1);
        cell (p, trk::Loop, 13, "Repeat", 1, { { "Repeats", 3 } });
        cell (p, trk::Loop, 14, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 15, "Repeat", 1, { { "Repeats", 6 }, { "Decay", 0.1 }, { "Pitch", 12 }, { "Pan", 0.6 } });
        cell (p, trk::Loop, 16, "Repeat", 1, { { "Repeats", 8 }, { "Decay", 0.1 }, { "Pitch", -12 }, { "Pan", 0.6 } });
    }
    {
        auto& p = slicePattern (b, 4);
        // One entry per step. The zeros leave steps 1 to 8 alone, and from step 9 on the entries
        // name the slice to play, counted from 1: step 11 plays slice 5.
        sliceMap (p, { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 5, 5, 1, 5, 5, 5 });
        cell (p, trk::Loop, 16, "Repeat", 1, { { "Repeats", 4 } });
        cell (p, trk::FxA, 16, "Space", 1, { { "Size", 0.5 }, { "Decay", 1.6 }, { "Mix", 0.45 } });
    }
    {
        auto& p = slicePattern (b, 5);
        cell (p, trk::Shape, 9, "Mute", 6, { { "Depth", 0.9 } });
        cell (p, trk::Loop, 15, "Repeat", 2, { { "Repeats", 2 } });
        cell (p, trk::FxB, 16, "Space", 1, { { "Size", 0.5 }, { "Decay", 1.6 }, { "Mix", 0.4 } });
    }
    {
        auto& p = slicePattern (b, 6);
        // 24 sixteenth triplets make a bar of four beats with six steps each. The Repeat fills
        // half of beat three, steps 16 to 18 stay free, and the roll takes the whole of beat four.
        header (p, 24, rate::R16T);
        cell (p, trk::Loop, 13, "Repeat", 3, { { "Repeats", 3 } });
        cell (p, trk::Loop, 19, "Roll", 6, { { "From", 3 }, { "To", 12 }, { "Curve", 0.2 } });
        cell (p, trk::Filter, 19, "Band", 6, { { "Freq", 1500 }, { "Reso", 0.3 }, { "Sweep", 1.5 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // Covers the second bar, steps 17 to 32, and so runs above the Repeat and Slice cells
        // added below.
        cell (p, trk::Filter, 17, "High", 16, { { "Freq", 30 }, { "Reso", 0.2 }, { "Sweep", 3 } });
        cell (p, trk::Loop, 25, "Repeat", 1, { { "Repeats", 2 }, { "Decay", 0.05 } });
        // Slice 25 replayed at rising pitch under rising repeat counts.
        const double tunes[] = { 2, 3, 5, 7, 8, 10, 12 };
        // Read with the same index as tunes, so both tables need seven entries for steps 26 to 32.
        // The last pass, i = 6, puts Tune 12 and 12 repeats on step 32.
        const double repeats[] = { 2, 3, 4, 4, 6, 8, 12 };
        for (int i = 0; i < 7; ++i)
        {
            // The Slice value counts from zero, so 24 is slice 25. Order chooses the slice and the
            // Loop cell on the same step repeats it.
            cell (p, trk::Order, 26 + i, "Slice", 1, { { "Slice", 24 }, { "Tune", tunes[i] } });
            cell (p, trk::Loop, 26 + i, "Repeat", 1, { { "Repeats", repeats[i] }, { "Decay", 0.05 } });
        }
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 9; s <= 14; ++s)
            cell (p, trk::Order, s, "Random", 1, { { "Range", 8 } });
        // Goes on top of the Random cells: steps 9, 11 and 12 are both drawn at random and
        // repeated or reversed. The Stop at 15 begins just after the random stretch ends at 14.
        cell (p, trk::Loop, 9, "Repeat", 1, { { "Repeats", 6 } });
        cell (p, trk::Loop, 11, "Reverse", 1);
        cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 12 }, { "Decay", 0.1 }, { "Pitch", 12 } });
        cell (p, trk::Loop, 15, "Stop", 2, { { "Time", 0.7 } });
    }
    {
        auto& p = paintPattern (b, 8);
        // Values can also be given by name, in which case the ones not listed are left to the
        // lane's own setting.
        lane (p, ln::Stutter, { 13, 2 }, { { "Size", 4 }, { "Accel", 0.6 } });
        lane (p, ln::Space, { 16, 1 }, { { "Size", 0.5 }, { "Decay", 1.5 }, { "Mix", 0.4 } });
    }
}

// Writes slice patterns 1 to 8 and no paint pattern. The break is rearranged either by a fixed
// sliceMap or by Order cells, with Loop cells as ornaments on top.
void buildSwappedBreak (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // A full map with no zeros. An entry equal to its step number keeps that step in place, as
    // with 1, 2, 4 and 7; step 3 plays slice 5 and step 16 plays slice 15.
    sliceMap (slicePattern (b, 1), { 1, 2, 5, 4, 5, 3, 7, 1, 9, 9, 5, 12, 13, 1, 5, 15 });
    {
        auto& p = slicePattern (b, 2);
        sliceMap (p, { 1, 1, 3, 5, 5, 6, 1, 8, 9, 11, 11, 5, 5, 14, 1, 5 });
        // Step 8 still plays its own slice 8, now twice, while step 16 plays slice 5 three times.
        cell (p, trk::Loop, 8, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 16, "Repeat", 1, { { "Repeats", 3 }, { "Decay", 0.1 } });
    }
    {
        auto& p = slicePattern (b, 3);
        sliceMap (p, { 5, 2, 1, 4, 5, 1, 1, 5, 13, 10, 9, 12, 5, 5, 3, 1 });
        // The map leaves steps 4 and 12 on their own slices, so the two reversed steps are heard
        // at their usual place.
        cell (p, trk::Loop, 4, "Reverse", 1);
        cell (p, trk::Loop, 12, "Reverse", 1);
    }
    {
        auto& p = slicePattern (b, 4);
        // Touches the even steps alone; the odd ones, and with them the start of each group of
        // four, play as they came in.
        for (int s = 2; s <= 16; s += 2)
            cell (p, trk::Order, s, "Random", 1, { { "Range", 8 } });
    }
    {
        auto& p = slicePattern (b, 5);
        // The list leaves out 1, 5 and 9, so one step in each group of four is heard until the map
        // below takes over at step 13.
        for (int s : { 2, 3, 4, 6, 7, 8, 10, 11, 12 })
            cell (p, trk::Shape, s, "Mute", 1, { { "Depth", 0.85 } });
        sliceMap (p, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 5, 13 });
    }
    {
        auto& p = slicePattern (b, 6);
        // Twelve sixteenths are three beats, so the pattern shifts against a bar of four and meets
        // it again after four passes, which is three bars.
        header (p, 12, rate::R16, 0.25f);
        // Slice values count from zero here: 0, 2 and 4 are the first, third and fifth slices.
        // sliceMap counts from 1, so numbers cannot be carried over from one to the other.
        for (int s : { 3, 6, 10 })
            cell (p, trk::Order, s, "Slice", 1, { { "Slice", 0 } });
        cell (p, trk::Order, 7, "Slice", 1, { { "Slice", 2 } });
        for (int s : { 8, 11 })
            cell (p, trk::Order, s, "Slice", 1, { { "Slice", 4 } });
        cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 2 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // The first row is bar one and stays untouched. In the second row the entries move closer
        // together, from steps 20 and 24 to 27, 28 and 30 to 32.
        sliceMap (p, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 5, 0, 0, 0, 13, 0, 0, 5, 1, 0, 5, 13, 1 });
        // The count doubles on each of the last four steps: 2, 4, 8, 16. Step 29 has a zero in the
        // map and so repeats its own slice.
        cell (p, trk::Loop, 29, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 30, "Repeat", 1, { { "Repeats", 4 } });
        cell (p, trk::Loop, 31, "Repeat", 1, { { "Repeats", 8 } });
        cell (p, trk::Loop, 32, "Repeat", 1, { { "Repeats", 16 } });
        cell (p, trk::Filter, 25, "High", 8, { { "Freq", 40 }, { "Reso", 0.2 }, { "Sweep", 3 } });
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // The reference is kept because the same cell gets both a chance and a modulation. At
            // 60 some steps stay in place, which keeps the break recognisable.
            auto& c = cell (p, trk::Order, s, "Random", 1, { { "Range", 16 } });
            c.chance = 60;
            modulate (c, trk::Order, "Tune", cm::Random, 0.12f);
        }
        // These Loop cells have no chance of their own and so stay fixed while the order around
        // them changes.
        cell (p, trk::Loop, 4, "Reverse", 1, { { "Part", 2 } });
        cell (p, trk::Loop, 12, "Reverse", 1, { { "Part", 2 } });
        cell (p, trk::Loop, 8, "Repeat", 1, { { "Repeats", 6 } });
        cell (p, trk::Loop, 15, "PingPong", 2, { { "Part", 4 } });
    }
}

// Fills slice patterns 1 to 8 and paint patterns 1, 3, 5, 7 and 8. The slice cells slow the audio
// with Speed or Stretch, and the paint patterns add a Drive lane.
void buildHalfTimeWaiter (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        header (p, 16, rate::R8);
        // At half speed a four-step cell uses up two steps of the source, and the next cell starts
        // afresh at its own place. The last group uses Stretch by 2, which covers the same two
        // steps with a Pitch value of its own.
        for (int s : { 1, 5, 9 })
            cell (p, trk::Loop, s, "Speed", 4, { { "Speed", 0.5 } });
        cell (p, trk::Loop, 13, "Stretch", 4, { { "Factor", 2 }, { "Grain", 70 } });
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 16, rate::R8);
        // Four cells of four steps cover the whole pattern, so no step is heard at its normal
        // pace.
        for (int s : { 1, 5, 9, 13 })
            cell (p, trk::Loop, s, "Stretch", 4,
                  { { "Factor", 2 }, { "Grain", 55 }, { "Pitch", 0 }, { "Jitter", 0 }, { "Density", 3 } });
    }
    {
        auto& p = slicePattern (b, 3);
        header (p, 16, rate::R8);
        // The cells form a phrase of eight steps: slow for 1 to 3, repeat on 4, stretched on 5 and
        // 6, repeats on 7 and 8. From 9 it starts again, but step 15 stays free and 16 is
        // reversed.
        for (int s : { 1, 9 })
            cell (p, trk::Loop, s, "Speed", 3, { { "Speed", 0.5 } });
        for (int s : { 4, 12 })
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        for (int s : { 5, 13 })
            cell (p, trk::Loop, s, "Stretch", 2, { { "Factor", 2 }, { "Grain", 60 } });
        cell (p, trk::Loop, 7, "Repeat", 2, { { "Repeats", 4 }, { "Decay", 0.1 } });
        cell (p, trk::Loop, 16, "Reverse", 1);
    }
    {
        auto& p = slicePattern (b, 4);
        header (p, 16, rate::R8);
        // Steps 1 to 12 play untouched. The slowdown and the falling low-pass share the last four
        // steps and so begin together.
        cell (p, trk::Loop, 13, "Speed", 4, { { "Speed", 0.5 }, { "Glide", 0.5 } });
        cell (p, trk::Filter, 13, "Low", 4, { { "Freq", 4000 }, { "Reso", 0.3 }, { "Sweep", -2 } });
    }
    {
        auto& p = slicePattern (b, 5);
        header (p, 16, rate::R8);
        // A factor of 4 over eight steps uses up two steps of the source. The filter below spans
        // the same eight steps, which leaves the second half of the pattern dry.
        cell (p, trk::Loop, 1, "Stretch", 8, { { "Factor", 4 }, { "Grain", 90 }, { "Pitch", 0 }, { "Jitter", 0.1 } });
        cell (p, trk::Filter, 1, "Low", 8, { { "Freq", 700 }, { "Reso", 0.25 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // Three steps at two thirds of the speed use up two steps of the source. Four such cells
        // fill the twelve eighth triplets of the bar.
        for (int s : { 1, 4, 7, 10 })
            cell (p, trk::Loop, s, "Speed", 3, { { "Speed", 2.0 / 3.0 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R8);
        // The speed rises every eight steps, from 0.5 through two thirds to 0.75. The Repeat cells
        // at 25 and 27 and the roll at 29 then finish the 32 steps.
        for (int s : { 1, 5 })
            cell (p, trk::Loop, s, "Speed", 4, { { "Speed", 0.5 } });
        for (int s : { 9, 13 })
            cell (p, trk::Loop, s, "Speed", 4, { { "Speed", 2.0 / 3.0 } });
        for (int s : { 17, 21 })
            cell (p, trk::Loop, s, "Speed", 4, { { "Speed", 0.75 } });
        for (int s : { 25, 27 })
            cell (p, trk::Loop, s, "Repeat", 2, { { "Repeats", 2 } });
        cell (p, trk::Loop, 29, "Roll", 4, { { "From", 2 }, { "To", 16 } });
    }
    {
        auto& p = slicePattern (b, 8);
        header (p, 16, rate::R8);
        // The slowest pattern: four steps at a quarter of the speed use up one step of the source,
        // and the stretch by 8 after it uses half a step.
        cell (p, trk::Loop, 1, "Speed", 4, { { "Speed", 0.25 } });
        cell (p, trk::Loop, 5, "Stretch", 4, { { "Factor", 8 }, { "Grain", 120 }, { "Pitch", -12 }, { "Jitter", 0.3 } });
        cell (p, trk::Loop, 9, "Speed", 2, { { "Speed", 1.0 / 3.0 } });
        cell (p, trk::Loop, 11, "Reverse", 2);
        cell (p, trk::Loop, 13, "Stop", 4, { { "Time", 1 }, { "Curve", -0.4 } });
    }

    lane (paintPattern (b, 1), ln::Drive, { 1, 16 }, { { "Type", 0 }, { "Amount", 0.18 }, { "Level", 1 }, { "Mix", 0.6 } });
    {
        // Header repeated from slice pattern 3, because each pattern keeps its own length and
        // rate; with the same values the steps of both line up.
        auto& p = paintPattern (b, 3);
        header (p, 16, rate::R8);
        lane (p, ln::Drive, { 1, 16 }, { { "Type", 0 }, { "Amount", 0.22 }, { "Level", 1 }, { "Mix", 0.6 } });
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        // Ends at step 8, where the stretch and the low-pass of slice pattern 5 end too.
        lane (p, ln::Drive, { 1, 8 }, { { "Type", 0 }, { "Amount", 0.18 }, { "Level", 1 }, { "Mix", 0.5 } });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        // Starts at a low Amount of 0.1 because the modulation below adds to it over the 32-step
        // block.
        lane (p, ln::Drive, { 1, 32 }, { { "Type", 0 }, { "Amount", 0.1 }, { "Level", 1 }, { "Mix", 0.7 } });
        laneMod (p, ln::Drive, 1, lm::BlockUp, "Amount", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        header (p, 16, rate::R8);
        lane (p, ln::Drive, { 1, 16 }, { { "Type", 3 }, { "Amount", 0.35 }, { "Level", 0 }, { "Mix", 0.7 } });
    }
}

// Fills slice patterns 1 to 8, mostly on the Shape track, and paint patterns 1, 7 and 8, which add
// a Level lane.
void buildGateKeeper (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Makes a one-step gate with no attack. It hands back the cell, so a caller could go on to
    // change it, and takes the pattern as an argument because it captures nothing.
    auto gate = [] (SlicePattern& p, int step, double length, double release) -> Cell&
    {
        return cell (p, trk::Shape, step, "Gate", 1, { { "Length", length }, { "Attack", 0 }, { "Release", release } });
    };

    {
        auto& p = slicePattern (b, 1);
        for (int s = 1; s <= 16; ++s)
        {
            // The short length holds unless a branch below replaces it. The first step of each
            // group of four gets 0.9, steps 3 and 11 get 0.6, step 8 gets 0.7 and step 14 gets
            // 0.5; the other eight keep 0.3.
            double length = 0.3;
            if (s == 1 || s == 5 || s == 9 || s == 13) length = 0.9;
            else if (s == 3 || s == 11) length = 0.6;
            else if (s == 8) length = 0.7;
            else if (s == 14) length = 0.5;
            gate (p, s, length, 0.08);
        }
    }
    {
        auto& p = slicePattern (b, 2);
        // Four cells of four steps each cover the pattern, so the level dips anew at 1, 5, 9 and
        // 13.
        for (int s : { 1, 5, 9, 13 })
            cell (p, trk::Shape, s, "Pump", 4, { { "Depth", 0.85 }, { "Time", 0.7 }, { "Curve", 0.1 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // Passes no values, so these mutes use the command's own settings, unlike the ones
        // elsewhere that set Depth. The pulses at 6 and 14 fall on steps that are left out of this
        // list.
        for (int s : { 3, 4, 7, 11, 12, 15 })
            cell (p, trk::Shape, s, "Mute", 1);
        for (int s : { 6, 14 })
            cell (p, trk::Shape, s, "Pulse", 1, { { "Count", 3 }, { "Duty", 0.5 }, { "Accent", 0.6 } });
    }
    {
        auto& p = slicePattern (b, 4);
        // Long and short gates alternate: odd steps get 0.9, even ones half of that. The loop
        // stops at 12 because the pulse below needs steps 13 to 16 on the same track.
        for (int s = 1; s <= 12; ++s)
            gate (p, s, s % 2 == 1 ? 0.9 : 0.45, 0.08);
        auto& pulse = cell (p, trk::Shape, 13, "Pulse", 4, { { "Count", 4 }, { "Duty", 0.45 }, { "Smooth", 0.05 } });
        // Count starts at 4 over four steps, one per step, and the modulation raises it from
        // there.
        modulate (pulse, trk::Shape, "Count", cm::Up, 0.6f);
    }
    {
        auto& p = slicePattern (b, 5);
        // Written out instead of calling gate, because the helper has no argument for Depth. Steps
        // 1 and 9 stay open longer, and 0.85 lets a little through between the gates.
        for (int s = 1; s <= 16; ++s)
            cell (p, trk::Shape, s, "Gate", 1,
                  { { "Length", s == 1 || s == 9 ? 0.7 : 0.12 }, { "Attack", 0 }, { "Release", 0.05 }, { "Depth", 0.85 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 24, rate::R16T);
        // Three lengths cycle over 24 steps, so the figure sounds eight times, twice in each beat
        // of six steps. Step 1 gets 0.9, step 2 gets 0.2 and step 3 gets 0.5.
        const double figure[] = { 0.9, 0.2, 0.5 };
        for (int i = 0; i < 24; ++i)
            gate (p, i + 1, figure[i % 3], 0.06);
    }
    {
        auto& p = slicePattern (b, 7);
        // The gates below fill steps 1 to 28. Their length grows from 0.12 at k = 0 to 0.85 + 0.12
        // = 0.97 at k = 27, just short of a full step.
        header (p, 32, rate::R16);
        // The gate opens a little further on every step.
        for (int k = 0; k < 28; ++k)
            gate (p, k + 1, k * 0.85 / 27 + 0.12, 0.06);
        // Takes the four steps the loop leaves free. Eight pulses in four steps are two per step.
        cell (p, trk::Shape, 29, "Pulse", 4, { { "Count", 8 }, { "Duty", 0.5 }, { "Smooth", 0.05 } });
    }
    {
        auto& p = slicePattern (b, 8);
        // The echo runs before the level shaping, so its repeats are gated too.
        const uint8_t order[] = { stage::Time, stage::FxA, stage::Filter, stage::Shape, stage::FxB };
        // Overwrites the first five entries of the pattern's order. Each of the five stages is
        // named once; a stage left out or named twice would break the chain.
        std::copy (std::begin (order), std::end (order), p.order.begin());
        for (int s = 1; s <= 16; ++s)
        {
            // True for steps 1, 5, 9 and 13, which always pump. The other twelve pulse with a
            // chance of 70, so the rhythm between the fixed points varies.
            if (s % 4 == 1)
            {
                cell (p, trk::Shape, s, "Pump", 1, { { "Depth", 0.9 }, { "Time", 0.5 } });
            }
            else
            {
                auto& pulse = cell (p, trk::Shape, s, "Pulse", 1, { { "Count", 3 }, { "Duty", 0.35 }, { "Smooth", 0.05 } });
                pulse.chance = 70;
                modulate (pulse, trk::Shape, "Count", cm::Random, 0.3f);
            }
        }
        // One cell across the 16 steps keeps the echo running under all the shaping instead of
        // starting it again on each step.
        cell (p, trk::FxA, 1, "Echo", 16, { { "Time", 9 }, { "Feedback", 0.5 }, { "Cross", 0.5 }, { "Mix", 0.35 } });
    }

    // Shared by two lane calls below. The values behind the list live as long as this variable, so
    // it can be passed on until the function returns.
    const std::initializer_list<Val> tremolo = { { "Rate", 4 }, { "Duty", 0.5 }, { "Smooth", 0.15 }, { "Comp", 0 }, { "Width", 1 } };
    lane (paintPattern (b, 1), ln::Level, { 13, 4 }, tremolo);
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        // Covers the same four steps as the Pulse cell at the end of slice pattern 7, which has
        // the same 32-step header.
        lane (p, ln::Level, { 29, 4 }, tremolo);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Level, { 9, 8 }, { { "Rate", 2 }, { "Duty", 0.5 }, { "Smooth", 0.1 }, { "Comp", 0 }, { "Width", 1.5 } });
        laneMod (p, ln::Level, 1, lm::Random, "Duty", mr::N8, mf::None, 0.4f);
    }
}

// Fills slice patterns 1 to 8 with repeats that get faster, and paint patterns 1, 2, 3, 7 and 8
// with reverb, echo or stutter around the same steps.
void buildSnareLadder (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        header (p, 32, rate::R16);
        // The ladder has four rungs of four steps. The count doubles each time, from 2 to 16, so
        // the rate climbs from one repeat in two steps to four per step.
        cell (p, trk::Loop, 17, "Repeat", 4, { { "Repeats", 2 } });
        cell (p, trk::Loop, 21, "Repeat", 4, { { "Repeats", 4 } });
        cell (p, trk::Loop, 25, "Repeat", 4, { { "Repeats", 8 } });
        cell (p, trk::Loop, 29, "Repeat", 4, { { "Repeats", 16 }, { "Decay", 0 }, { "Pitch", 12 } });
        // One cell of 16 steps spans the four rungs, so the filter sweeps once over the whole
        // climb and does not start again on each rung.
        cell (p, trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.2 }, { "Sweep", 4 } });
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 32, rate::R16);
        // Rungs of two steps with 3, 6, 12 and 24 repeats. While the rate doubles, the pitch falls
        // through 0, -2, -5 and -12, and the low-pass below falls with it.
        cell (p, trk::Loop, 25, "Repeat", 2, { { "Repeats", 3 } });
        cell (p, trk::Loop, 27, "Repeat", 2, { { "Repeats", 6 }, { "Decay", 0 }, { "Pitch", -2 } });
        cell (p, trk::Loop, 29, "Repeat", 2, { { "Repeats", 12 }, { "Decay", 0 }, { "Pitch", -5 } });
        cell (p, trk::Loop, 31, "Repeat", 2, { { "Repeats", 24 }, { "Decay", 0.1 }, { "Pitch", -12 } });
        cell (p, trk::Filter, 25, "Low", 8, { { "Freq", 9000 }, { "Reso", 0.3 }, { "Sweep", -3 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // Three repeat counts are spread over the bar, 4 on steps 5 and 13, 2 on step 8 and 3 on
        // step 11, before the roll closes it.
        for (int s : { 5, 13 })
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } });
        cell (p, trk::Loop, 8, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 11, "Repeat", 1, { { "Repeats", 3 } });
        cell (p, trk::Loop, 15, "Roll", 2, { { "From", 4 }, { "To", 16 } });
    }
    {
        auto& p = slicePattern (b, 4);
        cell (p, trk::Loop, 13, "Roll", 4, { { "From", 2 }, { "To", 32 }, { "Curve", 0.3 } });
        cell (p, trk::Filter, 13, "High", 4, { { "Freq", 100 }, { "Reso", 0.3 }, { "Sweep", 4 } });
    }
    {
        auto& p = slicePattern (b, 5);
        // Ends at step 14, so the repeats on 15 and 16 come in with the low end back.
        cell (p, trk::Filter, 1, "High", 14, { { "Freq", 700 }, { "Reso", 0.2 } });
        cell (p, trk::Loop, 15, "Repeat", 2, { { "Repeats", 8 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 24, rate::R16T);
        // Rungs of three steps, with 3, 6, 12 and 24 repeats: one, two, four and then eight per
        // step. They fill the second half of the bar, and the high-pass below spans the same
        // twelve steps.
        cell (p, trk::Loop, 13, "Repeat", 3, { { "Repeats", 3 } });
        cell (p, trk::Loop, 16, "Repeat", 3, { { "Repeats", 6 } });
        cell (p, trk::Loop, 19, "Repeat", 3, { { "Repeats", 12 } });
        cell (p, trk::Loop, 22, "Repeat", 3, { { "Repeats", 24 }, { "Decay", 0 }, { "Pitch", 7 } });
        cell (p, trk::Filter, 13, "High", 12, { { "Freq", 60 }, { "Reso", 0.25 }, { "Sweep", 3 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 16, rate::R8);
        // Twelve steps from step 5 reach the end of the pattern. The filter starts earlier, at
        // step 1, so its rise is under way when the roll begins.
        cell (p, trk::Loop, 5, "Roll", 12, { { "From", 3 }, { "To", 32 }, { "Curve", 0.4 } });
        auto& high = cell (p, trk::Filter, 1, "High", 16, { { "Freq", 30 }, { "Reso", 0.2 } });
        modulate (high, trk::Filter, "Freq", cm::SlopeUp, 0.4f);
    }
    {
        auto& p = slicePattern (b, 8);
        // One count per step. The 0 at index 7 only holds the place of step 8, which the loop
        // skips.
        const double repeats[] = { 2, 3, 4, 2, 6, 3, 8, 0, 2, 6, 3, 12, 4, 8, 16, 24 };
        for (int i = 0; i < 16; ++i)
        {
            // Step 8 has to stay empty on the Loop track, because the Reverse cell after the loop
            // goes there.
            if (i == 7)
                continue;
            auto& c = cell (p, trk::Loop, i + 1, "Repeat", 1, { { "Repeats", repeats[i] }, { "Decay", 0.1 } });
            modulate (c, trk::Loop, "Pitch", cm::Random, 0.15f);
        }
        cell (p, trk::Loop, 8, "Reverse", 1);
    }

    {
        auto& p = paintPattern (b, 1);
        header (p, 32, rate::R16);
        // Enters at step 25, where the third rung of slice pattern 1 begins, and stays to the end.
        // The mix starts at 0.2 and is raised by the modulation.
        lane (p, ln::Space, { 25, 8 }, { { "Size", 0.8 }, { "Decay", 4 }, { "Tone", 0.2 }, { "Mix", 0.2 } });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 32, rate::R16);
        // A single block on the last step catches the end of the fastest repeats in slice pattern
        // 2, so the echo rings out of the climb.
        lane (p, ln::Echo, { 32, 1 }, { { "Time", 12 }, { "Feedback", 0.5 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
    }
    lane (paintPattern (b, 3), ln::Space, { 13, 1 }, { { "Size", 0.6 }, { "Decay", 1.8 }, { "Tone", 0.1 }, { "Mix", 0.3 } });
    {
        auto& p = paintPattern (b, 7);
        header (p, 16, rate::R8);
        // Begins half way through the pattern, four steps after the long roll of slice pattern 7
        // has started.
        lane (p, ln::Space, { 9, 8 }, { { "Size", 0.8 }, { "Decay", 3.5 }, { "Tone", 0.2 }, { "Mix", 0.1 } });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    // Covers steps 15 and 16, the two fastest rungs of slice pattern 8, so the stutter comes on
    // top of 16 and 24 repeats.
    lane (paintPattern (b, 8), ln::Stutter, { 15, 2 }, { { "Size", 2 }, { "Accel", 0.4 }, { "Pitch", 12 }, { "Decay", 0.2 } });
}

// Fills slice patterns 1 to 8 on triplet grids of 12, 18 or 24 steps, and paint patterns 1, 3, 4,
// 5, 7 and 8, each with the header of the slice pattern of the same number.
void buildTripletTrip (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        header (p, 12, rate::R8T);
        // Steps 3, 6 and 9 are the last of their group of three. Step 12 ends the bar and gets one
        // repeat more.
        for (int s : { 3, 6, 9 })
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 }, { "Decay", 0.1 } });
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 24, rate::R16T);
        // Runs over 1, 4, 7 and on to 22, the first step of each group of three. Going back three
        // steps takes step 4 to step 1, so a group opens with the start of the one before.
        for (int s = 1; s <= 22; s += 3)
            cell (p, trk::Order, s, "Back", 1, { { "Steps", 3 } });
    }
    {
        auto& p = slicePattern (b, 3);
        header (p, 24, rate::R16T);
        for (int s : { 8, 20 })
            cell (p, trk::Order, s, "Back", 1, { { "Steps", 2 } });
        // Visits the last step of each group of three. Steps 12 and 24, which end the two halves
        // of the bar, are reversed and the other six are repeated.
        for (int s = 3; s <= 24; s += 3)
        {
            if (s == 12 || s == 24)
                cell (p, trk::Loop, s, "Reverse", 1);
            else
                cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
        }
    }
    {
        auto& p = slicePattern (b, 4);
        header (p, 12, rate::R8T);
        // Fills the last group of three, steps 10 to 12, and goes from 3 to 12.
        cell (p, trk::Loop, 10, "Roll", 3, { { "From", 3 }, { "To", 12 }, { "Curve", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 5);
        header (p, 12, rate::R8T);
        // Leaves out 1, 4, 7 and 10, so the first step of each triplet sounds and the two after it
        // are turned down.
        for (int s : { 2, 3, 5, 6, 8, 9, 11, 12 })
            cell (p, trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } });
    }
    {
        auto& p = slicePattern (b, 6);
        // 18 sixteenth triplets are three beats, so the pattern meets a bar of four again after
        // four passes, which is three bars.
        header (p, 18, rate::R16T);
        for (int s : { 4, 7, 10, 13, 16 })
            cell (p, trk::Order, s, "Back", 1, { { "Steps", 2 } });
        for (int s : { 6, 15 })
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 }, { "Decay", 0 }, { "Pitch", 12 } });
        cell (p, trk::Loop, 18, "Reverse", 1);
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 24, rate::R8T);
        // Four cells of three steps fill the second bar. The counts go 2, 3, 6, 12 while the pitch
        // climbs by 3 each time, from 0 to 9.
        cell (p, trk::Loop, 13, "Repeat", 3, { { "Repeats", 2 }, { "Decay", 0 }, { "Pitch", 0 } });
        cell (p, trk::Loop, 16, "Repeat", 3, { { "Repeats", 3 }, { "Decay", 0 }, { "Pitch", 3 } });
        cell (p, trk::Loop, 19, "Repeat", 3, { { "Repeats", 6 }, { "Decay", 0 }, { "Pitch", 6 } });
        cell (p, trk::Loop, 22, "Repeat", 3, { { "Repeats", 12 }, { "Decay", 0 }, { "Pitch", 9 } });
        auto& high = cell (p, trk::Filter, 13, "High", 12, { { "Freq", 40 }, { "Reso", 0.25 } });
        modulate (high, trk::Filter, "Freq", cm::Up, 0.4f);
    }
    {
        auto& p = slicePattern (b, 8);
        header (p, 24, rate::R16T);
        // Each step draws its own chance of 55, so about half of them move in a pass. The repeats
        // below sit on another track and come on the last step of each beat, whichever slice the
        // order picked.
        for (int s = 1; s <= 24; ++s)
            cell (p, trk::Order, s, "Random", 1, { { "Range", 6 } }).chance = 55;
        for (int s : { 6, 12, 18, 24 })
            modulate (cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } }), trk::Loop, "Pitch", cm::Random, 0.2f);
    }

    {
        auto& p = paintPattern (b, 1);
        header (p, 12, rate::R8T);
        // Echo is sent from steps 6 and 12, which both repeat in slice pattern 1, so the echo
        // picks up repeats instead of plain hits.
        lane (p, ln::Echo, { 6, 1, 12, 1 }, { { "Time", 8 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.8 }, { "Mix", 0.4 } });
    }
    {
        auto& p = paintPattern (b, 3);
        header (p, 24, rate::R16T);
        // Steps 9 and 21 are repeat steps of slice pattern 3 and lie half a bar apart.
        lane (p, ln::Echo, { 9, 1, 21, 1 }, { { "Time", 5 }, { "Feedback", 0.45 }, { "Tone", 0.1 }, { "Cross", 0.7 }, { "Mix", 0.35 } });
    }
    {
        auto& p = paintPattern (b, 4);
        header (p, 12, rate::R8T);
        lane (p, ln::Echo, { 12, 1 }, { { "Time", 8 }, { "Feedback", 0.5 }, { "Tone", 0.2 }, { "Cross", 0.8 }, { "Mix", 0.4 } });
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 12, rate::R8T);
        // Steps 1 and 7 are among the four that slice pattern 5 leaves unmuted, so the echo is fed
        // by full hits and sounds into the muted steps.
        lane (p, ln::Echo, { 1, 1, 7, 1 }, { { "Time", 8 }, { "Feedback", 0.45 }, { "Tone", -0.1 }, { "Cross", 0.8 }, { "Mix", 0.35 } });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 24, rate::R8T);
        // Runs under the whole pattern at a low mix of 0.15; the modulation lifts it as the
        // repeats in slice pattern 7 get denser.
        lane (p, ln::Echo, { 1, 24 }, { { "Time", 8 }, { "Feedback", 0.3 }, { "Tone", 0.2 }, { "Cross", 0.8 }, { "Mix", 0.15 } });
        laneMod (p, ln::Echo, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.25f);
    }
    {
        auto& p = paintPattern (b, 8);
        header (p, 24, rate::R16T);
        lane (p, ln::Stutter, { 10, 2, 22, 3 }, { { "Size", 5 }, { "Accel", 0.5 } });
    }
}

// Fills slice patterns 1 to 8 and paint patterns 2 and 8 with cells that do not sound on each
// pass. A chance is a percentage, while a condition picks certain passes, so the two vary the
// groove in different ways.
void buildDiceGroove (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // The percentage is stored in eight bits, so values have to stay from 0 to 100. Both helpers
    // take the reference that cell returns and change the stored cell.
    auto chance = [] (Cell& c, int percent) { c.chance = static_cast<uint8_t> (percent); };
    auto condition = [] (Cell& c, uint8_t cnd) { c.cond = cnd; };

    {
        auto& p = slicePattern (b, 1);
        chance (cell (p, trk::Loop, 4, "Repeat", 1, { { "Repeats", 2 } }), 40);
        chance (cell (p, trk::Order, 6, "Random", 1, { { "Range", 8 } }), 35);
        chance (cell (p, trk::Loop, 8, "Reverse", 1), 30);
        chance (cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } }), 50);
        chance (cell (p, trk::Order, 14, "Back", 1, { { "Steps", 2 } }), 45);
        // Roll, mute and echo meet on step 16 but have different conditions, so they need not fall
        // in the same pass.
        condition (cell (p, trk::Loop, 15, "Roll", 2, { { "From", 2 }, { "To", 16 } }), cond::C4of4);
        condition (cell (p, trk::Shape, 16, "Mute", 1), cond::C2of4);
        condition (cell (p, trk::FxA, 16, "Echo", 1,
                        { { "Time", 9 }, { "Feedback", 0.55 }, { "Tone", 0.1 }, { "Cross", 0.5 }, { "Mix", 0.45 } }),
                   cond::C2of2);
    }
    {
        auto& p = slicePattern (b, 2);
        // This Repeat has the opposite condition to the filter at 13 and the reverse at 15, so the
        // pattern alternates between two versions.
        condition (cell (p, trk::Loop, 7, "Repeat", 2, { { "Repeats", 4 } }), cond::C1of2);
        chance (cell (p, trk::Order, 11, "Back", 1, { { "Steps", 4 } }), 60);
        chance (cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } }), 40);
        condition (cell (p, trk::Filter, 13, "High", 4, { { "Freq", 300 }, { "Reso", 0.3 }, { "Sweep", 2 } }), cond::C2of2);
        condition (cell (p, trk::Loop, 15, "Reverse", 2), cond::C2of2);
    }
    {
        auto& p = slicePattern (b, 3);
        // Four kinds of move cycle over the even steps.
        for (int n = 1; n <= 8; ++n)
        {
            // Maps n from 1 to 8 onto the even steps 2 to 16. With n % 4 each kind of move comes
            // up twice, eight steps apart: Random on 2 and 10, Reverse on 4 and 12.
            const int s = 2 * n;
            switch (n % 4)
            {
                case 1: chance (cell (p, trk::Order, s, "Random", 1, { { "Range", 6 } }), 50); break;
                case 2: chance (cell (p, trk::Loop, s, "Reverse", 1), 50); break;
                case 3: chance (cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 4 }, { "Decay", 0.2 } }), 50); break;
                default: chance (cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } }), 50); break;
            }
        }
        chance (cell (p, trk::Shape, 7, "Mute", 1), 35);
        chance (cell (p, trk::FxA, 12, "Echo", 1,
                     { { "Time", 7 }, { "Feedback", 0.4 }, { "Tone", 0.1 }, { "Cross", 0.5 }, { "Mix", 0.35 } }),
                50);
    }
    {
        auto& p = slicePattern (b, 4);
        condition (cell (p, trk::Loop, 13, "Roll", 2, { { "From", 2 }, { "To", 16 } }), cond::C4of4);
        chance (cell (p, trk::Loop, 15, "Repeat", 1, { { "Repeats", 4 } }), 60);
        // Has neither chance nor condition, so the pattern ends the same way whatever the cells
        // before it do.
        cell (p, trk::Loop, 16, "Reverse", 1);
        condition (cell (p, trk::FxB, 16, "Space", 1, { { "Size", 0.5 }, { "Decay", 1.5 }, { "Mix", 0.35 } }), cond::C2of4);
    }
    {
        auto& p = slicePattern (b, 5);
        // Odd steps are muted with a chance of 40 and even ones with 70, so the steps between the
        // main positions drop out more often.
        for (int s = 5; s <= 12; ++s)
            chance (cell (p, trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } }), s % 2 == 1 ? 40 : 70);
        condition (cell (p, trk::FxA, 12, "Echo", 1,
                        { { "Time", 12 }, { "Feedback", 0.5 }, { "Tone", 0.1 }, { "Cross", 0.5 }, { "Mix", 0.35 } }),
                   cond::C1of2);
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R16);
        // Conditions C1of3, C2of3 and C3of3 share out a cycle of three passes, so each pass has
        // one of the three Loop cells.
        condition (cell (p, trk::Loop, 4, "Repeat", 1, { { "Repeats", 2 } }), cond::C1of3);
        chance (cell (p, trk::Order, 6, "Back", 1, { { "Steps", 3 } }), 60);
        condition (cell (p, trk::Loop, 8, "Reverse", 1), cond::C2of3);
        chance (cell (p, trk::Order, 10, "Back", 1, { { "Steps", 5 } }), 60);
        condition (cell (p, trk::Loop, 11, "Repeat", 2, { { "Repeats", 3 }, { "Decay", 0.1 } }), cond::C3of3);
    }
    {
        auto& p = slicePattern (b, 7);
        // The chance below is worked out in integers: step 4 gives 10 + 360 / 32 = 21, step 24
        // gives 77 and step 32 exactly 100. Past step 24 the count also goes from 2 to 4.
        header (p, 32, rate::R16);
        // The repeats grow likelier towards the end of the second bar.
        for (int s = 4; s <= 32; s += 2)
            chance (cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", s <= 24 ? 2.0 : 4.0 } }), 10 + (90 * s) / 32);
        auto& high = cell (p, trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.2 } });
        modulate (high, trk::Filter, "Freq", cm::Up, 0.35f);
    }
    {
        auto& p = slicePattern (b, 8);
        // The fixed seed makes the draws come out alike on each build, so the preset does not
        // change. Another seed, or one more draw in the loop, would give a different pattern.
        Rng rng (77);
        for (int s = 1; s <= 16; ++s)
        {
            // One draw per step picks one of five moves, so each of the 16 steps gets exactly one
            // cell, with a chance of its own on top.
            switch (rng.next() % 5)
            {
                case 0: chance (cell (p, trk::Order, s, "Random", 1, { { "Range", 12 } }), 60); break;
                case 1: chance (cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 6 }, { "Decay", 0.1 } }), 50); break;
                case 2: chance (cell (p, trk::Loop, s, "Reverse", 1), 50); break;
                case 3: chance (cell (p, trk::Shape, s, "Mute", 1), 30); break;
                default:
                    chance (cell (p, trk::Loop, s, "Buzz", 1,
                                 { { "Note", 50 }, { "Glide", 12 }, { "Smooth", 0.3 }, { "Decay", 0.2 } }),
                            25);
                    break;
            }
        }
    }

    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Echo, { 8, 1 }, { { "Time", 9 }, { "Feedback", 0.5 }, { "Cross", 0.5 }, { "Mix", 0.35 } });
        // A chance of 100 leaves the decision to the condition. It is the one used by the Repeat
        // at steps 7 and 8 of slice pattern 2, so echo and repeat come in the same passes.
        blockChance (p, ln::Echo, 8, 100, cond::C1of2);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Stutter, { 7, 2, 15, 2 }, { { "Size", 4 }, { "Accel", 0.5 } });
        lane (p, ln::Crush, { 9, 4 }, { { "Bits", 6 }, { "Rate", 8000 } });
        // The blocks are named by their first steps, 7 and 15 for Stutter and 9 for Crush, and
        // each gets its own chance.
        blockChance (p, ln::Stutter, 7, 50);
        blockChance (p, ln::Stutter, 15, 70);
        blockChance (p, ln::Crush, 9, 40);
    }
}

} // namespace nib::factory
