#include "engine/fx/Space.h"

#include "engine/fx/FxProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

struct SpaceSetting
{
    double size = 0.5, decay = 2.0, tone = 0.0, predelayMs = 0.0, width = 1.0;
};

kit::Stereo reverbed (const SpaceSetting& s, const kit::Stereo& input, double fs = kFs)
{
    return fxprobe::render<Space> (fs, input, [&] (Space& sp) { sp.set (s.size, s.decay, s.tone, s.predelayMs, s.width); });
}

kit::Stereo burst (int total, int length)
{
    kit::Stereo io (kit::noise (total, 3, 0.5f), kit::noise (total, 4, 0.5f));
    for (int i = length; i < total; ++i)
        io.left[(size_t) i] = io.right[(size_t) i] = 0.0f;
    return io;
}

// Time for the level to fall by 60 dB, fitted from the -5 to -35 dB part of the decay after a burst.
double measuredDecay (const kit::Stereo& out, int from)
{
    const int window = 480;
    std::vector<double> db;
    for (int i = from; i + window <= out.size(); i += window)
        db.push_back (kit::toDb (kit::rms (std::span<const float> (out.left).subspan ((size_t) i, window))));
    const double top = db.front();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (size_t k = 0; k < db.size(); ++k)
    {
        if (db[k] > top - 5.0 || db[k] < top - 35.0)
            continue;
        const double t = (double) k * window / kFs;
        sx += t; sy += db[k]; sxx += t * t; sxy += t * db[k];
        ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope;
}

} // namespace

TEST (Space, SilentUntilFed)
{
    const auto out = reverbed ({}, kit::Stereo (9600));
    EXPECT_EQ (kit::peak (out.left), 0.0);
    EXPECT_EQ (kit::peak (out.right), 0.0);
}

TEST (Space, FirstReflectionComesAfterPredelayAndTheShortestLine)
{
    // Predelay p samples delays by p - 1; the shortest line (29.7 ms x size factor) modulates by up to
    // 0.6 x 0.00022 fs = 6.3 samples.
    struct Case { double size, predelayMs, factor; };
    for (const Case c : { Case { 0.0, 0.0, 0.35 }, Case { 1.0, 0.0, 1.7 }, Case { 0.0, 100.0, 0.35 } })
    {
        const auto out = reverbed ({ c.size, 2.0, 0.0, c.predelayMs, 1.0 }, kit::dual (kit::impulse (9600, 0, 1.0f)));
        const double pre = std::max (2.0, c.predelayMs * 0.001 * kFs) - 1.0;
        const double expected = pre + 0.0297 * kFs * c.factor;
        const int first = std::min (kit::onset (out.left, 1e-7f), kit::onset (out.right, 1e-7f));
        EXPECT_NEAR (first, expected, 9.0) << "size " << c.size << " predelay " << c.predelayMs;
    }
}

TEST (Space, DecayFollowsTheSetting)
{
    // The lines fall by 60 dB in the Decay time; the damping and low-cut filters take a little more, so
    // the measured decay comes out somewhat shorter than the setting.
    for (double decay : { 1.0, 3.0 })
    {
        const auto out = reverbed ({ 0.5, decay, 0.0, 0.0, 1.0 }, burst ((int) (kFs * (decay * 1.2 + 0.4)), 4800));
        const double t = measuredDecay (out, 9600);
        EXPECT_GT (t, 0.65 * decay) << decay;  // measured 0.87 and 0.77 of the setting
        EXPECT_LT (t, 1.0 * decay) << decay;
    }
}

TEST (Space, DecayBelowFiftyMillisecondsActsAsFifty)
{
    const auto in = burst (9600, 2000);
    EXPECT_TRUE (kit::samplesEqual (reverbed ({ 0.5, 0.05 }, in), reverbed ({ 0.5, 0.001 }, in)));
}

TEST (Space, WidthZeroIsMono)
{
    const auto out = reverbed ({ 0.7, 2.0, 0.0, 0.0, 0.0 }, burst (24000, 4800));
    EXPECT_TRUE (kit::samplesEqual (out.left, out.right));
    const auto wide = reverbed ({ 0.7, 2.0, 0.0, 0.0, 1.0 }, burst (24000, 4800));
    EXPECT_FALSE (kit::samplesEqual (wide.left, wide.right));
}

TEST (Space, ToneDarkensOrBrightensTheTail)
{
    auto tilt = [] (double tone)
    {
        const auto out = reverbed ({ 0.5, 2.0, tone, 0.0, 1.0 }, burst (48000, 4800));
        const auto x = std::span<const float> (out.left).subspan (14400, 16384);
        return fxprobe::amplitudeDb (x, 6000, kFs) - fxprobe::amplitudeDb (x, 300, kFs);
    };
    const double dark = tilt (-1.0), neutral = tilt (0.0), bright = tilt (1.0);
    EXPECT_LT (dark, neutral - 10.0);
    EXPECT_GT (bright, neutral + 6.0);
}

TEST (Space, TailDiesAndResetClears)
{
    const auto out = reverbed ({ 0.5, 1.0, 0.0, 0.0, 1.0 }, burst (48000 * 4, 4800));
    EXPECT_LT (kit::peak (fxprobe::tail (out.left, 4800)), 3e-6);

    Space sp;
    sp.prepare (kFs);
    kit::Stereo io = burst (9600, 9600);
    fxprobe::run (sp, io, [&] (int) { sp.set (0.9, 10.0, 0.0, 50.0, 1.0); });
    sp.reset();
    kit::Stereo silence (4800);
    fxprobe::run (sp, silence, [&] (int) { sp.set (0.9, 10.0, 0.0, 50.0, 1.0); });
    EXPECT_EQ (kit::peak (silence.left), 0.0);
}
