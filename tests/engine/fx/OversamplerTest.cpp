#include "engine/fx/Oversampler.h"

#include "engine/fx/FxProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

template <int N>
void expectRisingWithinUnit (const HalfbandDesign<N>& d)
{
    for (int i = 0; i < N; ++i)
    {
        EXPECT_GT (d.coef[(size_t) i], 0.0);
        EXPECT_LT (d.coef[(size_t) i], 1.0);
        if (i > 0)
        {
            EXPECT_GT (d.coef[(size_t) i], d.coef[(size_t) i - 1]);
        }
    }
}

// Runs a mono signal through an 8x round trip with the given curve.
template <typename Curve>
kit::Buffer roundTrip (const kit::Buffer& in, Curve curve)
{
    Oversampler8<1> os;
    os.prepare();
    kit::Buffer out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = (float) os.process ((double) in[i], curve);
    return out;
}

std::complex<double> phasor (std::span<const float> x, double freq)
{
    std::complex<double> acc;
    for (size_t i = 0; i < x.size(); ++i)
        acc += (double) x[i] * std::polar (1.0, -2.0 * fxprobe::kPi * freq / kFs * (double) i);
    return acc;
}

} // namespace

TEST (Oversampler, DesignsHaveRisingCoefficientsBetweenZeroAndOne)
{
    expectRisingWithinUnit (halfbandSteep());
    expectRisingWithinUnit (halfbandWide());
    expectRisingWithinUnit (halfbandWider());
    expectRisingWithinUnit (halfbandShifter());
    // Built once and shared.
    EXPECT_EQ (&halfbandSteep(), &halfbandSteep());
}

TEST (Oversampler, HalfbandUpsamplerRejectsTheImage)
{
    // Up by two with the steep stage: a 5 kHz tone at 48 kHz reappears at 5 kHz, and its image at 43 kHz
    // (48 - 5) must be far down.
    Halfband<10> up;
    up.setDesign (halfbandSteep());
    const auto in = kit::sine (5000, kFs, 16384, 0.5f);
    kit::Buffer out (2 * in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        double a = in[i], b = in[i];
        up.run (a, b);
        out[2 * i] = (float) a;
        out[2 * i + 1] = (float) b;
    }
    const auto settled = fxprobe::tail (out, 16384);
    const double tone = fxprobe::amplitudeDb (settled, 5000, 2 * kFs);
    const double image = fxprobe::amplitudeDb (settled, kFs - 5000, 2 * kFs);
    EXPECT_NEAR (tone, kit::toDb (0.5), 0.01);
    EXPECT_LT (image - tone, -90.0);
}

TEST (Oversampler, RoundTripIsFlatWithAboutFiveAndAHalfSamplesOfDelay)
{
    auto identity = [] (double u) { return u; };
    for (double f : { 100.0, 1000.0, 10000.0, 18000.0 })
    {
        const auto in = kit::sine (f, kFs, 16384, 0.5f);
        const auto out = roundTrip (in, identity);
        const double gain = fxprobe::amplitudeDb (fxprobe::tail (out, 8192), f, kFs) - kit::toDb (0.5);
        EXPECT_NEAR (gain, 0.0, 0.01) << f;
    }

    const auto in = kit::sine (500, kFs, 16384, 0.5f);
    const auto out = roundTrip (in, identity);
    const auto a = phasor (fxprobe::tail (in, 9600), 500);
    const auto b = phasor (fxprobe::tail (out, 9600), 500);
    const double delay = -std::arg (b / a) / (2.0 * fxprobe::kPi * 500 / kFs);
    EXPECT_GT (delay, 5.0);
    EXPECT_LT (delay, 6.0);
}

TEST (Oversampler, HardClippingAliasesStayFarDown)
{
    // A 4.1 kHz sine clipped hard at 8x: its odd harmonics above 24 kHz would fold back to 19.3, 11.1,
    // 2.9, 5.3, 13.5 ... kHz without oversampling. Those folded tones must stay far below the fundamental.
    const double f0 = 4100.0;
    const auto in = kit::sine (f0, kFs, 32768, 1.0f);
    const auto out = roundTrip (in, [] (double u) { return std::clamp (4.0 * u, -1.0, 1.0); });
    const auto x = fxprobe::tail (out, 16384);
    const double fundamental = fxprobe::amplitudeDb (x, f0, kFs);

    int checked = 0;
    for (int h = 7; h <= 45; h += 2)
    {
        const double f = h * f0;
        if (f < kFs / 2)
            continue;
        const double alias = std::abs (f - std::round (f / kFs) * kFs);
        if (alias > 18000.0 || std::abs (std::remainder (alias, f0)) < 200.0)
            continue;  // in the filters' transition band, or on a true harmonic
        EXPECT_LT (fxprobe::amplitudeDb (x, alias, kFs) - fundamental, -85.0) << "harmonic " << h << " at " << alias;
        ++checked;
    }
    EXPECT_GT (checked, 5);
}

TEST (Oversampler, LanesAreIndependentChannels)
{
    // Two lanes side by side give exactly what two single-lane oversamplers give.
    const auto l = kit::noise (2000, 1, 0.9f);
    const auto r = kit::sine (3000, kFs, 2000, 0.7f);
    auto curve = [] (double u) { return std::tanh (3.0 * u); };

    Oversampler8<2> both;
    both.prepare();
    kit::Buffer outL (l.size()), outR (r.size());
    for (size_t i = 0; i < l.size(); ++i)
    {
        double io[2] = { l[i], r[i] };
        both.process (io, curve);
        outL[i] = (float) io[0];
        outR[i] = (float) io[1];
    }
    EXPECT_TRUE (kit::samplesEqual (roundTrip (l, curve), outL));
    EXPECT_TRUE (kit::samplesEqual (roundTrip (r, curve), outR));
}
