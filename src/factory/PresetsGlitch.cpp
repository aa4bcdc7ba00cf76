// Glitch: buzzes, grains, scratches, ring modulation, micro chops and lanes on their own cycles.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

namespace nib::factory
{

// Writes slice patterns 1 to 8 and two Drive lanes straight into the caller's preset through the
// reference to its bank. Nothing is returned. Steps count from 1, and patterns that set no header
// are laid out over 16 steps.
void buildBuzzCuts (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Puts a Buzz on the Loop track and hands back the stored cell. The explicit reference return
    // type matters: plain deduction would drop the reference, and a caller passing the result to
    // modulate would no longer reach the cell in the pattern.
    auto buzz = [] (SlicePattern& p, int step, int span, double note, double glide, double smooth, double decay) -> Cell&
    {
        return cell (p, trk::Loop, step, "Buzz", span, { { "Note", note }, { "Glide", glide }, { "Smooth", smooth }, { "Decay", decay } });
    };

    {
        auto& p = slicePattern (b, 1);
        buzz (p, 4, 1, 48, 0, 0.3, 0.1);
        buzz (p, 7, 1, 55, 12, 0.3, 0.1);
        buzz (p, 12, 1, 43, 0, 0.3, 0.2);
        buzz (p, 15, 2, 60, -24, 0.3, 0.2);
    }
    {
        auto& p = slicePattern (b, 2);
        // The gaps between these steps are 3, 2, 3, 3 and 2, so the buzzes fall unevenly across
        // the bar. All share note 52 as the base that the random modulation moves.
        for (int s : { 3, 6, 8, 11, 14, 16 })
            modulate (buzz (p, s, 1, 52, 0, 0.35, 0.15), trk::Loop, "Note", cm::Random, 0.25f);
    }
    {
        auto& p = slicePattern (b, 3);
        const double notes[] = { 48, 48, 55, 51, 48, 58, 55, 43 };
        // Maps index to even steps: i = 0 gives step 2 with note 48, i = 3 gives step 8 with note
        // 51, i = 7 gives step 16 with note 43. The loop bound must match the eight entries of the
        // note table.
        for (int i = 0; i < 8; ++i)
            buzz (p, 2 * (i + 1), 1, notes[i], 0, 0.3, 0.15);
    }
    buzz (slicePattern (b, 4), 13, 4, 60, -24, 0.3, 0.1);
    {
        auto& p = slicePattern (b, 5);
        // The mutes cover steps 5 to 7 and 9 to 12, which leaves step 8 open between them for the
        // buzz. Lengthening the first mute by one step would lay it over that buzz.
        cell (p, trk::Shape, 5, "Mute", 3, { { "Depth", 0.9 } });
        buzz (p, 8, 1, 55, 0, 0.3, 0.3);
        cell (p, trk::Shape, 9, "Mute", 4, { { "Depth", 0.9 } });
        buzz (p, 16, 1, 43, 0, 0.3, 0.3);
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        const double notes[] = { 43, 48, 51, 55 };
        // Places one buzz on the last step of each group of three: 3, 6, 9 and 12. The final one
        // lands exactly on the end of the 12-step pattern.
        for (int i = 0; i < 4; ++i)
            buzz (p, 3 * (i + 1), 1, notes[i], 0, 0.35, 0.15);
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // The gaps shrink from 8 steps to 4 and then 2, and each note equals the step plus 36, so
        // step 20 plays 56 and step 28 plays 64. Naming std::pair on the first entry gives the
        // list its element type; without it the braces alone could not be deduced and the loop
        // would not compile.
        for (auto [s, note] : { std::pair { 8, 44 }, { 16, 52 }, { 20, 56 }, { 24, 60 }, { 26, 62 }, { 28, 64 } })
            buzz (p, s, 1, note, 0, 0.3, 0.15);
        // Starts right after the buzz on step 28 and runs over steps 29 to 32, closing the pattern
        // with one long glide.
        buzz (p, 29, 4, 60, 24, 0.3, 0);
        // Spans steps 17 to 32, the whole second half. It is held by reference so that the
        // modulation below is applied to the cell in the pattern.
        auto& high = cell (p, trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.2 } });
        modulate (high, trk::Filter, "Freq", cm::Up, 0.35f);
    }
    {
        auto& p = slicePattern (b, 8);
        // Every step but the first of each beat; an octave glide on the multiples of three.
        for (int s = 1; s <= 16; ++s)
        {
            if (s % 4 == 1)
                continue;
            // Step 9 is a multiple of three but also opens a beat, so the loop has already skipped
            // it. The glide of 12 therefore lands on 3, 6, 12 and 15 only, and the other eight
            // buzzes get 0.
            modulate (buzz (p, s, 1, 50, s % 3 == 0 ? 12 : 0, 0.25, 0.2), trk::Loop, "Note", cm::Random, 0.12f);
        }
    }

    // The first list holds pairs of start step and length, here one step at 6 and one at 12. The
    // second list holds the lane's values by position, without names, so their order must not
    // change. The lane below uses a single pair to cover all 16 steps.
    lane (paintPattern (b, 3), ln::Drive, { 6, 1, 12, 1 }, { 1, 0.3, 0, 0, -2, 0.5 });
    lane (paintPattern (b, 8), ln::Drive, { 1, 16 }, { 1, 0.3, 0, 0, -2, 0.5 });
}

// Builds its slice patterns from Freeze and Stretch cells on the Loop track, and its paint
// patterns from the Stretch lane. Pattern numbers that are not set here, such as slice pattern 5,
// keep whatever the bank held on entry.
void buildGrainWeather (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        cell (p, trk::Loop, 3, "Freeze", 2, { { "Grain", 60 }, { "Pitch", 0 }, { "Jitter", 0.3 }, { "Fade", 0.2 }, { "Density", 3 } });
        cell (p, trk::Loop, 7, "Freeze", 2, { { "Grain", 35 }, { "Pitch", 12 }, { "Jitter", 0.5 }, { "Fade", 0.3 }, { "Density", 4 } });
        cell (p, trk::Loop, 11, "Stretch", 2, { { "Factor", 6 }, { "Grain", 50 }, { "Pitch", 0 }, { "Jitter", 0.2 } });
        cell (p, trk::Loop, 15, "Freeze", 2, { { "Grain", 90 }, { "Pitch", -12 }, { "Jitter", 0.4 }, { "Fade", 0.3 } });
    }
    {
        auto& p = slicePattern (b, 2);
        cell (p, trk::Loop, 5, "Freeze", 2, { { "Grain", 50 }, { "Pitch", 7 }, { "Jitter", 0.3 }, { "Fade", 0.2 }, { "Density", 3 } });
        cell (p, trk::Loop, 13, "Freeze", 3, { { "Grain", 70 }, { "Pitch", 12 }, { "Jitter", 0.4 }, { "Fade", 0.3 }, { "Density", 4 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // The three loops in this pattern share out the odd steps: Freeze on 1 and 5, Stretch on
        // 3, 7, 11 and 15, and a Freeze pitched down by 12 on 9 and 13. No step is used twice and
        // the even steps stay free.
        for (int s : { 1, 5 })
            cell (p, trk::Loop, s, "Freeze", 1, { { "Grain", 40 }, { "Pitch", 0 }, { "Jitter", 0.5 }, { "Fade", 0.2 }, { "Density", 3 } });
        for (int s : { 3, 7, 11, 15 })
            cell (p, trk::Loop, s, "Stretch", 1, { { "Factor", 3 }, { "Grain", 45 }, { "Pitch", 0 }, { "Jitter", 0.4 } });
        for (int s : { 9, 13 })
            cell (p, trk::Loop, s, "Freeze", 1, { { "Grain", 40 }, { "Pitch", -12 }, { "Jitter", 0.5 }, { "Fade", 0.2 }, { "Density", 3 } });
    }
    {
        auto& p = slicePattern (b, 4);
        auto& c = cell (p, trk::Loop, 13, "Freeze", 4, { { "Grain", 60 }, { "Pitch", 0 }, { "Jitter", 0.3 }, { "Fade", 0.3 }, { "Density", 4 } });
        modulate (c, trk::Loop, "Pitch", cm::Up, 0.25f);
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // Together with the next loop this fills the middle step of each group of three: 2, 5, 8
        // and 11. The second pair repeats the first with Pitch raised from 0 to 7.
        for (int s : { 2, 5 })
            cell (p, trk::Loop, s, "Freeze", 1, { { "Grain", 35 }, { "Pitch", 0 }, { "Jitter", 0.4 }, { "Fade", 0.2 }, { "Density", 3 } });
        for (int s : { 8, 11 })
            cell (p, trk::Loop, s, "Freeze", 1, { { "Grain", 35 }, { "Pitch", 7 }, { "Jitter", 0.4 }, { "Fade", 0.2 }, { "Density", 3 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R8);
        // Eight steps from 25 end exactly on step 32, so the first 24 steps of the pattern carry
        // no cell.
        auto& c = cell (p, trk::Loop, 25, "Freeze", 8, { { "Grain", 80 }, { "Pitch", 0 }, { "Jitter", 0.4 }, { "Fade", 0.2 }, { "Density", 4 } });
        modulate (c, trk::Loop, "Pitch", cm::Stairs3, 0.25f);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // Dropping the multiples of three leaves eleven cells: 1, 2, 4, 5, 7, 8, 10, 11, 13,
            // 14 and 16. The rests recur every three steps and so drift against the four-step
            // beat.
            if (s % 3 == 0)
                continue;
            auto& c = cell (p, trk::Loop, s, "Freeze", 1, { { "Grain", 30 }, { "Pitch", 0 }, { "Jitter", 0.8 }, { "Fade", 0.1 }, { "Density", 4 } });
            modulate (c, trk::Loop, "Pitch", cm::Random, 0.25f);
        }
    }

    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Stretch, { 5, 4, 13, 4 }, { 0.2, 60, 3, 0, 0.35, 0.8 });
        auto& m = laneMod (p, ln::Stretch, 1, lm::Steps, "Pitch", mr::Bar, mf::None, 0.25f);
        const float curve[] = { 0.5f, 0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 1.0f, 0.5f };
        // Steps count from 1 but the modulator's table from 0, hence the subtraction. The
        // eight-value curve is laid down four times: step 3 and step 11 both read curve[2], which
        // is 0.75. The table must hold at least 32 entries.
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = curve[(s - 1) % 8];
    }
    lane (paintPattern (b, 2), ln::Stretch, { 9, 4 }, { 0.5, 80, 3, 0, 0.3, 0.7 });
    lane (paintPattern (b, 5), ln::Stretch, { 1, 8 }, { 0, 110, 4, 0, 0.3, 0.75 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Stretch, { 10, 3 }, { 0.3, 60, 3, 0, 0.4, 0.7 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Stretch, { 1, 32 }, { 0.6, 60, 3, 0, 0.1, 0.5 });
        // Both modulators sit on the same lane, so they carry different numbers, 1 and 2. Giving
        // the second one the number of the first would point both calls at the same modulator.
        laneMod (p, ln::Stretch, 1, lm::BlockUp, "Jitter", mr::Bar, mf::None, 0.5f);
        laneMod (p, ln::Stretch, 2, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 8);
        // Read as pairs, the blocks cover steps 3 to 5, 9 to 10 and 13 to 16. They do not overlap,
        // and all three use the same value list.
        lane (p, ln::Stretch, { 3, 3, 9, 2, 13, 4 }, { 0.2, 50, 4, 0, 0.7, 0.6 });
        laneMod (p, ln::Stretch, 1, lm::Random, "Pitch", mr::N8, mf::None, 0.25f);
    }
}

// Builds slice patterns from Scratch cells on the Loop track and paint patterns from the Scratch
// lane. A Scratch cell gets its character from Depth, Moves, Curve and Cut, so the patterns differ
// mainly in those numbers and in where the cells sit.
void buildScratchPad (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        cell (p, trk::Loop, 5, "Scratch", 2, { { "Depth", 0.45 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0 } });
        cell (p, trk::Loop, 9, "Scratch", 1, { { "Depth", 0.6 }, { "Moves", 2 }, { "Curve", 0.3 }, { "Cut", 0.6 } });
        cell (p, trk::Loop, 13, "Scratch", 4, { { "Depth", 0.5 }, { "Moves", 4 }, { "Curve", -0.2 }, { "Cut", 0.3 }, { "Drift", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 2);
        cell (p, trk::Loop, 4, "Scratch", 1, { { "Depth", 0.5 }, { "Moves", 1 } });
        cell (p, trk::Loop, 8, "Scratch", 2, { { "Depth", 0.55 }, { "Moves", 2 }, { "Curve", 0.2 }, { "Cut", 0.3 } });
        cell (p, trk::Loop, 12, "Scratch", 1, { { "Depth", 0.5 }, { "Moves", 1 }, { "Curve", -0.2 } });
        cell (p, trk::Loop, 15, "Scratch", 2, { { "Depth", 0.6 }, { "Moves", 3 }, { "Curve", 0 }, { "Cut", 0.5 } });
    }
    {
        auto& p = slicePattern (b, 3);
        // This loop and the two after it fill every even step once. Steps 2, 6, 10 and 14 make two
        // moves, the others make one, and the Curve turns negative on 8 and 16 to mark the end of
        // each half.
        for (int s : { 2, 6, 10, 14 })
            cell (p, trk::Loop, s, "Scratch", 1, { { "Depth", 0.45 }, { "Moves", 2 }, { "Curve", 0.3 }, { "Cut", 0.6 } });
        for (int s : { 4, 12 })
            cell (p, trk::Loop, s, "Scratch", 1, { { "Depth", 0.45 }, { "Moves", 1 }, { "Curve", 0.3 }, { "Cut", 0.6 } });
        for (int s : { 8, 16 })
            cell (p, trk::Loop, s, "Scratch", 1, { { "Depth", 0.45 }, { "Moves", 1 }, { "Curve", -0.3 }, { "Cut", 0.6 } });
    }
    cell (slicePattern (b, 4), trk::Loop, 13, "Scratch", 4, { { "Depth", 0.6 }, { "Moves", 8 }, { "Curve", 0 }, { "Cut", 0.7 }, { "Drift", 0.1 } });
    cell (slicePattern (b, 5), trk::Loop, 1, "Scratch", 4, { { "Depth", 0.7 }, { "Moves", 1 }, { "Curve", 0.4 }, { "Cut", 0 } });
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        for (int s : { 3, 6, 9 })
            cell (p, trk::Loop, s, "Scratch", 1, { { "Depth", 0.5 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0.4 } });
        // Two steps from 11 reach the end of the 12-step pattern. The single scratches before it
        // stop at step 9, so the cells do not meet on the Loop track.
        cell (p, trk::Loop, 11, "Scratch", 2, { { "Depth", 0.6 }, { "Moves", 4 }, { "Curve", 0 }, { "Cut", 0.5 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // Deeper, busier and more cut from cell to cell.
        const double depth[] = { 0.35, 0.45, 0.55, 0.65 };
        const double moves[] = { 1, 2, 4, 8 };
        const double cut[] = { 0, 0.2, 0.4, 0.6 };
        // Starts at 17, 21, 25 and 29 with a span of 4, so the cells meet end to end and fill
        // steps 17 to 32. For i = 2 the cell starts at step 25 with Depth 0.55, Moves 4 and Cut
        // 0.4. All three tables need four entries.
        for (int i = 0; i < 4; ++i)
            cell (p, trk::Loop, 17 + 4 * i, "Scratch", 4, { { "Depth", depth[i] }, { "Moves", moves[i] }, { "Curve", 0 }, { "Cut", cut[i] } });
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            auto& c = cell (p, trk::Loop, s, "Scratch", 1, { { "Depth", 0.55 }, { "Moves", 2 }, { "Curve", 0 }, { "Cut", 0.5 }, { "Drift", 0.2 } });
            // Two separate modulations are applied to the same cell, one for each parameter. The
            // cell is taken by reference above so that both reach the stored one.
            modulate (c, trk::Loop, "Moves", cm::Random, 0.4f);
            modulate (c, trk::Loop, "Curve", cm::Random, 0.6f);
        }
    }

    lane (paintPattern (b, 1), ln::Scratch, { 7, 2, 15, 2 }, { 0.5, 7, 0.2, 0.5, 0 });
    lane (paintPattern (b, 2), ln::Scratch, { 3, 1, 11, 1 }, { 0.4, 7, 0, 0.3, 0 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Scratch, { 5, 1 }, { 0.45, 8, 0, 0.3, 0 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Scratch, { 8, 1, 16, 1 }, { 0.4, 7, 0, 0.3, 0 });
    }
    lane (paintPattern (b, 8), ln::Scratch, { 7, 2, 15, 2 }, { 0.8, 4, 0, 0.6, 0.1 });
}

// Ring cells go to track FxA and Shift cells to FxB, so the two effects can share a step without
// competing for a slot. The paint patterns add a Ring lane whose frequency is moved by lane
// modulators.
void buildRingCircus (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Takes the whole value list because its callers name different sets of parameters; some leave
    // out Spread, for example. The shift helper takes plain numbers instead, as its four
    // parameters are the same in each call.
    auto ring = [] (SlicePattern& p, int step, int span, std::initializer_list<Val> values) -> Cell&
    { return cell (p, trk::FxA, step, "Ring", span, values); };
    auto shift = [] (SlicePattern& p, int step, double hz, double feedback, double spread, double mix) -> Cell&
    { return cell (p, trk::FxB, step, "Shift", 1, { { "Shift", hz }, { "Feedback", feedback }, { "Spread", spread }, { "Mix", mix } }); };

    {
        auto& p = slicePattern (b, 1);
        // The four rings rise with their position, at 300 Hz per step number: step 2 has 600, step
        // 6 has 1800, step 10 has 3000 and step 14 has 4200.
        ring (p, 2, 1, { { "Freq", 600 }, { "Shape", 0.2 }, { "Sweep", 1 }, { "Mix", 0.8 } });
        shift (p, 4, 250, 0.4, 0.5, 0.8);
        ring (p, 6, 1, { { "Freq", 1800 }, { "Shape", 0.2 }, { "Sweep", 1 }, { "Mix", 0.8 } });
        ring (p, 10, 1, { { "Freq", 3000 }, { "Shape", 0.2 }, { "Sweep", 1 }, { "Mix", 0.8 } });
        shift (p, 12, 250, 0.4, 0.5, 0.8);
        ring (p, 14, 1, { { "Freq", 4200 }, { "Shape", 0.2 }, { "Sweep", 1 }, { "Mix", 0.8 } });
        shift (p, 16, -400, 0.6, 1, 1);
    }
    {
        auto& p = slicePattern (b, 2);
        for (int s = 1; s <= 15; s += 2)
            modulate (ring (p, s, 1, { { "Freq", 600 }, { "Shape", 0.4 }, { "Sweep", 0 }, { "Spread", 0.5 }, { "Mix", 0.7 } }),
                      trk::FxA, "Freq", cm::Random, 0.35f);
    }
    {
        auto& p = slicePattern (b, 3);
        // The zeros stand at the places of steps 4 and 8, and of 12 and 16 on the second pass. The
        // loop below skips those steps, so a zero frequency never reaches a ring cell. Step 5
        // reads 165, and step 9 wraps round to 220.
        const double figure[] = { 220, 440, 330, 0, 165, 660, 495, 0 };
        for (int s = 1; s <= 16; ++s)
            if (s % 4 != 0)
                ring (p, s, 1, { { "Freq", figure[(s - 1) % 8] }, { "Shape", 0.3 }, { "Sweep", 0 }, { "Spread", 0.3 }, { "Mix", 0.6 } });
        // These shifts and the one on step 16 fill exactly the steps that the ring figure leaves
        // out.
        for (int s : { 4, 8, 12 })
            shift (p, s, 180, 0.4, 0.5, 0.8);
        shift (p, 16, -300, 0.4, 0.5, 0.8);
    }
    {
        auto& p = slicePattern (b, 4);
        ring (p, 13, 4, { { "Freq", 150 }, { "Shape", 0.2 }, { "Sweep", 4 }, { "Spread", 0.5 }, { "Mix", 0.75 } });
        // Lands on the last step of the ring that runs from 13 to 16. The two overlap in time but
        // sit on different tracks.
        shift (p, 16, -400, 0.6, 1, 0.9);
    }
    {
        auto& p = slicePattern (b, 5);
        // At 6 Hz the ring modulator becomes a tremolo.
        for (int s : { 1, 9 })
            ring (p, s, 4, { { "Freq", 6 }, { "Shape", 0 }, { "Sweep", 0 }, { "Spread", 0 }, { "Mix", 0.7 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        for (int s : { 3, 9 })
            shift (p, s, 120, 0.3, 0.5, 0.7);
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // After the gap at 29 the last three steps run without a break, which tightens the ending.
        for (int s : { 28, 30, 31, 32 })
            shift (p, s, 250, 0.5, 0.5, 0.8);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // Sweep alternates in sign, 1 on odd steps and -1 on even ones, while the random
            // modulation moves the starting frequency of each ring.
            modulate (ring (p, s, 1, { { "Freq", 500 }, { "Shape", 0.5 }, { "Sweep", s % 2 == 1 ? 1.0 : -1.0 }, { "Spread", 0.6 }, { "Mix", 0.75 } }),
                      trk::FxA, "Freq", cm::Random, 0.3f);
            // Adds a shift on 3, 6, 9, 12 and 15, on top of the ring already on that step. Its
            // base is 0, so the amount of shift is left to the random modulation.
            if (s % 3 == 0)
                modulate (shift (p, s, 0, 0.6, 0.8, 0.8), trk::FxB, "Shift", cm::Random, 0.3f);
        }
    }

    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Ring, { 1, 4, 9, 4 }, { 180, 1, 2, 0.4, 0.2, 0.7 });
        laneMod (p, ln::Ring, 1, lm::RandomGlide, "Freq", mr::N8, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Ring, { 1, 2, 4, 2, 7, 2, 10, 2 }, { 300, 1, 1.5, 0.5, 0.2, 0.6 });
        // A four-note figure of ring frequencies, three steps each.
        auto& m = laneMod (p, ln::Ring, 1, lm::Steps, "Freq", mr::Bar, mf::Absolute, 1.0f);
        const double hz[] = { 300, 450, 600, 225 };
        // Integer division holds each frequency for three entries: k = 0 to 2 give 300, 3 to 5
        // give 450, 6 to 8 give 600, 9 to 11 give 225, and k = 12 starts again. The blocks begin
        // at steps 1, 4, 7 and 10, so each one gets a single frequency. laneValue turns the Hz
        // figure into the form the modulator table takes.
        for (int k = 0; k < 32; ++k)
            m.v[(size_t) k] = laneValue (ln::Ring, "Freq", hz[(k / 3) % 4]);
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Ring, { 1, 32 }, { 60, 0, 0.5, 0, 0, 0.2 });
        // The block covers the whole pattern, so a shape that follows the block has all 32 steps
        // to rise. Frequency and mix climb together through modulators 1 and 2.
        laneMod (p, ln::Ring, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.45f);
        laneMod (p, ln::Ring, 2, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.5f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Ring, { 9, 8 }, { 90, 2, 6, 0.6, 0.3, 0.5 });
        laneMod (p, ln::Ring, 1, lm::RandomGlide, "Freq", mr::N8, mf::None, 0.3f);
    }
}

// Works on finer grids than the 16-step builders and chops through the Order, Loop and Shape
// tracks. All eight slice patterns get their length and rate first, and the cells are then placed
// to fit: 32 steps everywhere except pattern 6, which has 24.
void buildMicroChop (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    for (int n : { 1, 2, 3, 4, 5, 8 })
        header (slicePattern (b, n), 32, rate::R32);
    header (slicePattern (b, 6), 24, rate::R16T);
    header (slicePattern (b, 7), 32, rate::R16);

    {
        auto& p = slicePattern (b, 1);
        // The constant seed makes the layout repeatable. The outcome depends on the order of the
        // draws, so adding, removing or moving a call to next changes every step after it.
        Rng rng (2026);
        for (int s = 1; s <= 32; ++s)
        {
            // One draw from 0 to 9 decides the step: 0 to 2 give Back, 3 Reverse, 4 Repeat and 5
            // Mute, while 6 to 9 leave it empty.
            const uint32_t k = rng.next() % 10;
            // Only this branch draws a second number, giving 1 to 6 steps back. Changing its
            // threshold therefore also shifts the numbers that later steps receive. The cast to
            // double is needed because a run-time integer would be a narrowing conversion inside
            // the braces.
            if (k <= 2)
                cell (p, trk::Order, s, "Back", 1, { { "Steps", (double) (rng.next() % 6 + 1) } });
            else if (k == 3)
                cell (p, trk::Loop, s, "Reverse", 1);
            else if (k == 4)
                cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
            else if (k == 5)
                cell (p, trk::Shape, s, "Mute", 1);
        }
    }
    {
        auto& p = slicePattern (b, 2);
        for (int s = 1; s <= 31; s += 2)
            cell (p, trk::Order, s, "Random", 1, { { "Range", 12 } });
    }
    {
        auto& p = slicePattern (b, 3);
        Rng rng (2027);
        for (int s = 1; s <= 32; ++s)
        {
            // Denser than pattern 1: nine of the ten outcomes place a cell and only 9 leaves the
            // step empty. Back takes 0 to 3 and draws again for a distance of 1 to 4.
            const uint32_t k = rng.next() % 10;
            if (k <= 3)
                cell (p, trk::Order, s, "Back", 1, { { "Steps", (double) (rng.next() % 4 + 1) } });
            else if (k == 4)
                cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
            else if (k == 5)
                cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
            else if (k == 6)
                cell (p, trk::Loop, s, "Reverse", 1);
            else if (k == 7)
                cell (p, trk::Shape, s, "Mute", 1);
            else if (k == 8)
                cell (p, trk::Shape, s, "Gate", 1, { { "Length", 0.4 } });
        }
    }
    {
        auto& p = slicePattern (b, 4);
        // The three loops here share out steps 25 to 32 as a closing fill: Back on the odd steps,
        // Reverse on 26 and 30, Repeat on 28 and 32. The first 24 steps have no cells.
        for (int s : { 25, 27, 29, 31 })
            cell (p, trk::Order, s, "Back", 1, { { "Steps", 1 } });
        for (int s : { 26, 30 })
            cell (p, trk::Loop, s, "Reverse", 1);
        for (int s : { 28, 32 })
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
    }
    {
        auto& p = slicePattern (b, 5);
        for (int s = 10; s <= 24; s += 2)
            cell (p, trk::Shape, s, "Mute", 1, { { "Depth", 0.9 } });
    }
    {
        auto& p = slicePattern (b, 6);
        for (int s = 1; s <= 24; ++s)
        {
            // The two tests cannot both hold, since a multiple of six leaves 0 when divided by
            // three. Back falls on 2, 5, 8 and so on up to 23, Repeat on 6, 12, 18 and 24.
            if (s % 3 == 2)
                cell (p, trk::Order, s, "Back", 1, { { "Steps", 1 } });
            else if (s % 6 == 0)
                cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
        }
        // Steps 9 and 21 are odd multiples of three, which neither test above picks, so the Loop
        // track is free there.
        for (int s : { 9, 21 })
            cell (p, trk::Loop, s, "Reverse", 1);
    }
    {
        auto& p = slicePattern (b, 7);
        // Every step after the first, each a little likelier than the one before.
        for (int s = 2; s <= 32; ++s)
        {
            // Both arms return a reference to a stored cell, so c refers to that cell and the
            // chance set below reaches the pattern. Odd steps go to the Order track, even ones to
            // Loop, where the repeats double from 2 to 4 from step 26 on.
            Cell& c = s % 2 == 1 ? cell (p, trk::Order, s, "Back", 1, { { "Steps", 1 } })
                                 : cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", s < 25 ? 2.0 : 4.0 } });
            // Runs from 6 on step 2 to 96 on step 32, which fits the 8-bit field and stays below
            // 100. A longer pattern or a larger factor would need this checked again.
            c.chance = static_cast<uint8_t> (3 * s);
            c.cond = cond::Always;
        }
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 32; ++s)
        {
            // Every step gets a Random cell on the Order track; the cells below are layered on
            // other tracks. Step 3 carries all three, Order, Loop and Shape, while step 4 has only
            // the first.
            modulate (cell (p, trk::Order, s, "Random", 1, { { "Range", 16 } }), trk::Order, "Tune", cm::Random, 0.15f);
            if (s % 3 == 0)
                cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 3 } });
            if (s % 2 == 1)
                modulate (cell (p, trk::Shape, s, "Pan", 1, { { "Pan", 0 } }), trk::Shape, "Pan", cm::Random, 0.7f);
        }
    }

    lane (paintPattern (b, 8), ln::Stutter, { 8, 1, 16, 1 }, { 2, 0.5 });
}

// Combines cells from six tracks in the slice patterns and several kinds of lane in the paint
// patterns. Cells that share a step are kept on different tracks, so the layers add up rather than
// compete.
void buildEverythingAtOnce (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Fixes Tone and Cross for the echoes placed through it, leaving track, step and three amounts
    // to the caller. The echo at the end of slice pattern 8 is written out separately, so a change
    // here does not reach it.
    auto echo = [] (SlicePattern& p, int track, int step, double time, double feedback, double mix)
    {
        cell (p, track, step, "Echo", 1, { { "Time", time }, { "Feedback", feedback }, { "Tone", 0.2 }, { "Cross", 0.35 }, { "Mix", mix } });
    };

    {
        auto& p = slicePattern (b, 1);
        // Holds sixteen entries, one for each step. Ten equal their own position, so the order
        // departs from a straight run only at 4, 7, 10, 12, 15 and 16.
        sliceMap (p, { 1, 2, 3, 1, 5, 6, 3, 8, 9, 1, 11, 5, 13, 14, 5, 5 });
        cell (p, trk::Loop, 4, "Repeat", 1, { { "Repeats", 4 } });
        cell (p, trk::Loop, 8, "Reverse", 1);
        cell (p, trk::Loop, 12, "Buzz", 1, { { "Note", 50 }, { "Glide", 12 }, { "Smooth", 0.3 }, { "Decay", 0.2 } });
        cell (p, trk::Loop, 15, "Stop", 2);
        for (int s : { 2, 6, 10 })
            cell (p, trk::Filter, s, "Band", 1, { { "Freq", 900 }, { "Reso", 0.5 }, { "Sweep", 2 } });
        echo (p, trk::FxA, 7, 9, 0.55, 0.45);
        cell (p, trk::FxB, 14, "Space", 1, { { "Size", 0.6 }, { "Decay", 2 }, { "Tone", 0 }, { "Mix", 0.45 } });
    }
    {
        auto& p = slicePattern (b, 2);
        sliceMap (p, { 1, 2, 1, 4, 5, 3, 7, 5, 9, 10, 1, 12, 5, 14, 13, 1 });
        cell (p, trk::Loop, 6, "Repeat", 1, { { "Repeats", 3 } });
        cell (p, trk::Loop, 11, "Reverse", 1);
        cell (p, trk::Loop, 14, "Buzz", 1, { { "Note", 55 }, { "Glide", -12 }, { "Smooth", 0.3 }, { "Decay", 0.2 } });
        for (int s : { 4, 12 })
            cell (p, trk::Filter, s, "Comb", 1, { { "Freq", 400 }, { "Reso", 0.6 } });
        echo (p, trk::FxA, 16, 9, 0.5, 0.4);
    }
    {
        auto& p = slicePattern (b, 3);
        // A six-step cycle through the tracks, one cell per step.
        for (int s = 1; s <= 16; ++s)
        {
            switch (s % 6)
            {
                case 1: cell (p, trk::Filter, s, "Band", 1, { { "Freq", 1200 }, { "Reso", 0.5 }, { "Sweep", 1 } }); break;
                case 2: cell (p, trk::Order, s, "Back", 1, { { "Steps", 2 } }); break;
                case 3: cell (p, trk::Shape, s, "Bits", 1, { { "Bits", 6 } }); break;
                case 4: cell (p, trk::Loop, s, "Reverse", 1); break;
                case 5: cell (p, trk::FxA, s, "Ring", 1, { { "Freq", 400 }, { "Shape", 0.3 }, { "Sweep", 0 }, { "Spread", 0.3 }, { "Mix", 0.6 } }); break;
                // Remainder 0 ends up here, that is steps 6 and 12. The 16 steps stop partway
                // through the third cycle, so the last one has remainder 4 and gets a Reverse.
                default: cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } }); break;
            }
        }
    }
    {
        auto& p = slicePattern (b, 4);
        cell (p, trk::Order, 14, "Back", 1, { { "Steps", 1 } });
        // The Roll, the filter and the crusher all span 13 to 16, while the other cells enter on
        // 14, 15 and 16. Each is on its own track, which is what lets six layers overlap in this
        // fill.
        cell (p, trk::Loop, 13, "Roll", 4, { { "From", 2 }, { "To", 16 } });
        cell (p, trk::Shape, 15, "Pulse", 2, { { "Count", 6 }, { "Duty", 0.5 } });
        modulate (cell (p, trk::Filter, 13, "High", 4, { { "Freq", 80 }, { "Reso", 0.4 } }), trk::Filter, "Freq", cm::Up, 0.4f);
        echo (p, trk::FxA, 16, 9, 0.5, 0.4);
        cell (p, trk::FxB, 13, "Crush", 4, { { "Bits", 8 }, { "Rate", 12000 } });
    }
    {
        auto& p = slicePattern (b, 5);
        // The filter covers steps 1 to 12 and the Stop takes over for 13 to 16, so the two meet
        // without overlapping.
        cell (p, trk::Filter, 1, "Low", 12, { { "Freq", 250 }, { "Reso", 0.3 } });
        cell (p, trk::Loop, 13, "Stop", 4, { { "Time", 1 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // With the cell on step 8 below, this marks the middle of each group of three: 2, 5, 8 and
        // 11. Only step 8 uses a different Slice value.
        for (int s : { 2, 5, 11 })
            cell (p, trk::Order, s, "Slice", 1, { { "Slice", 0 } });
        cell (p, trk::Order, 8, "Slice", 1, { { "Slice", 3 } });
        cell (p, trk::Loop, 6, "Reverse", 1);
        cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } });
        cell (p, trk::Filter, 9, "Band", 2, { { "Freq", 900 }, { "Reso", 0.5 }, { "Sweep", 2 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        modulate (cell (p, trk::Filter, 1, "High", 32, { { "Freq", 30 }, { "Reso", 0.3 } }), trk::Filter, "Freq", cm::SlopeUp, 0.4f);
        // The rise is built in stages over the full-length filter: Back every fourth step from 9,
        // double repeats on odd steps from 17, fourfold repeats from 27, and gates on each of the
        // last eight steps.
        for (int s = 9; s <= 29; s += 4)
            cell (p, trk::Order, s, "Back", 1, { { "Steps", 2 } });
        for (int s = 17; s <= 25; s += 2)
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 2 } });
        for (int s = 27; s <= 31; s += 2)
            cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } });
        for (int s = 25; s <= 32; ++s)
            cell (p, trk::Shape, s, "Gate", 1, { { "Length", 0.5 } });
    }
    {
        auto& p = slicePattern (b, 8);
        Rng rng (4242);
        for (int s = 1; s <= 16; ++s)
        {
            // Each step draws in a fixed order: one bit for the Order track, two bits for Loop,
            // then one in three for the filter. The Buzz and Comb branches take one more draw
            // each, so an edit to either also changes the steps that follow.
            if ((rng.next() & 1) == 1)
                cell (p, trk::Order, s, "Random", 1, { { "Range", 8 } });

            switch (rng.next() & 3)
            {
                case 0: cell (p, trk::Loop, s, "Repeat", 1, { { "Repeats", 4 } }); break;
                case 1: cell (p, trk::Loop, s, "Reverse", 1); break;
                case 2:
                {
                    // Gives a note from 45 to 56. Storing it as a double first keeps the braces
                    // below free of a narrowing conversion.
                    const double note = rng.next() % 12 + 45;
                    cell (p, trk::Loop, s, "Buzz", 1, { { "Note", note }, { "Glide", 0 }, { "Smooth", 0.3 }, { "Decay", 0.2 } });
                    break;
                }
                // The value 3 leaves the Loop track empty on this step.
                default: break;
            }

            // The extra draw picks one of eight frequencies from 300 to 1000 in steps of 100; a
            // masked value of 3, for instance, gives 600.
            if (rng.next() % 3 == 0)
                cell (p, trk::Filter, s, "Comb", 1, { { "Freq", 100.0 * (rng.next() & 7) + 300 }, { "Reso", 0.6 } });
        }
        cell (p, trk::FxB, 13, "Echo", 1, { { "Time", 7 }, { "Feedback", 0.55 }, { "Tone", 0.2 }, { "Cross", 0.35 }, { "Mix", 0.4 } });
    }

    {
        auto& p = paintPattern (b, 1);
        // Paint patterns carry their own header, apart from the slice pattern of the same number.
        // This one has 24 steps, while slice pattern 1 above is laid out over 16. Number 6 differs
        // as well, with 18 steps against 12.
        header (p, 24, rate::R16);
        lane (p, ln::Crush, { 5, 2, 17, 2 }, { 7, 9000 });
        lane (p, ln::Swirl, { 9, 4 }, { 1, 0.5, 0.8, 0.6 });
        lane (p, ln::Pitch, { 21, 2 }, { 12 });
    }
    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Swirl, { 1, 4 }, { 0, 0.8, 0.8, 0.6 });
        lane (p, ln::Crush, { 9, 2 }, { 6, 7000 });
        lane (p, ln::Pitch, { 15, 2 }, { -12 });
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Stutter, { 8, 1, 16, 1 }, { 4 });
        lane (p, ln::Reverse, { 11, 2 }, { 10 });
    }
    lane (paintPattern (b, 5), ln::Space, { 1, 1 }, { 0.7, 3, 0, 0, 1, 0.35 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 18, rate::R16T);
        lane (p, ln::Crush, { 4, 2, 13, 2 }, { 7, 9000 });
        lane (p, ln::Swirl, { 7, 3 }, { 1, 0.5, 0.8, 0.6 });
        lane (p, ln::Pitch, { 17, 2 }, { 7 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Crush, { 21, 12 }, { 12, 16000 });
        // The depth is negative, so the rising shape lowers Bits across steps 21 to 32. The Space
        // lane joins for the last eight steps and gains Mix at the same time.
        laneMod (p, ln::Crush, 1, lm::BlockUp, "Bits", mr::Bar, mf::None, -0.4f);
        lane (p, ln::Space, { 25, 8 }, { 0.7, 2.5, 0.2, 0, 1, 0.1 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        // The blocks of the four lanes interlock and fill steps 3 to 16 with no overlap: Crush on
        // 3, Swirl on 5, Pitch on 9, Crush on 11, Stutter on 13 and Pitch on 15. Moving one block
        // leaves a gap or a clash.
        lane (p, ln::Crush, { 3, 2, 11, 2 }, { 5, 6000 });
        lane (p, ln::Swirl, { 5, 4 }, { 1, 1, 0.8, 0.6 });
        lane (p, ln::Pitch, { 9, 2, 15, 2 }, { 12 });
        lane (p, ln::Stutter, { 13, 2 }, { 2 });
    }
}

// Uses paint patterns only. Lanes passed through own get a cycle shorter than the pattern, so
// their blocks shift against each other; lanes left alone, mostly filters and echoes, stay with
// the pattern. Each block must end within its lane's cycle, as all of them do here.
void buildPolymeterParty (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Each short block repeats on a cycle of its lane's own length.
    auto own = [] (Lane& l, int steps) { l.steps = static_cast<uint8_t> (steps); };

    {
        auto& p = paintPattern (b, 1);
        // With a cycle of 5 the block on step 5 comes round at 5, 10 and 15. The Level lane below,
        // on step 2 of 3, falls on 2, 5, 8, 11 and 14, so the two meet on step 5 and then part.
        own (lane (p, ln::Stutter, { 5, 1 }, { 4 }), 5);
        own (lane (p, ln::Reverse, { 4, 2 }, { 10 }), 7);
        own (lane (p, ln::Level, { 2, 1 }, { 4, 0.3, 0.1 }), 3);
        lane (p, ln::Filter, { 1, 16 }, { 1, 2500, 0.4 });
        // The values are read by position, so keep holds the fifth place and lets 0.4 reach the
        // sixth. Leaving it out would move 0.4 into the wrong place.
        lane (p, ln::Echo, { 16, 1 }, { 9, 0.5, 0.2, 0.7, keep, 0.4 });
        laneMod (p, ln::Filter, 1, lm::Sine, "Freq", mr::Bars2, mf::None, 0.25f);
    }
    {
        auto& p = paintPattern (b, 2);
        own (lane (p, ln::Stutter, { 3, 1 }, { 4 }), 3);
        own (lane (p, ln::Reverse, { 2, 2 }, { 7 }), 5);
        own (lane (p, ln::Crush, { 1, 2 }, { 8, 10000 }), 9);
        lane (p, ln::Filter, { 1, 16 }, { 1, 2500, 0.35 });
        laneMod (p, ln::Filter, 1, lm::Tri, "Freq", mr::Bar, mf::None, 0.2f);
    }
    {
        auto& p = paintPattern (b, 3);
        // Every lane in this pattern has its own cycle: 4, 7, 3, 5, 9 and 11 steps. Their least
        // common multiple is 13860, so left to run freely they take that long to line up again.
        own (lane (p, ln::Stutter, { 3, 1 }, { 4 }), 4);
        own (lane (p, ln::Reverse, { 5, 2 }, { 10 }), 7);
        own (lane (p, ln::Level, { 2, 1 }, { 4, 0.3, 0.1 }), 3);
        own (lane (p, ln::Crush, { 1, 1 }, { 6, 8000 }), 5);
        own (lane (p, ln::Swirl, { 1, 4 }, { 1, 0.6, 0.7, 0.5 }), 9);
        own (lane (p, ln::Echo, { 11, 1 }, { 9, 0.5, 0.2, 0.7, keep, 0.35 }), 11);
    }
    {
        auto& p = paintPattern (b, 4);
        // No lane here gets its own cycle, so this is an ordinary fill tied to the end of the 16
        // steps.
        lane (p, ln::Stutter, { 13, 1, 16, 1 }, { 4 });
        lane (p, ln::Reverse, { 14, 2 }, { 7 });
        lane (p, ln::Echo, { 16, 1 }, { 9, 0.5, 0.2, 0.7, keep, 0.4 });
    }
    {
        auto& p = paintPattern (b, 5);
        own (lane (p, ln::Level, { 3, 2 }, { 13, 0, 0.2, 0, 1, 0.85 }), 5);
        lane (p, ln::Filter, { 1, 16 }, { 1, 900, 0.3 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 24, rate::R16T);
        own (lane (p, ln::Stutter, { 4, 1 }, { 5 }), 4);
        own (lane (p, ln::Reverse, { 1, 2 }, { 8 }), 5);
        own (lane (p, ln::Level, { 3, 1 }, { 4, 0.3, 0.1 }), 7);
        lane (p, ln::Echo, { 24, 1 }, { 8, 0.5, 0.2, 0.7, keep, 0.35 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        own (lane (p, ln::Stutter, { 6, 1 }, { 4 }), 6);
        own (lane (p, ln::Reverse, { 4, 2 }, { 7 }), 7);
        own (lane (p, ln::Level, { 1, 1 }, { 4, 0.4, 0.1 }), 5);
        lane (p, ln::Filter, { 1, 32 }, { 1, 400, 0.4 });
        lane (p, ln::Space, { 17, 16 }, { 0.6, 2, 0, 0, 1, 0.1 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.5f);
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 8);
        own (lane (p, ln::Stutter, { 2, 1 }, { 2, 0.5 }), 3);
        own (lane (p, ln::Reverse, { 1, 2 }, { 7 }), 5);
        own (lane (p, ln::Pitch, { 4, 2 }, { 12 }), 7);
        own (lane (p, ln::Crush, { 6, 3 }, { 5, 6000 }), 11);
        own (lane (p, ln::Ring, { 1, 2 }, { 400, 2, keep, keep, keep, 0.6 }), 13);
        // The third argument is the block's start step: 4 for Pitch, 1 for Ring. If a block is
        // moved in its lane call, this number has to move with it.
        blockChance (p, ln::Pitch, 4, 60);
        blockChance (p, ln::Ring, 1, 50);
        lane (p, ln::Filter, { 1, 16 }, { 1, 2500, 0.4 });
        laneMod (p, ln::Filter, 1, lm::Random, "Freq", mr::N8, mf::None, 0.25f);
    }
}

// Layers Grain cells on FxA with a long Space on FxB in some patterns, so the reverb can run under
// several grain cells. Many patterns use the slower R8 rate, which gives the long spans more time.
void buildGrainClouds (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Six doubles follow one another, so the compiler will not notice two of them swapped; the
    // order is size, density, pitch, jitter, spread, mix. The stored cell is returned for callers
    // that modulate it.
    auto grain = [] (SlicePattern& p, int step, int span, double size, double density, double pitch, double jitter,
                     double spread, double mix) -> Cell&
    {
        return cell (p, trk::FxA, step, "Grain", span,
                     { { "Size", size }, { "Density", density }, { "Pitch", pitch }, { "Jitter", jitter }, { "Spread", spread }, { "Mix", mix } });
    };
    // Starts on step 1 in every case, so the span passed in has to equal the pattern length to
    // cover it all, as with 16 and 12 below.
    auto space = [] (SlicePattern& p, int span, double size, double decay, double pre, double mix)
    {
        cell (p, trk::FxB, 1, "Space", span, { { "Size", size }, { "Decay", decay }, { "Tone", 0.1 }, { "Pre", pre }, { "Width", 1 }, { "Mix", mix } });
    };

    {
        auto& p = slicePattern (b, 1);
        header (p, 16, rate::R8);
        grain (p, 1, 8, 90, 4, 0, 0.7, 0.8, 0.45);
        modulate (grain (p, 9, 8, 40, 4, 12, 0.5, 0.9, 0.5), trk::FxA, "Pitch", cm::SineX2, 0.12f);
        space (p, 16, 0.8, 4, 20, 0.3);
    }
    {
        auto& p = slicePattern (b, 2);
        header (p, 16, rate::R8);
        grain (p, 1, 8, 120, 3, -12, 0.6, 0.8, 0.4);
        grain (p, 9, 8, 70, 4, 7, 0.5, 0.9, 0.45);
        space (p, 16, 0.8, 4, 20, 0.25);
    }
    {
        auto& p = slicePattern (b, 3);
        const double sizes[] = { 30, 80, 20, 150, 45, 100, 25, 60 };
        // Each cell is two steps long and starts at 2k + 1, so the eight of them fill steps 1 to
        // 16. For k = 3 that is step 7 with size 150 and Pitch 12; even values of k keep Pitch 0.
        for (int k = 0; k < 8; ++k)
            grain (p, 2 * k + 1, 2, sizes[k], 3, k % 2 == 0 ? 0 : 12, 0.6, 0.8, 0.5);
    }
    modulate (grain (slicePattern (b, 4), 13, 4, 60, 4, 0, 0.6, 0.9, 0.55), trk::FxA, "Pitch", cm::Up, 0.25f);
    {
        auto& p = slicePattern (b, 5);
        header (p, 16, rate::R8);
        // Grain and low filter cover the same eight steps, which leaves the second half of the
        // pattern untouched.
        grain (p, 1, 8, 160, 4, 0, 0.8, 1, 0.85);
        cell (p, trk::Filter, 1, "Low", 8, { { "Freq", 1200 }, { "Reso", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        // With the loop below, the cells take two steps and rest on the third: 1 to 2, 4 to 5, 7
        // to 8 and 10 to 11. The Space runs across the rests.
        for (int s : { 1, 4 })
            grain (p, s, 2, 25, 3, 0, 0.4, 0.7, 0.5);
        for (int s : { 7, 10 })
            grain (p, s, 2, 25, 3, 7, 0.4, 0.7, 0.5);
        space (p, 12, 0.7, 3, 10, 0.25);
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R8);
        // One cell spans all 32 steps, so both modulations act on a single long grain cloud. Mix
        // starts low at 0.2 to leave room for the rise.
        auto& c = grain (p, 1, 32, 80, 2, 0, 0.5, 0.8, 0.2);
        modulate (c, trk::FxA, "Pitch", cm::Stairs3, 0.25f);
        modulate (c, trk::FxA, "Mix", cm::Up, 0.5f);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            auto& c = grain (p, s, 1, 50, 4, 0, 0.9, 1, 0.55);
            modulate (c, trk::FxA, "Size", cm::Random, 0.4f);
            modulate (c, trk::FxA, "Pitch", cm::Random, 0.25f);
        }
    }

    {
        auto& p = paintPattern (b, 7);
        // Length and rate repeat those of slice pattern 7 above, so the rising Space lane and the
        // rising grain mix cover the same stretch. Change both headers together to keep them
        // aligned.
        header (p, 32, rate::R8);
        lane (p, ln::Space, { 1, 32 }, { 0.8, 4, 0.1, 20, 1, 0.1 });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.3f);
    }
    lane (paintPattern (b, 8), ln::Stretch, { 9, 4 }, { 0.25, 90, 4, 12, 0.6, 0.5 });
}

} // namespace nib::factory
