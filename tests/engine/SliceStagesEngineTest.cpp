// Whole-engine runs of SLICE patterns that keep every track busy: clean output at every sample rate and
// block size, repeatable renders, and no allocation while patterns switch; and small patterns whose FX
// cells start and change without a click.

#include "engine/Engine.h"

#include "kit/AllocTrap.h"
#include "kit/BusyEngine.h"
#include "kit/Clicks.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"
#include "model/Formats.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

using namespace nib;

namespace
{

std::unique_ptr<Bank> busyBank()
{
    auto b = std::make_unique<Bank>();
    kit::fillBusySlice (*b);
    return b;
}

class SliceStagesEngine : public ::testing::TestWithParam<kit::RateAndBlock>
{
};

} // namespace

TEST_P (SliceStagesEngine, BusyPatternsRenderCleanOutput)
{
    // Denormals are let through, so any that reach the output show.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    const auto [fs, block] = GetParam();
    const auto bank = busyBank();
    kit::BusyRender r (fs, block, *bank);
    kit::Stereo io = kit::noiseBursts ((int) (5.0 * fs), fs);
    r.run (io);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);

    EXPECT_TRUE (kit::cleanAudio (io.left, 4.0f));
    EXPECT_TRUE (kit::cleanAudio (io.right, 4.0f));
    // The machine played throughout and did change the signal.
    EXPECT_GE (r.engine->slice.playStep.load(), 0);
    EXPECT_GT (kit::rms (io.left), 0.01);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, SliceStagesEngine, kit::ratesAndBlocks(), kit::rateAndBlockName);

TEST (SliceStagesEngineRuns, RendersFromTheSameStartAreBitIdentical)
{
    // Parameter changes fall on block starts of both block sizes (multiples of 640 samples), so both
    // renders see them at the same sample.
    const double fs = 48000.0;
    const auto bank = busyBank();
    const kit::Stereo input = kit::noiseBursts ((int) (6.0 * fs), fs);

    kit::BusyRender a (fs, 320, *bank);
    kit::Stereo first = input;
    a.run (first);

    // Another engine, another block size: the same samples.
    kit::BusyRender b (fs, 128, *bank);
    kit::Stereo second = input;
    b.run (second);
    EXPECT_TRUE (kit::samplesEqual (first, second));

}

TEST (SliceStagesEngineRuns, SwitchingBusyPatternsNeverAllocates)
{
    const double fs = 48000.0;
    const auto bank = busyBank();
    kit::BusyRender r (fs, 256, *bank);
    kit::Stereo io = kit::noiseBursts ((int) (9.0 * fs), fs);
    kit::AllocTrap trap;
    r.run (io);
    EXPECT_EQ (trap.allocations(), 0);
    EXPECT_EQ (trap.frees(), 0);
}

TEST (SliceStagesEngineRuns, EffectCellsStartAndChangeWithoutClicks)
{
    // Small patterns of FX cells over a sustained saw chord, other notes on the right, measured as the
    // click and burst scan measures (a chord alone reads about 1.5 and a few dB). A Pitch cell that
    // follows another with more or less feedback, or wakes with feedback, must not step what it records:
    // its grains replay the ring a grain's lag later. A Wide cell with a Haas delay, woken from a closed
    // slot, must not step from the silence of its cleared line into the delayed channel when the delay
    // comes round.
    struct FxCell
    {
        int track;         // 4 FX A, 5 FX B
        int step;          // first step, from 0; the cell is tied over `steps`
        int steps;
        int type;
        std::array<float, 6> values;  // normalised, Mix last
    };
    struct Case
    {
        const char* name;
        std::vector<FxCell> cells;
    };
    const float noShift = binCentre (Fmt::Semitones24, 24), downFive = binCentre (Fmt::Semitones24, 19);
    const float grain = realToValue (Fmt::GrainMs, 40.0);
    auto haas = [] (double ms) { return realToValue (Fmt::HaasMs, ms); };
    auto width = [] (double share) { return realToValue (Fmt::Percent200, share); };
    const Case cases[] = {
        { "Pitch, feedback 0 then 60 % then 0", { { 4, 2, 4, fx::kPitch, { noShift, grain, 0.0f, 0.0f, 0.0f, 1.0f } },
                                                  { 4, 6, 4, fx::kPitch, { noShift, grain, 0.0f, 0.6f, 0.0f, 1.0f } },
                                                  { 4, 10, 4, fx::kPitch, { noShift, grain, 0.0f, 0.0f, 0.0f, 1.0f } } } },
        { "Pitch down five, detuned, feedback 85 % then 20 %", { { 4, 2, 6, fx::kPitch, { downFive, grain, 0.3f, 1.0f, 0.0f, 1.0f } },
                                                                 { 4, 8, 6, fx::kPitch, { downFive, grain, 0.3f, 0.2f, 0.0f, 1.0f } } } },
        { "Wide 135 %, Haas 6 ms", { { 5, 3, 8, fx::kWide, { width (1.35), haas (6.0), 0.0f, 0.0f, 0.0f, 1.0f } } } },
        { "Wide 180 %, Haas 12 ms, twice from a closed slot", { { 5, 2, 3, fx::kWide, { width (1.8), haas (12.0), 0.0f, 0.0f, 0.0f, 1.0f } },
                                                                 { 5, 8, 3, fx::kWide, { width (1.8), haas (12.0), 0.0f, 0.0f, 0.0f, 1.0f } } } },
        { "Wide 100 %, Haas 20 ms, half mixed", { { 5, 4, 4, fx::kWide, { width (1.0), haas (20.0), 0.0f, 0.0f, 0.0f, 0.5f } } } },
    };

    const double fs = 48000.0;
    const int n = (int) (2.5 * fs);  // 16 steps of 1/16 at 120 BPM, and the end of the last cell
    const int from = (int) (0.1 * fs);  // past the chords' own start
    const kit::Stereo chord { kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, fs, n, 0.4f, 5500.0),
                              kit::sawChord ({ 146.83, 185.0, 220.0, 293.66 }, fs, n, 0.4f, 5500.0) };
    for (const auto& c : cases)
    {
        auto bank = std::make_unique<Bank>();
        for (const auto& cell : c.cells)
        {
            auto& head = bank->slice[0].cell[(size_t) cell.track][(size_t) cell.step];
            head.type = (uint8_t) cell.type;
            head.value = cell.values;
            for (int s = 1; s < cell.steps; ++s)
                bank->slice[0].cell[(size_t) cell.track][(size_t) (cell.step + s)].type = kTie;
        }
        kit::EngineHarness h (fs, 256, *bank);
        h.params.safety = false;
        const auto rec = h.run (chord, kit::EngineHarness::blocks (n, 256));
        for (const auto* side : { &rec.out.left, &rec.out.right })
        {
            const auto x = std::span<const float> (*side).subspan ((size_t) from);
            const char* sideName = side == &rec.out.left ? ", left" : ", right";
            const auto click = kit::worst (kit::clickProfile (x));
            EXPECT_LT (click.measure, 3.0) << c.name << sideName << ": at sample " << from + click.at;
            const auto burst = kit::worst (kit::burstProfile (x, fs));
            EXPECT_LT (burst.measure, 20.0) << c.name << sideName << ": at sample " << from + burst.at;
        }
    }
}
