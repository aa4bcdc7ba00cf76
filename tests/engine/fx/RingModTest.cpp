#include "engine/fx/RingMod.h"

#include "engine/fx/FxProbe.h"
#include "kit/Clicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

struct RingSetting
{
    double freqL, freqR, drive = 1.0;
    int wave = 0;
    double shape = 1.0;  // the carrier drive J
    double lfoHz = 0.0, lfoOctaves = 0.0;
};

kit::Stereo ringed (const RingSetting& s, const kit::Stereo& input)
{
    RingMod m;
    m.prepare (kFs);
    m.wave = s.wave;
    m.shapeAmount = s.shape;
    m.shapeNorm = 1.0 / fastTanh (s.shape);
    m.lfoStep = s.lfoHz / kFs;
    m.lfoDepth = s.lfoOctaves;
    kit::Stereo io = input;
    fxprobe::run (m, io, [&] (int) { m.setTargets (s.freqL, s.freqR, s.drive); });
    return io;
}

double levelDb (const kit::Buffer& x, double f) { return fxprobe::amplitudeDb (fxprobe::tail (x, 16384), f, kFs); }

} // namespace

TEST (RingMod, SineCarrierGivesTheTwoSidebandsOnly)
{
    const auto out = ringed ({ 1000, 1500 }, kit::dual (kit::sine (5000, kFs, 24000, 0.5f)));
    // sin a sin b = (cos (a - b) - cos (a + b)) / 2: two tones at half the amplitude, nothing at 5 kHz.
    EXPECT_NEAR (levelDb (out.left, 4000), kit::toDb (0.25), 0.01);
    EXPECT_NEAR (levelDb (out.left, 6000), kit::toDb (0.25), 0.01);
    EXPECT_NEAR (levelDb (out.right, 3500), kit::toDb (0.25), 0.01);
    EXPECT_NEAR (levelDb (out.right, 6500), kit::toDb (0.25), 0.01);
    EXPECT_LT (levelDb (out.left, 5000), -120.0);
    EXPECT_LT (levelDb (out.left, 1000), -120.0);
}

TEST (RingMod, ShapedSineIsANearSquareOfPeakOne)
{
    // J = 12 (the rack's Shape 1): the carrier is tanh (12 sin) / tanh (12): peak 1, odd harmonics.
    const auto out = ringed ({ 1000, 1000, 1.0, 0, 12.0 }, kit::Stereo (kit::dc (24000, 0.5f), kit::dc (24000, 0.5f)));
    EXPECT_NEAR (kit::peak (out.left), 0.5, 1e-6);
    // A square's fundamental is 4/pi of its peak, its third harmonic a third of that.
    EXPECT_NEAR (levelDb (out.left, 1000), kit::toDb (0.5 * 4 / fxprobe::kPi), 0.3);
    EXPECT_NEAR (levelDb (out.left, 3000), kit::toDb (0.5 * 4 / fxprobe::kPi / 3), 1.0);
    EXPECT_LT (levelDb (out.left, 2000), -100.0);
}

TEST (RingMod, WavesHaveTheirShapes)
{
    const kit::Stereo dc (kit::dc (24000, 1.0f), kit::dc (24000, 1.0f));
    // Triangle: odd harmonics falling with 1/n^2; peak 1.
    auto tri = ringed ({ 500, 500, 1.0, 1 }, dc);
    EXPECT_NEAR (kit::peak (tri.left), 1.0, 1e-3);
    EXPECT_NEAR (levelDb (tri.left, 1500) - levelDb (tri.left, 500), kit::toDb (1.0 / 9.0), 0.2);
    // Saw: every harmonic, falling with 1/n.
    auto saw = ringed ({ 500, 500, 1.0, 3 }, dc);
    EXPECT_NEAR (levelDb (saw.left, 1000) - levelDb (saw.left, 500), kit::toDb (0.5), 0.2);
    EXPECT_NEAR (levelDb (saw.left, 1500) - levelDb (saw.left, 500), kit::toDb (1.0 / 3.0), 0.2);
    // Square: tanh (8 sin), no even harmonics.
    auto sq = ringed ({ 500, 500, 1.0, 2 }, dc);
    EXPECT_LT (levelDb (sq.left, 1000), -100.0);
    EXPECT_GT (levelDb (sq.left, 1500), levelDb (sq.left, 500) - 12.0);
    // Any other wave number is the sine.
    auto other = ringed ({ 500, 500, 1.0, 7 }, dc);
    auto sine = ringed ({ 500, 500, 1.0, 0 }, dc);
    EXPECT_TRUE (kit::samplesEqual (sine, other));
}

TEST (RingMod, CarrierIsCappedAtPoint45CyclesPerSample)
{
    const kit::Stereo dc (kit::dc (4800, 1.0f), kit::dc (4800, 1.0f));
    EXPECT_TRUE (kit::samplesEqual (ringed ({ 0.45 * kFs, 0.45 * kFs }, dc), ringed ({ 40000, 90000 }, dc)));
}

TEST (RingMod, DriveSaturatesTheInputNormalisedToPeakOne)
{
    // x -> tanh (d x) / tanh (d): a full-scale input still peaks at 1 after the carrier.
    const kit::Stereo dc (kit::dc (4800, 1.0f), kit::dc (4800, 0.25f));
    const auto out = ringed ({ 100, 100, 16.0 }, dc);
    EXPECT_NEAR (kit::peak (out.left), 1.0, 1e-3);
    EXPECT_NEAR (kit::peak (out.right), std::tanh (4.0) / std::tanh (16.0), 1e-3);
}

TEST (RingMod, LfoSweepsTheCarrierPitch)
{
    // Two octaves of depth: the carrier runs between a quarter and four times the set frequency.
    const kit::Stereo dc (kit::dc (48000, 1.0f), kit::dc (48000, 1.0f));
    const auto out = ringed ({ 1000, 1000, 1.0, 0, 1.0, 2.0, 2.0 }, dc);
    int crossings = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
        crossings += out.left[i - 1] < 0.0f && out.left[i] >= 0.0f;
    // The mean of 2^(2 sin) over a cycle is I0 (2 ln 2) = 1.5414: about 1541 cycles in one second.
    EXPECT_NEAR (crossings, 1541, 8);
}

TEST (RingMod, FrequencyGlidesAfterTheFirstWrite)
{
    RingMod m;
    m.prepare (kFs);
    m.setTargets (100, 200, 1.0);
    EXPECT_EQ (m.freqL.value, 100.0);
    EXPECT_EQ (m.freqR.value, 200.0);
    m.setTargets (1000, 1000, 1.0);
    EXPECT_EQ (m.freqL.value, 100.0);
    float l = 0, r = 0;
    m.process (&l, &r, 1);
    const double coef = 1.0 - std::exp (-1.0 / (0.003 * kFs));
    EXPECT_NEAR (m.freqL.value, 100.0 + 900.0 * coef, 1e-9);

    m.reset();
    EXPECT_EQ (m.phaseL, 0.0);
    m.setTargets (50, 60, 2.0);
    EXPECT_EQ (m.freqL.value, 50.0);
    EXPECT_EQ (m.drive.value, 2.0);
}

TEST (RingMod, ShapedSineFoldsNoLinesBack)
{
    // Shape 0.5 (J = 1 + 11 x 0.25 = 3.75) on a 330 Hz tone. At 7 kHz the carrier's fifth harmonic
    // (35 kHz) would fold back to 13 kHz and its seventh (49 kHz) to 1 kHz, each with the tone's
    // sidebands, some 20 to 30 dB under the carrier's own sidebands at 7 kHz +- 330 Hz. The drive is held
    // back there, so they lie at least 35 dB under.
    const double shape = 3.75;
    const auto high = ringed ({ 7000, 7000, 1.0, 0, shape }, kit::dual (kit::sine (330, kFs, 48000, 0.5f)));
    const double main = levelDb (high.left, 7330);
    for (const double folded : { 13330.0, 12670.0, 1330.0, 670.0 })
        EXPECT_GT (main - levelDb (high.left, folded), 35.0) << folded << " Hz";

    // At the preset's 500 Hz nothing folds and the shape is the one its J sets: the third harmonic of
    // tanh (J sin) against the fundamental, worked out from the Fourier integrals of the curve.
    const auto low = ringed ({ 500, 500, 1.0, 0, shape }, kit::Stereo (kit::dc (24000, 0.5f), kit::dc (24000, 0.5f)));
    double b1 = 0.0, b3 = 0.0;
    const int steps = 4096;
    for (int i = 0; i < steps; ++i)
    {
        const double th = 2.0 * fxprobe::kPi * (i + 0.5) / steps;
        b1 += std::tanh (shape * std::sin (th)) * std::sin (th);
        b3 += std::tanh (shape * std::sin (th)) * std::sin (3.0 * th);
    }
    EXPECT_NEAR (levelDb (low.left, 1500) - levelDb (low.left, 500), kit::toDb (std::abs (b3 / b1)), 0.2);
}

TEST (RingMod, ShapedSineSweepingHighStaysCleanOfFoldedLines)
{
    // Shape 0.2 and 0.5 (J = 1.44, 3.75) on a 220 Hz tone: the carrier's fifth and seventh harmonics pass
    // half the sample rate and fold back, each with the tone's sidebands. Against the carrier's own
    // sidebands they must lie 70 dB under, where a tone's sidebands moving against them no longer
    // stand out of it.
    struct Case { double carrier, shape, fifth, seventh; };
    for (const Case c : { Case { 5500, 1.44, 48000 - 5 * 5500, 48000 - 7 * 5500 },
                          Case { 7000, 3.75, 48000 - 5 * 7000, 7 * 7000 - 48000 } })
    {
        const auto out = ringed ({ c.carrier, c.carrier, 1.0, 0, c.shape }, kit::dual (kit::sine (220, kFs, 48000, 0.5f)));
        const double main = levelDb (out.left, c.carrier + 220);
        for (const double folded : { c.fifth - 220, c.fifth + 220, c.seventh - 220, c.seventh + 220 })
            EXPECT_GT (main - levelDb (out.left, folded), 70.0) << c.carrier << " Hz carrier, " << folded << " Hz";
    }

    // The preset's figure: Shape 0.2 sweeping an octave up from 4.2 kHz over 125 ms, the targets written
    // every 16 samples, under a held tone on each side. The sweep leaves no departure from what the
    // tones' own smooth course predicts; a step of 0.01 planted in the same output is caught.
    const int lead = 12000, sweep = 6000, n = lead + sweep + 12000;
    const kit::Stereo tones (kit::sine (220, kFs, n, 0.5f), kit::sine (329.63, kFs, n, 0.5f));
    RingMod m;
    m.prepare (kFs);
    m.shapeAmount = 1.44;
    m.shapeNorm = 1.0 / fastTanh (1.44);
    kit::Stereo io = tones;
    fxprobe::run (m, io, [&] (int pos) {
        const double f = 4200.0 * std::exp2 (std::clamp ((pos - lead) / (double) sweep, 0.0, 1.0));
        m.setTargets (f, f, 1.0);
    });
    const double limit = 0.006;
    for (const auto* side : { &io.left, &io.right })
        EXPECT_LT (kit::worst (kit::smoothClickProfile (*side), lead, lead + sweep + 1024).size, limit);
    kit::Buffer planted = io.left;
    for (int i = lead + sweep / 2; i < n; ++i)
        planted[(size_t) i] += 0.01f;
    EXPECT_GT (kit::worst (kit::smoothClickProfile (planted), lead, lead + sweep).size, limit);
}
