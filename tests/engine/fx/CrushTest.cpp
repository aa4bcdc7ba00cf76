#include "engine/fx/Crush.h"

#include "engine/fx/FxProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

struct CrushSetting
{
    double bits, rate, jitter, tone, skew;
};

kit::Stereo crushed (const CrushSetting& s, const kit::Stereo& input, double fs = kFs)
{
    return fxprobe::render<Crush> (fs, input, [&] (Crush& c) { c.set (s.bits, s.rate, s.jitter, s.tone, s.skew); });
}

kit::Buffer ramp (int n, float from, float to)
{
    kit::Buffer b ((size_t) n);
    for (int i = 0; i < n; ++i)
        b[(size_t) i] = from + (to - from) * (float) i / (float) (n - 1);
    return b;
}

// Lengths of the runs of equal consecutive samples.
std::vector<int> runLengths (const kit::Buffer& x)
{
    std::vector<int> runs;
    int len = 1;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i] == x[i - 1])
            ++len;
        else
        {
            runs.push_back (len);
            len = 1;
        }
    }
    return runs;
}

} // namespace

TEST (Crush, SixteenBitsAtFullRatePassTheSignal)
{
    const auto in = kit::dual (kit::noise (4800, 4, 0.9f));
    EXPECT_TRUE (kit::samplesEqual (in, crushed ({ 16, 44100, 0.5, 0.0, 0.0 }, in)));
    // 0.005 is within the tone's dead zone.
    EXPECT_TRUE (kit::samplesEqual (in, crushed ({ 16, 48000, 0.0, 0.005, 0.0 }, in)));
    // The hold switches off from 44 kHz (or the sample rate, if lower) up.
    EXPECT_TRUE (kit::samplesEqual (in, crushed ({ 16, 44000, 0.0, 0.0, 0.0 }, in, 44100)));
    EXPECT_FALSE (kit::samplesEqual (in, crushed ({ 16, 43000, 0.0, 0.0, 0.0 }, in, 44100)));
    EXPECT_TRUE (kit::samplesEqual (in, crushed ({ 16, 32000, 0.0, 0.0, 0.0 }, in, 32000)));
}

TEST (Crush, NBitsGiveTwoToTheNStepsOverFullScale)
{
    // levels = 2^(bits - 1) steps per unit: a ramp over -1..1 lands on 2^bits + 1 values, all multiples of
    // 1 / levels (one bit: -1, 0 and +1).
    const auto in = kit::dual (ramp (20000, -0.999f, 0.999f));
    for (int bits = 1; bits <= 8; ++bits)
    {
        const auto out = crushed ({ (double) bits, 48000, 0.0, 0.0, 0.0 }, in);
        const double levels = std::exp2 (bits - 1);
        std::set<float> values (out.left.begin(), out.left.end());
        EXPECT_EQ (values.size(), (size_t) std::exp2 (bits) + 1) << bits << " bits";
        for (float v : values)
            EXPECT_EQ (std::round (v * levels), v * levels) << bits << " bits";
    }

    // Half steps round away from zero.
    const auto halves = crushed ({ 2, 48000, 0.0, 0.0, 0.0 }, kit::Stereo (kit::dc (16, 0.25f), kit::dc (16, -0.25f)));
    EXPECT_EQ (halves.left[5], 0.5f);
    EXPECT_EQ (halves.right[5], -0.5f);
}

TEST (Crush, RateHoldsEachSampleForItsPeriod)
{
    const auto in = kit::dual (ramp (48000, -0.9f, 0.9f));
    struct Case { double skew; int left, right; };
    for (const Case c : { Case { 0.0, 240, 240 }, Case { 1.0, 480, 120 }, Case { -1.0, 120, 480 } })
    {
        const auto out = crushed ({ 16, 200, 0.0, 0.0, c.skew }, in);
        // The first sample is taken at once; every hold after that lasts the rate's period.
        EXPECT_EQ (out.left[0], in.left[0]);
        auto runsL = runLengths (out.left);
        auto runsR = runLengths (out.right);
        runsL.pop_back();
        runsR.pop_back();
        for (int r : runsL)
            ASSERT_NEAR (r, c.left, 1) << "skew " << c.skew;
        for (int r : runsR)
            ASSERT_NEAR (r, c.right, 1) << "skew " << c.skew;
    }
}

TEST (Crush, JitterVariesTheHoldAroundItsPeriod)
{
    const auto in = kit::dual (ramp (96000, -0.9f, 0.9f));
    const auto out = crushed ({ 16, 400, 1.0, 0.0, 0.0 }, in);
    auto runs = runLengths (out.left);
    runs.pop_back();
    double mean = 0.0;
    int lo = 1 << 30, hi = 0;
    for (int r : runs)
    {
        mean += r;
        lo = std::min (lo, r);
        hi = std::max (hi, r);
    }
    mean /= (double) runs.size();
    // Each sample's step is scaled by 1 +- 0.9 at random; over a hold those mostly average out.
    EXPECT_NEAR (mean, 120.0, 2.0);
    EXPECT_LT (lo, 110);
    EXPECT_GT (hi, 130);
}

TEST (Crush, DitherSpreadsTheErrorSoTheMeanSurvives)
{
    // 0.3 of a step: without dither every sample rounds to 0; with triangular dither of one step the
    // mean of the quantised output is the input.
    Crush c;
    c.prepare (kFs);
    c.set (4, 48000, 0.0, 0.0, 0.0);
    c.dither = 1.0;
    const float x = 0.3f / 8.0f;
    kit::Stereo io (kit::dc (48000, x), kit::dc (48000, x));
    kit::processInPieces (c, io);
    double mean = 0.0;
    for (float v : io.left)
    {
        mean += v;
        ASSERT_EQ (std::round (v * 8.0f), v * 8.0f);
    }
    mean /= (double) io.size();
    EXPECT_NEAR (mean, x, 0.01 / 8.0);

    const auto plain = crushed ({ 4, 48000, 0.0, 0.0, 0.0 }, kit::Stereo (kit::dc (480, x), kit::dc (480, x)));
    EXPECT_EQ (kit::peak (plain.left), 0.0);
}

TEST (Crush, ToneIsALowOrHighPass)
{
    auto gain = [] (double tone, double f)
    {
        const auto out = crushed ({ 16, 48000, 0.0, tone, 0.0 }, kit::dual (kit::sine (f, kFs, 24000, 0.5f)));
        return fxprobe::amplitudeDb (fxprobe::tail (out.left, 16384), f, kFs) - kit::toDb (0.5);
    };
    EXPECT_NEAR (gain (-1.0, 350), -3.01, 0.1);
    EXPECT_NEAR (gain (-1.0, 40), 0.0, 0.05);
    EXPECT_NEAR (gain (1.0, 3000), -3.01, 0.1);
    EXPECT_NEAR (gain (1.0, 15000), 0.0, 0.1);
    EXPECT_LT (gain (1.0, 300), -38.0);
}

TEST (Crush, ResetRestartsTheHoldAndTheGenerator)
{
    Crush c;
    c.prepare (kFs);
    c.set (6, 1000, 0.7, -0.3, 0.0);
    kit::Stereo first = kit::dual (kit::noise (960, 8, 0.8f));
    const kit::Stereo in = first;
    kit::processInPieces (c, first);
    kit::Stereo more = kit::dual (kit::noise (333, 2, 0.8f));
    kit::processInPieces (c, more);

    c.reset();
    kit::Stereo again = in;
    kit::processInPieces (c, again);
    EXPECT_TRUE (kit::samplesEqual (first, again));
}
