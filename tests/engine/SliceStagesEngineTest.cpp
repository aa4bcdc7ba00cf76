// Whole-engine runs of SLICE patterns that keep every track busy: clean output at every sample rate and
// block size, repeatable renders, and no allocation while patterns switch.

#include "engine/Engine.h"

#include "kit/AllocTrap.h"
#include "kit/BusyEngine.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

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
