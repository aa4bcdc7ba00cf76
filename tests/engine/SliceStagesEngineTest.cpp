// Whole-engine runs of SLICE patterns that keep every track busy: clean output at every sample rate and
// block size, repeatable renders, and no allocation while patterns switch.

#include "engine/Engine.h"

#include "kit/AllocTrap.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>

using namespace nib;

namespace
{

void setCell (SlicePattern& p, int track, int step, int type, int modSource)
{
    auto& c = p.cell[(size_t) track][(size_t) step];
    c = Cell {};
    c.type = (uint8_t) type;
    const auto& info = cellInfo (track, type);
    for (size_t k = 0; k < 6; ++k)
    {
        c.value[k] = info.param[k].def;
        if (k < 5 && info.param[k].fmt != Fmt::None)
        {
            c.modSource[k] = (uint8_t) modSource;
            c.modDepth[k] = (k % 2 == 0) ? 0.6f : -0.6f;
        }
    }
}

// Four patterns in which every track plays a different cell on every step (types walking their
// catalogues, values under modulation, chances and conditions mixed in), each with its own stage order,
// rate and length.
std::unique_ptr<Bank> busyBank()
{
    auto b = std::make_unique<Bank>();
    const std::array<uint8_t, 5> orders[] = { { 0, 1, 2, 3, 4 }, { 4, 3, 2, 1, 0 }, { 3, 0, 4, 1, 2 }, { 2, 4, 0, 3, 1 } };
    for (int pi = 0; pi < 4; ++pi)
    {
        auto& p = b->slice[(size_t) pi];
        p.steps = 16 - 3 * pi;
        p.rate = 3 + pi % 3;
        p.swing = 0.3f * (float) pi;
        p.order = orders[pi];
        for (int s = 0; s < p.steps; ++s)
        {
            const int m = 1 + (s + 5 * pi) % 26;
            for (int t = 0; t < kNumTracks; ++t)
            {
                const int types = numCellTypes (t) - 1;
                setCell (p, t, s, 1 + (s * (t + 1) + pi) % types, (m + t) % 27);
            }
            p.cell[1][(size_t) s].chance = (uint8_t) (50 + (s * 7) % 51);
            p.cell[4][(size_t) s].cond = (uint8_t) (s % 12);
        }
        // A few ties, so cells also run over several steps.
        p.cell[4][3].type = kTie;
        p.cell[5][6].type = kTie;
        p.cell[5][7].type = kTie;
    }
    return b;
}

// Bursts of noise with silent gaps, in which tails decay toward zero.
kit::Stereo bursts (int n, double fs)
{
    kit::Stereo s (kit::noise (n, 17, 0.7f), kit::noise (n, 29, 0.7f));
    const int period = (int) (1.5 * fs);
    for (int i = 0; i < n; ++i)
        if (i % period > period / 3)
            s.left[(size_t) i] = s.right[(size_t) i] = 0.0f;
    return s;
}

struct Render
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    double fs;
    int block;
    EngineParams params;
    Transport transport;

    Render (double sampleRate, int blockSize, const Bank& bank) : fs (sampleRate), block (blockSize)
    {
        engine->prepare (fs, block, bank);
        transport.bpm = 150.0;
        transport.hasBpm = transport.hasPpq = transport.playing = true;
        params.macro = { 0.2f, 0.7f, 0.5f, 1.0f };
    }

    // Renders in place; the SLICE pattern changes every two seconds, freeze comes and goes every 0.8 s.
    void run (kit::Stereo& io)
    {
        for (int pos = 0; pos < io.size(); pos += block)
        {
            const int n = std::min (block, io.size() - pos);
            params.slicePattern = (int) ((pos / (int64_t) (2.0 * fs)) % 4);
            params.freeze = (pos / (int64_t) (0.8 * fs)) % 5 == 3;
            engine->setParams (params);
            engine->process (io.left.data() + pos, io.right.data() + pos, n, nullptr, 0, transport);
            transport.ppq += n * transport.bpm / (fs * 60.0);
        }
    }
};

::testing::AssertionResult clean (const kit::Buffer& x)
{
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (! std::isfinite (x[i]))
            return ::testing::AssertionFailure() << "not finite at " << i;
        if (x[i] != 0.0f && std::abs (x[i]) < FLT_MIN)
            return ::testing::AssertionFailure() << "denormal at " << i;
        if (std::abs (x[i]) > 4.0f)
            return ::testing::AssertionFailure() << "level " << x[i] << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

class SliceStagesEngine : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

} // namespace

TEST_P (SliceStagesEngine, BusyPatternsRenderCleanOutput)
{
    // Denormals are let through, so any that reach the output show.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    const auto [fs, block] = GetParam();
    const auto bank = busyBank();
    Render r (fs, block, *bank);
    kit::Stereo io = bursts ((int) (5.0 * fs), fs);
    r.run (io);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);

    EXPECT_TRUE (clean (io.left));
    EXPECT_TRUE (clean (io.right));
    // The machine played throughout and did change the signal.
    EXPECT_GE (r.engine->slice.playStep.load(), 0);
    EXPECT_GT (kit::rms (io.left), 0.01);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, SliceStagesEngine,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (1, 17, 64, 512, 4096)),
                          [] (const auto& info)
                          {
                              return std::to_string ((int) std::get<0> (info.param)) + "Hz_"
                                   + std::to_string (std::get<1> (info.param));
                          });

TEST (SliceStagesEngineRuns, RendersFromTheSameStartAreBitIdentical)
{
    // Parameter changes fall on block starts of both block sizes (multiples of 640 samples), so both
    // renders see them at the same sample.
    const double fs = 48000.0;
    const auto bank = busyBank();
    const kit::Stereo input = bursts ((int) (6.0 * fs), fs);

    Render a (fs, 320, *bank);
    kit::Stereo first = input;
    a.run (first);

    // Another engine, another block size: the same samples.
    Render b (fs, 128, *bank);
    kit::Stereo second = input;
    b.run (second);
    EXPECT_TRUE (kit::samplesEqual (first, second));

}

TEST (SliceStagesEngineRuns, SwitchingBusyPatternsNeverAllocates)
{
    const double fs = 48000.0;
    const auto bank = busyBank();
    Render r (fs, 256, *bank);
    kit::Stereo io = bursts ((int) (9.0 * fs), fs);
    kit::AllocTrap trap;
    r.run (io);
    EXPECT_EQ (trap.allocations(), 0);
    EXPECT_EQ (trap.frees(), 0);
}
