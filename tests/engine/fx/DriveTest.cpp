#include "engine/fx/Drive.h"

#include "engine/fx/FxProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

struct DriveSetting
{
    int curve;
    double amount, bias, tone, level;
};

kit::Stereo driven (const DriveSetting& s, const kit::Stereo& input)
{
    return fxprobe::render<Drive> (kFs, input, [&] (Drive& d) { d.set (s.curve, s.amount, s.bias, s.tone, s.level); });
}

double toneGainDb (const DriveSetting& s, double freq, float amp)
{
    const auto out = driven (s, kit::dual (kit::sine (freq, kFs, 24000, amp)));
    return fxprobe::amplitudeDb (fxprobe::tail (out.left, 16384), freq, kFs) - kit::toDb (amp);
}

} // namespace

TEST (Drive, CurveValues)
{
    using namespace driveCurve;
    // (within the sine polynomial's error)
    EXPECT_NEAR (fold (3.0, 1.0, 0.0), -1.0, 1e-9);   // one full fold
    EXPECT_NEAR (fold (1.0, 1.0, 0.0), 1.0, 1e-9);
    EXPECT_NEAR (fold (0.5, 2.0, 0.0), 1.0, 1e-9);
    EXPECT_EQ (hard (0.9, 2.0, 0.0), 1.0);
    EXPECT_EQ (hard (-0.3, 1.0, -0.8), -1.0);
    EXPECT_NEAR (tube (-1.0, 1.0, 0.0), std::tanh (-0.55) / 0.75, 1e-6);
    EXPECT_NEAR (tube (1.0, 1.0, 0.0), std::tanh (1.0), 1e-6);
    // Rect: the current bias b = 0.6 x the set bias; r = clamp(b + 0.75, 0, 1) scales the negative half by 1 - 2r.
    const double s = fastTanh (-0.5);
    EXPECT_NEAR (rect (-0.5, 1.0, 0.0), -0.5 * s, 1e-12);          // set bias 0: r = 0.75
    EXPECT_NEAR (rect (-0.5, 1.0, 0.6 * 5.0 / 12.0), -s, 1e-12);   // from 5/12 up: fully rectified
    EXPECT_NEAR (rect (-0.5, 1.0, 0.6), -s, 1e-12);
    EXPECT_NEAR (rect (-0.5, 1.0, -0.6), 0.7 * s, 1e-12);          // set bias -1: r = 0.15
    EXPECT_NEAR (rect (0.5, 1.0, -0.6), fastTanh (0.5), 1e-12);    // the positive half is kept
}

TEST (Drive, SmallSignalGainFollowsAmountCompensationAndLevel)
{
    // Input gain 10^(amount x 36 / 20) (24 dB for Fold), compensated by gain^-E (E = 0.55, 0.62 Hard,
    // 0.35 Fold), times the level. Small signals see each curve's slope at 0: 1, 1, pi/2 (Fold),
    // (1 + 0.55/0.75)/2 on the fundamental for Tube, (1 - 0.5)/2 for Rect with bias 0.
    struct Case { int curve; double amount, level, expectedDb; };
    const double foldSlope = 20 * std::log10 (fxprobe::kPi / 2);
    const double tubeSlope = 20 * std::log10 ((1.0 + 0.55 / 0.75) / 2);
    const double rectSlope = 20 * std::log10 (0.25);
    const Case cases[] = {
        { 0, 0.0, 0.0, 0.0 },          { 0, 1.0, 0.0, 36 - 19.8 },       { 0, 0.5, 6.0, 18 - 9.9 + 6 },
        { 1, 0.0, 0.0, 0.0 },          { 1, 1.0, 0.0, 36 - 22.32 },      { 1, 1.0, -6.0, 36 - 22.32 - 6 },
        { 2, 0.0, 0.0, foldSlope },    { 2, 1.0, 0.0, 24 - 8.4 + foldSlope },
        { 3, 0.0, 0.0, tubeSlope },    { 3, 1.0, 0.0, 36 - 19.8 + tubeSlope },
        { 4, 0.0, 0.0, rectSlope },    { 4, 1.0, 3.0, 36 - 19.8 + rectSlope + 3 },
        { 9, 1.0, 0.0, 36 - 19.8 },    // unknown curves act as Warm
    };
    for (const auto& c : cases)
        EXPECT_NEAR (toneGainDb ({ c.curve, c.amount, 0.0, 0.0, c.level }, 1000, 1e-4f), c.expectedDb, 0.02)
            << "curve " << c.curve << " amount " << c.amount;
}

TEST (Drive, HardCurveStaysNearFullScale)
{
    // Clipped at 1 at the 8x rate (output compensation undone by the level). The down-sampling filters'
    // phase dispersion lets the near-square wave overshoot 1 after them; it stays bounded.
    const auto out = driven ({ 1, 1.0, 0.0, 0.0, 22.32 }, kit::dual (kit::sine (300, kFs, 9600, 0.9f)));
    const double pk = kit::peak (fxprobe::tail (out.left, 4800));
    EXPECT_GT (pk, 1.0);
    EXPECT_LT (pk, 1.5);
}

TEST (Drive, FullRectificationRemovesTheFundamental)
{
    const auto out = driven ({ 4, 0.3, 5.0 / 12.0, 0.0, 0.0 }, kit::dual (kit::sine (500, kFs, 24000, 0.2f)));
    const auto x = fxprobe::tail (out.left, 16384);
    EXPECT_LT (fxprobe::amplitudeDb (x, 500, kFs), fxprobe::amplitudeDb (x, 1000, kFs) - 60.0);
}

TEST (Drive, BiasAddsEvenHarmonicsButNoDc)
{
    const auto out = driven ({ 0, 0.5, 0.8, 0.0, 0.0 }, kit::dual (kit::sine (200, kFs, 48000, 0.5f)));
    const auto x = fxprobe::tail (out.left, 24000);
    double mean = 0.0;
    for (float v : x)
        mean += v;
    mean /= (double) x.size();
    EXPECT_LT (std::abs (mean), 1e-3);
    EXPECT_GT (fxprobe::amplitudeDb (x, 400, kFs), fxprobe::amplitudeDb (x, 200, kFs) - 30.0);

    // A bias on silence is a step that the 8 Hz blocker takes away.
    const auto quiet = driven ({ 0, 0.5, 1.0, 0.0, 0.0 }, kit::Stereo (48000));
    EXPECT_LT (kit::peak (fxprobe::tail (quiet.left, 4800)), 1e-6);
}

TEST (Drive, ToneFiltersTheShapedSignal)
{
    // Tone -1: 350 Hz low-pass; +1: 3 kHz high-pass (k = 1.41427, so -3 dB at the corner).
    EXPECT_NEAR (toneGainDb ({ 0, 0.0, 0.0, -1.0, 0.0 }, 350, 1e-3f), -3.01, 0.1);
    EXPECT_LT (toneGainDb ({ 0, 0.0, 0.0, -1.0, 0.0 }, 3500, 1e-3f), -38.0);
    EXPECT_NEAR (toneGainDb ({ 0, 0.0, 0.0, 1.0, 0.0 }, 3000, 1e-3f), -3.01, 0.1);
    EXPECT_LT (toneGainDb ({ 0, 0.0, 0.0, 1.0, 0.0 }, 300, 1e-3f), -38.0);
}

TEST (Drive, FirstSetJumpsLaterSetsGlide)
{
    Drive d;
    d.prepare (kFs);
    d.set (0, 1.0, 0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (d.drive.value, std::pow (10.0, 36.0 / 20.0));
    d.set (0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (d.drive.value, std::pow (10.0, 36.0 / 20.0));
    float l = 0, r = 0;
    d.process (&l, &r, 1);
    const double coef = 1.0 - std::exp (-1.0 / (0.004 * kFs));
    EXPECT_NEAR (d.drive.value, 63.0957 + (1.0 - 63.0957) * coef, 1e-3);

    d.reset();
    d.set (2, 0.5, 0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (d.drive.value, std::pow (10.0, 12.0 / 20.0));
}

TEST (Drive, ResetClearsTheState)
{
    Drive d;
    d.prepare (kFs);
    kit::Stereo loud = kit::dual (kit::noise (4800, 3, 0.9f));
    fxprobe::run (d, loud, [&] (int) { d.set (3, 0.8, 0.3, -0.5, 0.0); });
    d.reset();
    kit::Stereo silence (480);
    fxprobe::run (d, silence, [&] (int) { d.set (3, 0.8, 0.0, -0.5, 0.0); });
    EXPECT_EQ (kit::peak (silence.left), 0.0);
    EXPECT_EQ (kit::peak (silence.right), 0.0);
}

//==============================================================================
namespace
{

kit::Stereo clipped (double drive, double ceiling, const kit::Stereo& input)
{
    return fxprobe::render<Clipper> (kFs, input, [&] (Clipper& c) { c.set (drive, ceiling); });
}

} // namespace

TEST (Clipper, UnityDriveAndCeilingPassTheSignal)
{
    const auto out = clipped (1.0, 1.0, kit::dual (kit::sine (1000, kFs, 16384, 0.9f)));
    const auto x = fxprobe::tail (out.left, 8192);
    EXPECT_NEAR (fxprobe::amplitudeDb (x, 1000, kFs), kit::toDb (0.9), 0.01);
    EXPECT_LT (fxprobe::amplitudeDb (x, 3000, kFs), -100.0);
}

TEST (Clipper, CeilingHoldsTheLevel)
{
    const auto out = clipped (1.0, 0.5, kit::dual (kit::sine (200, kFs, 9600, 1.0f)));
    const double pk = kit::peak (fxprobe::tail (out.left, 4800));
    EXPECT_GT (pk, 0.49);
    EXPECT_LT (pk, 0.55);

    // Drive pushes a quiet signal into the ceiling; there is no gain after the clip.
    const auto hot = clipped (8.0, 1.0, kit::dual (kit::sine (200, kFs, 9600, 0.5f)));
    const double hotPeak = kit::peak (fxprobe::tail (hot.right, 4800));
    EXPECT_GT (hotPeak, 0.98);
    EXPECT_LT (hotPeak, 1.1);
}

TEST (Clipper, FirstSetJumpsThenGlides)
{
    Clipper c;
    c.prepare (kFs);
    c.set (4.0, 0.5);
    EXPECT_EQ (c.drive.value, 4.0);
    EXPECT_EQ (c.ceiling.value, 0.5);
    c.set (1.0, 1.0);
    EXPECT_EQ (c.drive.value, 4.0);
    EXPECT_EQ (c.drive.target, 1.0);
    c.reset();
    c.set (2.0, 0.25);
    EXPECT_EQ (c.drive.value, 2.0);
}

TEST (Clipper, OversamplerStatesSettleToExactZero)
{
    // Tiny all-pass states are flushed, so a silent clipper holds no near-zero residue (or NaN).
    Clipper c;
    c.prepare (kFs);
    kit::Stereo loud = kit::dual (kit::noise (4800, 3, 0.9f));
    fxprobe::run (c, loud, [&] (int) { c.set (3.0, 0.8); });
    kit::Stereo silence (48000);
    fxprobe::run (c, silence, [&] (int) { c.set (3.0, 0.8); });

    double states[2];
    auto allZero = [&] (auto& stage)
    {
        for (auto& v : stage.y1)
        {
            v.store (states);
            if (states[0] != 0.0 || states[1] != 0.0)
                return false;
        }
        return true;
    };
    const auto& os = c.oversampler;
    EXPECT_TRUE (allZero (os.steepUp) && allZero (os.steepDown) && allZero (os.wideUp) && allZero (os.wideDown)
                 && allZero (os.widerUp) && allZero (os.widerDown));
    EXPECT_EQ (kit::peak (fxprobe::tail (silence.left, 480)), 0.0);
}

//==============================================================================
// A Drive or a Clipper that starts from a reset on a signal mid-swing (a cell or block starting over a
// held note) takes the signal up as one that had been running all along, apart from the few samples its
// filters delay: cleared filters would ring as after a step from 0 to the signal, a click.
TEST (DriveAndClipper, StartedMidSwingJoinTheRunningSignal)
{
    const int lead = 4830, n = 2400;
    const auto whole = kit::sine (440.0, kFs, lead + n, 0.5f, 0.0);
    struct Case
    {
        const char* name;
        std::function<void (float*, float*, int, bool)> run;  // (left, right, n, reset first)
    };
    Drive drive;
    Clipper clip;
    drive.prepare (kFs);
    clip.prepare (kFs);
    const Case cases[] = {
        { "Warm drive", [&] (float* l, float* r, int count, bool reset) { if (reset) drive.reset(); for (int i = 0; i < count; i += 16) { drive.set (0, 0.3, 0.0, 0.0, 0.0); drive.process (l + i, r + i, std::min (16, count - i)); } } },
        { "Fold drive", [&] (float* l, float* r, int count, bool reset) { if (reset) drive.reset(); for (int i = 0; i < count; i += 16) { drive.set (2, 0.3, 0.1, 0.0, -3.0); drive.process (l + i, r + i, std::min (16, count - i)); } } },
        { "clipper", [&] (float* l, float* r, int count, bool reset) { if (reset) clip.reset(); for (int i = 0; i < count; i += 16) { clip.set (2.0, 0.7); clip.process (l + i, r + i, std::min (16, count - i)); } } },
    };
    for (const auto& c : cases)
    {
        // All along: the unit runs from `lead` samples before; fresh: it starts at a phase where the sine
        // stands at 0.49 and falls.
        kit::Stereo along = kit::dual (whole);
        c.run (along.left.data(), along.right.data(), lead + n, true);
        kit::Stereo fresh = kit::dual (std::vector<float> (whole.begin() + lead, whole.end()));
        c.run (fresh.left.data(), fresh.right.data(), n, true);
        ASSERT_GT (std::abs (whole[(size_t) lead]), 0.45f);
        // The difference's curvature: the DC blocker, which starts without knowing the shaped signal's own
        // offset, adds a difference that fades over 20 ms; ringing shows in full.
        auto d = [&] (int i) { return (double) fresh.left[(size_t) i] - along.left[(size_t) (lead + i)]; };
        double worst = 0.0;
        for (int i = 24; i < n; ++i)
            worst = std::max (worst, std::abs (d (i) - 2.0 * d (i - 1) + d (i - 2)));
        EXPECT_LT (worst, 0.001) << c.name;
    }
}
