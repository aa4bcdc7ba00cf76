// The whole engine with every SLICE track and every PAINT lane busy at once, the way a dense preset plays:
// clean output at every sample rate and host block size over minutes of audio, repeatable renders, and no
// allocation while patterns, routings and freeze change.

#include "engine/Engine.h"

#include "kit/AllocTrap.h"
#include "kit/BusyEngine.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <tuple>

namespace
{

// Per rate and block size; the fifteen runs together render three minutes. Every pattern of both machines,
// each routing and freeze come round at least twice.
constexpr double kSeconds = 12.0;

class WholeEngine : public ::testing::TestWithParam<kit::RateAndBlock>
{
};

} // namespace

TEST_P (WholeEngine, EveryTrackAndLaneAtOnceRendersCleanOutputWithoutAllocating)
{
    const auto [fs, block] = GetParam();
    const auto bank = kit::busyBank();
    kit::BusyRender r (fs, block, *bank);
    r.params.safety = false;  // the limiter would hide a runaway level
    kit::Stereo io = kit::noiseBursts ((int) (kSeconds * fs), fs);

    // Denormals are let through, so any that reach the output show.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    int64_t allocations = 0, frees = 0;
    {
        kit::AllocTrap trap;
        r.run (io);
        allocations = trap.allocations();
        frees = trap.frees();
    }
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_TRUE (kit::cleanAudio (io.left, 16.0f));
    EXPECT_TRUE (kit::cleanAudio (io.right, 16.0f));
    EXPECT_GE (r.engine->slice.playStep.load(), 0);
    EXPECT_GE (r.engine->paint.playStep.load(), 0);
    EXPECT_GT (kit::rms (io.left), 0.01);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, WholeEngine, kit::ratesAndBlocks(), kit::rateAndBlockName);

TEST (WholeEngineRuns, FreshRendersAreBitIdenticalWhateverTheHostBlockSize)
{
    // Every change falls on a block start of both sizes (multiples of 640 samples at 48 kHz), so both
    // engines see it at the same sample; 15 s take every routing with every pattern pair.
    const double fs = 48000.0;
    const auto bank = kit::busyBank();
    const kit::Stereo input = kit::noiseBursts ((int) (15.0 * fs), fs);

    kit::BusyRender a (fs, 64, *bank);
    kit::Stereo first = input;
    a.run (first);

    kit::BusyRender b (fs, 320, *bank);
    kit::Stereo second = input;
    b.run (second);
    EXPECT_TRUE (kit::samplesEqual (first, second));
    EXPECT_GT (kit::rms (first.left), 0.01);
}
