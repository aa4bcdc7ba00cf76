/*
 * Checks the small signal-processing blocks of engine/Dsp.h one at a time against closed formulas,
 * exact values or a second generator. The filter tests share one path: svfResponseDb computes the
 * level the analog prototype predicts, a sine is run through the digital filter, and its level is
 * measured once the start has died away. The other tests set or read the public fields of the
 * units directly, such as coefficients, states and write positions. Exact comparisons stand where
 * a result must be bit-identical, tolerances where an approximation or a measurement is involved.
 */
#include "engine/Dsp.h"
#include "kit/Signals.h"
#include "model/Rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

constexpr double fs = 48000.0;

// Response of the analog prototypes behind the trapezoidal SVF, prewarped: the digital section matches
// them exactly at every frequency once s is read as j tan(pi f/fs) / tan(pi fc/fs).
struct SvfResponse
{
    double low, band, high;
};

SvfResponse svfResponseDb (double f, double fc, double k, double sampleRate)
{
    // The frequency ratio after the warping of the bilinear transform: 1 at the corner, and at 12
    // kHz with a 1 kHz corner about 15.3 instead of 12.
    const double w = std::tan (nib::kPi * f / sampleRate) / std::tan (nib::kPi * fc / sampleRate);
    const std::complex<double> s (0.0, w);
    // At the corner s * s is -1 and cancels the 1.0, which leaves k * s: the low and high outputs
    // then have a magnitude of 1 / k.
    const auto den = s * s + k * s + 1.0;
    auto db = [] (std::complex<double> h) { return 20.0 * std::log10 (std::abs (h)); };
    return { db (1.0 / den), db (s / den), db (s * s / den) };
}

// Steady-state level of one SVF output for a sine, skipping the settling time.
template <typename Tap>
double measureDb (nib::Svf svf, double f, Tap tap)
{
    // The filter came in by value, so each measurement starts from the caller's states and leaves
    // them untouched for the next one.
    const auto in = kit::sine (f, fs, 48000);
    kit::Buffer out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = (float) tap (svf.tick (in[i]));
    // Drops the first half second, where the filter still settles.
    return kit::toneDb (std::span (out).subspan (24000), f, fs);
}

} // namespace

TEST (Dsp, SmootherStepsTowardItsTarget)
{
    nib::Smoother instant;
    instant.target = 0.7;
    instant.coef = 1.0;
    EXPECT_EQ (instant.step(), 0.7);

    // A plain step would cover a thousandth of the remaining 0.9e-7, so equality after one step
    // shows that the smoother snaps to a target this close.
    nib::Smoother close { 0.5, 0.5 + 0.9e-7, 0.001 };
    EXPECT_EQ (close.step(), 0.5 + 0.9e-7);  // lands exactly instead of creeping

    nib::Smoother s;
    s.setTime (0.01, fs);  // 10 ms per sample
    // 10 ms at 48 kHz is 480 samples; each step leaves exp(-1/480) of the distance, so 480 steps
    // leave exp(-1), about 37 %.
    EXPECT_DOUBLE_EQ (s.coef, 1.0 - std::exp (-1.0 / 480.0));
    s.target = 1.0;
    for (int i = 0; i < 480; ++i)
        s.step();
    EXPECT_NEAR (s.value, 1.0 - std::exp (-1.0), 1e-3);  // one time constant: 63 %
    // A time of zero gives the coefficient that reaches the target in one step.
    EXPECT_EQ (nib::Smoother::coefFor (0.0, fs), 1.0);
}

TEST (Dsp, FastTanhSaturatesExactly)
{
    EXPECT_EQ (nib::fastTanh (5.0001), 1.0);
    EXPECT_EQ (nib::fastTanh (-6.0), -1.0);
    EXPECT_EQ (nib::fastTanh (0.0), 0.0);
    EXPECT_EQ (nib::fastTanh (5.0), 1.0);  // the rational form overshoots 1 just below 5: clamped
    for (double x = -5.0; x <= 5.0; x += 0.01)
    {
        const double y = nib::fastTanh (x);
        ASSERT_NEAR (y, std::tanh (x), 2e-4) << x;
        ASSERT_LE (std::abs (y), 1.0);
    }
}

TEST (Dsp, FastSinIsOneCycleOfSine)
{
    EXPECT_NEAR (nib::fastSin (0.0), 0.0, 1e-9);
    EXPECT_NEAR (nib::fastSin (0.25), 1.0, 1e-9);
    EXPECT_NEAR (nib::fastSin (0.5), 0.0, 1e-9);
    EXPECT_NEAR (nib::fastSin (0.75), -1.0, 1e-9);
    // Both phases are exact in binary, so wrapping off the whole cycle must lose nothing and the
    // results can be compared for equality.
    EXPECT_EQ (nib::fastSin (1.25), nib::fastSin (0.25));
    EXPECT_NEAR (nib::fastSin (-0.25), -1.0, 1e-9);
    for (double p = -2.0; p <= 2.0; p += 0.001)
        ASSERT_NEAR (nib::fastSin (p), std::sin (nib::kTwoPi * p), 1e-9) << p;
}

TEST (Dsp, DelayLineSizes)
{
    nib::DelayLine unprepared;
    // The mask is the length less one, which works as a wrap because lengths are powers of two: 64
    // frames here.
    EXPECT_EQ (unprepared.mask, 63u);
    EXPECT_EQ (unprepared.writeIndex, 0u);
    EXPECT_FALSE (unprepared.prepared());
    unprepared.write (1.0f);  // harmless before preparation
    EXPECT_EQ (nib::cubicTap (unprepared, 0, 2.0), 0.0);

    struct Case
    {
        double seconds, rate;
        uint32_t frames;
    };
    // The length is seconds times rate plus 8, rounded up to a power of two: 57 + 8 = 65 no longer
    // fits 64 and takes 128; 3.05 s at 44.1 kHz needs 134513 and takes 262144.
    for (auto c : { Case { 0.03, 48000.0, 2048 },   // 1440 + 8 -> 2048
                    Case { 0.0, 48000.0, 64 },      // never below 64
                    Case { 56.0 / 48000.0, 48000.0, 64 },  // 56 + 8 fits exactly
                    Case { 57.0 / 48000.0, 48000.0, 128 },
                    Case { 3.05, 44100.0, 262144 } })
    {
        nib::DelayLine line;
        line.prepare (c.seconds, c.rate);
        EXPECT_EQ (line.frames(), c.frames) << c.seconds << " s at " << c.rate;
        EXPECT_EQ (line.writeIndex, 0u);
        EXPECT_EQ (kit::peak (line.buffer), 0.0);
    }
}

TEST (Dsp, CubicTapDelaysByItsDistance)
{
    nib::DelayLine line;
    // 480 + 8 samples round up to 512 frames, so the longest distance tried below is 508.
    line.prepare (0.01, fs);

    // Integer distances read exact samples: an impulse comes out D samples later.
    for (int d : { 2, 5, 100, (int) line.frames() - 4 })
    {
        line.clear();
        kit::Buffer out;
        for (int i = 0; i < 600; ++i)
        {
            // Reads before writing, so writeIndex is the slot of the current sample and distance d
            // means d writes ago. With the order swapped the impulse would come out one sample
            // early.
            out.push_back ((float) nib::cubicTap (line, line.writeIndex, d));
            line.write (i == 0 ? 1.0f : 0.0f);
        }
        if (d < 600)
        {
            EXPECT_EQ (kit::onset (out, 0.5f), d);
            EXPECT_EQ (kit::peak (out), 1.0);
        }
    }

    // A fractional distance of a slow sine reads the sine between its samples.
    line.clear();
    const double f = 500.0;
    for (int i = 0; i < 400; ++i)
        line.write ((float) std::sin (nib::kTwoPi * f * i / fs));
    for (double d : { 2.25, 7.5, 31.75 })
    {
        // Samples 0 to 399 are written and 400 would be next, so a distance of 2.25 reads the sine
        // at 397.75.
        const double expected = std::sin (nib::kTwoPi * f * (400.0 - d) / fs);
        EXPECT_NEAR (nib::cubicTap (line, line.writeIndex, d), expected, 2e-4) << d;
    }
    // Reading relative to an earlier reference position.
    EXPECT_EQ (nib::cubicTap (line, 300, 3.0), line.at (297));
}

TEST (Dsp, SvfOutputsMatchTheirPrototypes)
{
    const double fc = 1000.0, q = 0.7071067811865476;
    nib::Svf svf;
    svf.design (fc, q, fs);
    EXPECT_DOUBLE_EQ (svf.g, std::tan (nib::kPi * fc / fs));
    EXPECT_DOUBLE_EQ (svf.k, 1.0 / q);
    EXPECT_DOUBLE_EQ (svf.a1, 1.0 / (1.0 + svf.g * (svf.g + svf.k)));

    for (double f : { 100.0, 1000.0, 4000.0, 12000.0 })
    {
        const auto expected = svfResponseDb (f, fc, svf.k, fs);
        EXPECT_NEAR (measureDb (svf, f, [] (auto o) { return o.low; }), expected.low, 0.05) << f;
        EXPECT_NEAR (measureDb (svf, f, [] (auto o) { return o.band; }), expected.band, 0.05) << f;
        EXPECT_NEAR (measureDb (svf, f, [] (auto o) { return o.high; }), expected.high, 0.05) << f;
    }
    EXPECT_NEAR (svfResponseDb (fc, fc, svf.k, fs).low, -3.01, 0.01);  // Butterworth at its corner
}

TEST (Dsp, SvfFlushesDecayingStates)
{
    nib::Svf svf;
    svf.design (200.0, 0.7, fs);
    svf.tick (1.0);
    // About 4.2 s of silence, after which both states must be exactly zero, not merely tiny:
    // denormal leftovers can make arithmetic slow.
    for (int i = 0; i < 200000; ++i)
        svf.tick (0.0);
    EXPECT_EQ (svf.ic1, 0.0);
    EXPECT_EQ (svf.ic2, 0.0);
}

TEST (Dsp, ToneFilterModesAndCorners)
{
    nib::ToneFilter tone;
    // The starting value lies outside the tones used here, so the first setTone cannot be taken
    // for a repeat.
    EXPECT_EQ (tone.lastTone, 99.0);
    EXPECT_EQ (tone.mode, 0);
    tone.prepare (fs);

    // This close to the centre the filter stays in mode 0 and must pass the noise bit for bit.
    tone.setTone (0.005);
    EXPECT_EQ (tone.mode, 0);
    auto in = kit::dual (kit::noise (256));
    auto io = in;
    tone.process (io.left.data(), io.right.data(), io.size());
    EXPECT_TRUE (kit::samplesEqual (in, io));

    struct Case
    {
        double tone;
        int mode;
        double cornerHz;
    };
    // Corners move geometrically with the tone: from 18000 Hz down to 350 Hz on the negative side
    // (about 2510 Hz at -0.5), and from 25 Hz up to 3000 Hz on the positive side (about 274 Hz at
    // 0.5).
    for (auto c : { Case { -1.0, -1, 350.0 }, Case { 1.0, 1, 3000.0 }, Case { -0.5, -1, 18000.0 * std::pow (0.019444444444444445, 0.5) },
                    Case { 0.5, 1, 25.0 * std::sqrt (120.0) } })
    {
        tone.prepare (fs);
        tone.reset();
        tone.setTone (c.tone);
        EXPECT_EQ (tone.mode, c.mode);
        EXPECT_NEAR (tone.left.g, std::tan (nib::kPi * c.cornerHz / fs), 1e-9) << c.tone;
        for (double f : { c.cornerHz / 10.0, c.cornerHz, c.cornerHz * 4.0 })
        {
            if (f > 20000.0)
                continue;
            const auto expected = svfResponseDb (f, c.cornerHz, 1.4142271248762552, fs);
            const double want = c.mode < 0 ? expected.low : expected.high;
            const auto sig = kit::sine (f, fs, 48000);
            auto l = sig, r = sig;
            // Clears what the previous sine left in the states; the design made by setTone above
            // stays.
            tone.reset();
            tone.process (l.data(), r.data(), (int) l.size());
            EXPECT_NEAR (kit::toneDb (std::span (l).subspan (24000), f, fs), want, 0.05) << c.tone << " at " << f;
            EXPECT_TRUE (kit::samplesEqual (l, r));
        }
    }

    // The same tone twice does not redesign; a reset clears states and keeps the design.
    tone.setTone (-0.3);
    // A planted marker: designing again would overwrite it, so finding 123 afterwards proves that
    // the repeated tone was skipped.
    tone.left.a1 = 123.0;
    tone.setTone (-0.3);
    EXPECT_EQ (tone.left.a1, 123.0);
    tone.left.ic1 = 0.5;
    tone.reset();
    EXPECT_EQ (tone.left.ic1, 0.0);
    EXPECT_EQ (tone.left.a1, 123.0);
    // Cutoffs above 0.49 fs are limited.
    tone.prepare (22050.0);
    // The formula would put the corner near 17.3 kHz, above 0.49 * 22050 = 10804.5 Hz, so the
    // limit decides.
    tone.setTone (-0.01);
    EXPECT_NEAR (tone.left.g, std::tan (nib::kPi * 0.49), 1e-9);
}

TEST (Dsp, UnitRandomNumbersFollowTheXorshiftStep)
{
    uint32_t s = 1;
    EXPECT_EQ (nib::xorshiftNext (s), 270369u);  // 1 -> 8193 -> 8193 -> 8193 ^ (8193 << 5)
    EXPECT_EQ (s, 270369u);

    nib::Rng rng (12345);
    uint32_t unit = 12345;
    // Each bound starts at the far end of its range, so the first draws replace it.
    double lo = 1.0, hi = -1.0, ulo = 1.0, uhi = 0.0;
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_EQ (nib::xorshiftNext (unit), rng.next());
        // The random functions advance the state they are given, so they get copies; unit itself
        // must move once per round to stay in step with rng.
        uint32_t a = unit, b = unit;
        const double bi = nib::randomBipolar (a);
        const double uni = nib::randomUnipolar (b);
        // The advanced state read as signed and divided by 2^31 gives -1 up to just below 1; the
        // next line reads it unsigned over 2^32, which gives 0 up to just below 1.
        EXPECT_EQ (bi, (int32_t) a * (1.0 / 2147483648.0));
        EXPECT_EQ (uni, b * (1.0 / 4294967296.0));
        lo = std::min (lo, bi), hi = std::max (hi, bi);
        ulo = std::min (ulo, uni), uhi = std::max (uhi, uni);
    }
    EXPECT_GE (lo, -1.0);
    EXPECT_LT (lo, -0.99);
    EXPECT_LT (hi, 1.0);
    EXPECT_GT (hi, 0.99);
    EXPECT_GE (ulo, 0.0);
    EXPECT_LT (uhi, 1.0);
    EXPECT_GT (uhi, 0.99);
}
