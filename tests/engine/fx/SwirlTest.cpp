#include <gtest/gtest.h>

#include "engine/fx/Swirl.h"
#include "kit/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{

// A Swirl with a frozen LFO at `phase` (lfoStep 0), settings already in place.
nib::Swirl makeSwirl (int mode, double depth, double feedback, double phase = 0.0, double spread = 0.0, double fs = 48000.0)
{
    nib::Swirl s;
    s.prepare (fs);
    s.mode = mode;
    s.lfoStep = 0.0;
    s.lfoPhase = phase;
    s.spread = spread;
    s.setModulation (depth, feedback);
    return s;
}

int peakIndex (std::span<const float> x, int from)
{
    int best = from;
    for (int i = from; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

} // namespace

// Flanger with depth 0: a fixed 0.35 ms delay (16.8 samples at 48 kHz) fed back by 0.9 x feedback and mixed
// with the dry input at 0.6 / (1 + 0.5 |feedback|). At DC the loop gives 1 / (1 - 0.9 B).
TEST (Swirl, FlangerAtDepthZeroIsAFixedComb)
{
    for (double B : { 0.0, 0.5, -0.5, 1.0 })
    {
        SCOPED_TRACE (B);
        auto s = makeSwirl (1, 0.0, B);
        auto io = kit::dual (kit::dc (4800, 0.25f));
        kit::processInPieces (s, io);
        const double expected = 0.25 * (1.0 + 1.0 / (1.0 - 0.9 * B)) * 0.6 / (1.0 + 0.5 * std::abs (B));
        EXPECT_NEAR (io.left.back(), expected, 1e-5);
        EXPECT_NEAR (io.right.back(), expected, 1e-5);
    }

    auto s = makeSwirl (1, 0.0, 0.0);
    auto io = kit::dual (kit::impulse (64, 0));
    kit::processInPieces (s, io);
    EXPECT_FLOAT_EQ (io.left[0], 0.6f);
    EXPECT_EQ (peakIndex (io.left, 1), 17);  // the wet click centred on 16.8
    EXPECT_GT (io.left[16], 0.0f);
}

// Flanger depth 1 swings the delay between 0.35 and 5.85 ms; the right LFO runs `spread` cycles apart.
TEST (Swirl, FlangerDepthAndSpreadMoveTheDelay)
{
    auto s = makeSwirl (1, 1.0, 0.0, 0.25, 0.5);  // left at the top of the sine, right at the bottom
    auto io = kit::dual (kit::impulse (400, 0));
    kit::processInPieces (s, io);
    EXPECT_NEAR (peakIndex (io.left, 1), 280.8, 0.6);  // 5.85 ms
    EXPECT_NEAR (peakIndex (io.right, 1), 16.8, 0.6);  // 0.35 ms
}

// Phaser with depth 0: eight first-order all-passes with their break at 900 Hz, the last output fed back by
// 0.85 x feedback one sample later, averaged with the dry input.
TEST (Swirl, PhaserAtDepthZeroMatchesItsAllPassChain)
{
    const double fs = 48000.0;
    const double t = std::tan (M_PI * 900.0 / fs);
    const double a = (t - 1.0) / (t + 1.0);
    for (double B : { 0.0, 0.6, -0.6 })
        for (double f : { 100.0, 400.0, 900.0, 2500.0, 9000.0 })
        {
            SCOPED_TRACE (testing::Message() << "feedback " << B << " at " << f << " Hz");
            const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
            const std::complex<double> ap = std::pow ((a + z1) / (1.0 + a * z1), 8);
            const std::complex<double> v = 1.0 / (1.0 - 0.85 * B * z1 * ap);
            const double expected = std::abs (0.5 * (ap * v + 1.0));

            auto s = makeSwirl (0, 0.0, B);
            auto io = kit::dual (kit::sine (f, fs, 24000, 0.5f));
            kit::processInPieces (s, io);
            const double measured = std::pow (10.0, kit::toneDb (std::span<const float> (io.left).subspan (9600), f, fs) / 20.0) / 0.5;
            EXPECT_NEAR (measured, expected, 0.01);
        }
}

// Chorus: three voices at 11, 14.85 and 19.8 ms (depth 0), each at 0.45, over the dry signal at 0.7.
TEST (Swirl, ChorusVoicesAtDepthZero)
{
    auto s = makeSwirl (2, 0.0, 0.0);
    auto io = kit::dual (kit::impulse (1200, 0));
    kit::processInPieces (s, io);
    EXPECT_FLOAT_EQ (io.left[0], 0.7f);
    EXPECT_FLOAT_EQ (io.left[528], 0.45f);  // 11 ms, an integer distance: read exactly
    EXPECT_NEAR (peakIndex (std::span<const float> (io.left).first (800), 600), 712.8, 0.6);
    EXPECT_NEAR (peakIndex (io.left, 900), 950.4, 0.6);
}

// With the same input on both sides the channels stay equal without spread (or with a whole cycle of it)
// and part with half a cycle.
TEST (Swirl, SpreadSeparatesTheChannels)
{
    for (int mode : { 0, 1, 2 })
        for (double spread : { 0.0, 0.5, 1.0 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " spread " << spread);
            nib::Swirl s;
            s.prepare (48000.0);
            s.mode = mode;
            s.lfoStep = 3.0 / 48000.0;
            s.spread = spread;
            s.setModulation (1.0, 0.3);
            auto io = kit::dual (kit::noise (9600));
            kit::processInPieces (s, io);
            if (spread == 0.5)
                EXPECT_FALSE (kit::samplesEqual (io.left, io.right, 1e-3f));
            else
                EXPECT_TRUE (kit::samplesEqual (io.left, io.right, 1e-6f));
        }
}

// The first write after prepare or reset jumps; later ones glide with 20 ms.
TEST (Swirl, SettingsSnapThenGlide)
{
    nib::Swirl s;
    s.prepare (48000.0);
    s.setModulation (0.7, -0.4);
    EXPECT_EQ (s.depth.value, 0.7);
    EXPECT_EQ (s.feedback.value, -0.4);
    s.setModulation (0.2, 0.4);
    EXPECT_EQ (s.depth.value, 0.7);
    auto io = kit::dual (kit::dc (960, 0.0f));  // 20 ms: one time constant
    kit::processInPieces (s, io);
    EXPECT_NEAR ((s.depth.value - 0.2) / 0.5, std::exp (-1.0), 1e-3);
    s.reset();
    s.setModulation (0.9, 0.0);
    EXPECT_EQ (s.depth.value, 0.9);
}
