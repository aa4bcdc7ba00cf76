// Blocks and cells that start or restart a modulated unit, on a sustained chord: where a modulator
// starts its cycle again while the unit is heard, what it moves glides over instead of jumping; where a
// unit starts cleared, what it has not heard yet fades in. Neither clicks. Judged by the measures of
// kit/Clicks.h (the dry chord reads about 1.5, a click 3 or more).

#include "factory/FactoryBank.h"
#include "kit/Clicks.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"
#include "engine/Filter.h"
#include "engine/PaintMachine.h"
#include "engine/SliceMachine.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr double kFs = 48000.0;
constexpr int kStep = 6000;  // a 1/16 step at 120 BPM
constexpr double kClickLimit = 3.0;
constexpr double kBurstLimitDb = 20.0;

// A sustained A major chord of band-limited saws, 13 s.
const kit::Stereo& sawChord()
{
    static const kit::Stereo c = kit::dual (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, kFs, 13 * 48000, 0.4f));
    return c;
}

// The same chord of pure tones: no edges of its own, so whatever a unit adds shows.
const kit::Stereo& sineChord()
{
    static const kit::Stereo c = [] {
        kit::Buffer sum ((size_t) (13 * 48000), 0.0f);
        for (const double f : { 220.0, 277.18, 329.63, 440.0 })
        {
            const auto tone = kit::sine (f, kFs, (int) sum.size(), 0.1f);
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += tone[i];
        }
        return kit::dual (sum);
    }();
    return c;
}

// Two different chords left and right (every harmonic below 5.5 kHz), 5 s, so that neither side's fault
// can hide behind the other's.
const kit::Stereo& twoChords()
{
    static const kit::Stereo c { kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, kFs, 5 * 48000, 0.4f, 5500.0),
                                 kit::sawChord ({ 146.83, 185.0, 220.0, 293.66 }, kFs, 5 * 48000, 0.4f, 5500.0) };
    return c;
}

kit::Stereo render (const nib::Bank& bank, int pattern, const kit::Stereo& input, bool slice)
{
    kit::EngineHarness h (kFs, 256, bank);
    h.params.sliceOn = slice;
    h.params.slicePattern = h.params.paintPattern = pattern;
    return h.run (input, kit::EngineHarness::blocks (input.size(), 256)).out;
}

// No click and no burst on either side from a little before `start` to 85 ms after it.
void expectSmoothAround (const kit::Stereo& out, int start, const std::string& what)
{
    for (const auto* side : { &out.left, &out.right })
    {
        const char* name = side == &out.left ? ", left" : ", right";
        const auto click = kit::worst (kit::clickProfile (*side), start - 1024, start + 4096);
        const auto burst = kit::worst (kit::burstProfile (*side, kFs), start - 1024, start + 4096);
        EXPECT_LT (click.measure, kClickLimit) << what << name << ": click at " << click.at << ", start at " << start;
        EXPECT_LT (burst.measure, kBurstLimitDb) << what << name << ": burst at " << burst.at << ", start at " << start;
    }
}

// An FX A cell of `type` with its catalogue values, full depth and mix.
nib::Cell swirlCell (int type, double hz)
{
    constexpr int fx = nib::SliceMachine::trackFxA;
    nib::Cell c;
    c.type = (uint8_t) type;
    for (size_t v = 0; v < 6; ++v)
        c.value[v] = nib::cellInfo (fx, type).param[v].def;
    c.value[0] = nib::realToValue (nib::Fmt::LfoHz, hz);
    c.value[1] = 1.0f;  // depth
    c.value[5] = 1.0f;  // mix
    return c;
}

} // namespace

TEST (BlockRestart, SwirlRestartedInMidCycleGlidesInEveryMode)
{
    // Two SWIRL blocks back to back (steps 1-8 and 9-16), the LFO at 1.25 Hz: the second block starts a
    // quarter cycle in, where the LFO stands at its top, and begins again from 0 (the pattern's loop
    // restarts the first block the same way). Depth 100 % swings the whole range.
    for (const int mode : { 0, 1, 2 })
    {
        nib::Bank bank;
        auto& lane = bank.paint[0].lane[10];
        lane.on = 0xffffu;
        lane.start = 1u << 8;
        lane.value[0] = nib::binCentre (nib::Fmt::SwirlType, mode);
        lane.value[1] = nib::realToValue (nib::Fmt::LfoHz, 1.25);
        lane.value[2] = 1.0f;                                       // depth
        lane.value[3] = nib::realToValue (nib::Fmt::Bipolar, 0.3);  // feedback
        lane.value[5] = 1.0f;                                       // mix

        const auto out = render (bank, 0, sineChord(), false);
        for (const int restart : { 8 * kStep, 16 * kStep, 24 * kStep, 32 * kStep })
            for (const auto* side : { &out.left, &out.right })
            {
                const auto click = kit::worst (kit::clickProfile (*side), restart - 2048, restart + 2048);
                const auto burst = kit::worst (kit::burstProfile (*side, kFs), restart - 2048, restart + 2048);
                EXPECT_LT (click.measure, kClickLimit) << "mode " << mode << ", restart at " << restart << ", click at " << click.at;
                EXPECT_LT (burst.measure, kBurstLimitDb) << "mode " << mode << ", restart at " << restart;
            }
    }
}

TEST (BlockRestart, VowelChoirLoopsWithoutATick)
{
    // The factory patterns whose SWIRL chorus block restarts at every loop of the pattern (4 s, 2 s and
    // 3 s long at 120 BPM) where the LFO stands elsewhere than at the start of its cycle, behind the vowel
    // cells that take away the chord's own high band.
    const nib::Bank* bank = nullptr;
    for (const auto& p : nib::getFactoryPresets())
        if (p.name == "Vowel Choir")
            bank = &p.bank;
    ASSERT_NE (bank, nullptr);
    for (const int pattern : { 0, 2, 5 })
    {
        const auto out = render (*bank, pattern, sawChord(), true);
        for (const auto* side : { &out.left, &out.right })
        {
            const auto click = kit::worst (kit::clickProfile (*side), 4800, (int) side->size());
            const auto burst = kit::worst (kit::burstProfile (*side, kFs), 4800, (int) side->size());
            EXPECT_LT (click.measure, kClickLimit) << "pattern " << pattern + 1 << ", at sample " << click.at;
            EXPECT_LT (burst.measure, kBurstLimitDb) << "pattern " << pattern + 1 << ", at sample " << burst.at;
        }
    }
}

TEST (BlockRestart, SwirlBlockStartingClearedFadesItsDelaysIn)
{
    // A SWIRL block after a gap starts its unit cleared: the delay lines hold silence, and the input's
    // first delayed copy arrives a few ms into the block (flanger 0.35-5.85 ms, chorus 11-20 ms), after
    // the unit's 3 ms fade-in, where it must not enter as a step. The right LFO runs half a cycle from
    // the left's, so the two sides read at different distances.
    for (const int mode : { 1, 2 })
    {
        nib::Bank bank;
        auto& lane = bank.paint[0].lane[10];
        lane.on = 0xf0f0u;  // steps 5-8 and 13-16
        lane.value[0] = nib::binCentre (nib::Fmt::SwirlType, mode);
        lane.value[1] = nib::realToValue (nib::Fmt::LfoHz, 0.3);
        lane.value[2] = 1.0f;                                       // depth
        lane.value[3] = nib::realToValue (nib::Fmt::Bipolar, 0.5);  // feedback
        lane.value[4] = 1.0f;                                       // spread: half a cycle
        lane.value[5] = 1.0f;                                       // mix
        const auto out = render (bank, 0, twoChords(), false);
        for (const int start : { 4 * kStep, 12 * kStep, 20 * kStep, 28 * kStep })
            expectSmoothAround (out, start, "SWIRL mode " + std::to_string (mode));
    }
}

TEST (BlockRestart, SwirlCellStartingClearedFadesItsDelaysIn)
{
    // The same in the FX rack: Flange cells on steps 3 and 11, Chorus cells on 7 and 15, each alone, so
    // each finds its unit closed and cleared; their right LFOs run an eighth and half a cycle apart.
    nib::Bank bank;
    auto& fx = bank.slice[0].cell[nib::SliceMachine::trackFxA];
    fx[2] = fx[10] = swirlCell (7, 0.3);
    fx[6] = fx[14] = swirlCell (8, 0.3);
    const auto out = render (bank, 0, twoChords(), true);
    for (const int step : { 2, 6, 10, 14, 18, 22, 26, 30 })
        expectSmoothAround (out, step * kStep, step % 8 == 2 ? "Flange cell" : "Chorus cell");
}

TEST (BlockRestart, SwirlCellRepeatedWhileHeardGlidesIntoItsRestart)
{
    // Two cells of the same Swirl type back to back (steps 1-8 and 9-16): the second finds the unit
    // sounding and restarts its LFO. At 0.25 Hz the LFO stands at its top when the second cell starts
    // (a quarter cycle in), and the pattern's loop restarts it half a cycle in.
    for (const int type : { 6, 7, 8 })
    {
        nib::Bank bank;
        auto& fx = bank.slice[0].cell[nib::SliceMachine::trackFxA];
        fx[0] = fx[8] = swirlCell (type, 0.25);
        for (const int tie : { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15 })
            fx[(size_t) tie].type = nib::kTie;
        const auto out = render (bank, 0, twoChords(), true);
        for (const int start : { 8 * kStep, 16 * kStep, 24 * kStep })
            expectSmoothAround (out, start, "FX type " + std::to_string (type));
    }
}

TEST (BlockRestart, CombStartingClearedFadesItsFirstEchoIn)
{
    // A PAINT FILTER block and a SLICE FILTER cell after a gap each start the comb cleared: the input's
    // first delayed copy arrives one comb period into the block (about 390 samples left and 280 right,
    // Spread opening the sides half an octave apart), after the 3 ms fade from the dry signal, where it
    // must not enter as a step.
    const double hz = 145.0, reso = 0.6, spread = 0.5;
    nib::Bank bank;
    auto& lane = bank.paint[0].lane[nib::PaintMachine::laneFilter];
    lane.on = 0xf0f0u;  // steps 5-8 and 13-16
    lane.value[0] = nib::binCentre (nib::Fmt::FilterType, nib::MultiFilter::kComb);
    lane.value[1] = nib::realToValue (nib::Fmt::CombHz, hz);
    lane.value[2] = nib::realToValue (nib::Fmt::Percent, reso);
    lane.value[4] = nib::realToValue (nib::Fmt::Octaves2, spread);
    lane.value[5] = 1.0f;

    constexpr int filter = nib::SliceMachine::trackFilter;
    constexpr int comb = nib::SliceFilterStage::kComb;
    nib::Cell cell;
    cell.type = comb;
    for (size_t v = 0; v < 6; ++v)
        cell.value[v] = nib::cellInfo (filter, comb).param[v].def;
    cell.value[0] = nib::realToValue (nib::Fmt::CombHz, hz);
    cell.value[1] = nib::realToValue (nib::Fmt::Percent, reso);
    cell.value[2] = nib::realToValue (nib::Fmt::Octaves4, 0.0);  // no sweep
    cell.value[3] = nib::realToValue (nib::Fmt::Octaves2, spread);
    cell.value[5] = 1.0f;
    for (const int step : { 4, 12 })
        bank.slice[1].cell[filter][(size_t) step] = cell;

    const struct
    {
        int pattern;
        bool slice;
        const char* what;
    } cases[] = { { 0, false, "PAINT FILTER block" }, { 1, true, "SLICE FILTER cell" } };
    for (const auto& c : cases)
    {
        const auto out = render (bank, c.pattern, twoChords(), c.slice);
        for (const int start : { 4 * kStep, 12 * kStep, 20 * kStep, 28 * kStep })
            expectSmoothAround (out, start, c.what);
    }
}
