#include "engine/Filter.h"

#include "engine/fx/FxProbe.h"
#include "kit/Clicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

using namespace nib;
using cd = std::complex<double>;

namespace
{

constexpr double kFs = 48000.0;

struct FilterRun
{
    int mode;
    double cutoffL, cutoffR, resonance, drive;
};

// Runs a stage switched to `mode` over `io`, with set before every piece as the machines do.
void runStage (FilterStage& stage, const FilterRun& s, kit::Stereo& io)
{
    stage.setMode (s.mode);
    fxprobe::run (stage, io, [&] (int) { stage.set (s.cutoffL, s.cutoffR, s.resonance, s.drive); });
}

kit::Stereo filtered (const FilterRun& s, const kit::Stereo& input, double fs = kFs)
{
    FilterStage stage;
    stage.prepare (fs);
    kit::Stereo io = input;
    runStage (stage, s, io);
    return io;
}

// Steady-state gain [dB] of a mode for a small sine (the saturating stages stay linear).
double gainDb (const FilterRun& s, double freq, double fs = kFs)
{
    const int n = 32768;
    const float amp = 0.001f;
    auto out = filtered (s, kit::dual (kit::sine (freq, fs, n, amp)), fs);
    return fxprobe::amplitudeDb (fxprobe::tail (out.left, 16384), freq, fs) - kit::toDb (amp);
}

// Analog prototypes at the prewarped frequency: the trapezoidal sections match them exactly.
cd lp2 (cd s, double k) { return 1.0 / (s * s + k * s + 1.0); }
cd bp2 (cd s, double k) { return s / (s * s + k * s + 1.0); }
cd hp2 (cd s, double k) { return s * s / (s * s + k * s + 1.0); }

cd prototype (int mode, double r, double freq, double fc, double fs)
{
    const cd s (0.0, std::tan (fxprobe::kPi * freq / fs) / std::tan (fxprobe::kPi * fc / fs));
    const double c = 1.0 - 0.4 * r;
    const double k24 = 0.7654 * std::pow (0.045, r);
    const double k12 = 1.4142 * std::pow (0.03, r);
    switch (mode)
    {
        case 0: return lp2 (s, 1.8478) * lp2 (s, k24) * c;
        case 1: return lp2 (s, k12) * c;
        case 2: return bp2 (s, k12) * k12 * (1.0 + r);
        case 3: return hp2 (s, k12) * c;
        case 4: return hp2 (s, 1.8478) * hp2 (s, k24) * c;
        case 5: return 1.0 - k12 * bp2 (s, k12);
        case 6: return 1.0 + 7.0 * r * r * k12 * bp2 (s, k12);
        default:
        {
            const double k = 4.2 * r;
            const cd h4 = std::pow (1.0 / (1.0 + s), 4);
            return h4 / (1.0 + k * h4) * (1.0 + k / 2.0);
        }
    }
}

} // namespace

TEST (Filter, ModesMatchTheirResponseBelowAtAndAboveCutoff)
{
    const double fc = 1000.0;
    struct Case { int mode; double r; };
    const Case cases[] = { { 0, 0.0 }, { 0, 0.6 }, { 1, 0.0 }, { 1, 1.0 }, { 2, 0.0 }, { 2, 0.7 }, { 3, 0.0 },
                           { 3, 0.5 }, { 4, 0.0 }, { 5, 0.0 }, { 5, 0.8 }, { 6, 0.0 }, { 6, 1.0 }, { 9, 0.0 },
                           { 9, 0.5 } };
    for (const auto& c : cases)
    {
        for (double ratio : { 0.25, 0.7, 1.0, 1.4, 4.0 })
        {
            const double f = fc * ratio;
            const double expected = fxprobe::db (prototype (c.mode, c.r, f, fc, kFs));
            if (expected < -70.0)
                continue;  // the notch's floor: nothing to measure
            const double measured = gainDb ({ c.mode, fc, fc, c.r, 0.0 }, f);
            EXPECT_NEAR (measured, expected, 0.05) << "mode " << c.mode << " r " << c.r << " at " << f << " Hz";
        }
    }
}

TEST (Filter, KnownLevelsAtCutoff)
{
    // Butterworth slopes at r = 0, the resonant peaks the mapping promises at r = 1.
    EXPECT_NEAR (gainDb ({ 1, 1000, 1000, 0.0, 0.0 }, 1000), -3.01, 0.02);                 // Low 12
    EXPECT_NEAR (gainDb ({ 0, 1000, 1000, 0.0, 0.0 }, 1000), -3.01, 0.02);                 // Low 24
    EXPECT_NEAR (gainDb ({ 4, 1000, 1000, 0.0, 0.0 }, 1000), -3.01, 0.02);                 // High 24
    EXPECT_NEAR (gainDb ({ 2, 1000, 1000, 0.0, 0.0 }, 1000), 0.0, 0.02);                   // Band peak
    EXPECT_NEAR (gainDb ({ 1, 1000, 1000, 1.0, 0.0 }, 1000), 20 * std::log10 (0.6 / (1.4142 * 0.03)), 0.05);
    EXPECT_NEAR (gainDb ({ 6, 1000, 1000, 1.0, 0.0 }, 1000), 20 * std::log10 (8.0), 0.05);  // x + 7 x
    EXPECT_NEAR (gainDb ({ 9, 1000, 1000, 0.0, 0.0 }, 1000), -12.04, 0.03);                // four poles
    EXPECT_LT (gainDb ({ 5, 1000, 1000, 0.0, 0.0 }, 1000), -60.0);                         // Notch
    EXPECT_LT (gainDb ({ 0, 1000, 1000, 0.0, 0.0 }, 10000), -78.0);                        // 24 dB/oct
    EXPECT_LT (gainDb ({ 1, 1000, 1000, 0.0, 0.0 }, 10000), -40.0);                        // 12 dB/oct
}

TEST (Filter, PeakWithoutResonanceOrDrivePassesTheInput)
{
    const auto in = kit::dual (kit::noise (2048, 7, 0.5f));
    const auto out = filtered ({ 6, 800, 3000, 0.0, 0.0 }, in);
    EXPECT_TRUE (kit::samplesEqual (kit::Stereo (in.left, in.right).slice (200, 1800), out.slice (200, 1800), 1e-6f));
}

TEST (Filter, CutoffIsHeldBetween16HzAndTheTopLimit)
{
    const auto in = kit::dual (kit::noise (4096, 3, 0.5f));
    struct Case { int mode; double fs, outside, limit; };
    const Case cases[] = {
        { 1, 48000, 5.0, 16.0 },        { 3, 48000, 30000.0, 21000.0 },
        { 1, 44100, 25000.0, 19845.0 }, { 7, 48000, 3.0, 16.0 },
        { 9, 96000, 40000.0, 21000.0 },
    };
    for (const auto& c : cases)
    {
        const auto a = filtered ({ c.mode, c.outside, c.outside, 0.5, 0.0 }, in, c.fs);
        const auto b = filtered ({ c.mode, c.limit, c.limit, 0.5, 0.0 }, in, c.fs);
        EXPECT_TRUE (kit::samplesEqual (b, a)) << "mode " << c.mode << " at " << c.fs;
    }
}

TEST (Filter, LeftAndRightFollowTheirOwnCutoffs)
{
    const int n = 32768;
    auto out = filtered ({ 1, 500, 4000, 0.0, 0.0 }, kit::dual (kit::sine (2000, kFs, n, 0.001f)));
    const double l = fxprobe::amplitudeDb (fxprobe::tail (out.left, 16384), 2000, kFs) + 60;
    const double r = fxprobe::amplitudeDb (fxprobe::tail (out.right, 16384), 2000, kFs) + 60;
    EXPECT_NEAR (l, fxprobe::db (prototype (1, 0, 2000, 500, kFs)), 0.05);
    EXPECT_NEAR (r, fxprobe::db (prototype (1, 0, 2000, 4000, kFs)), 0.05);
}

TEST (Filter, CombAddsTheInputDelayedByOnePeriod)
{
    // Resonance 0: no feedback, output = input + input delayed by fs / cutoff samples.
    // (The impulse comes after the 144-sample fade-in of the switched-on filter.)
    auto out = filtered ({ 7, 1000, 500, 0.0, 0.0 }, kit::dual (kit::impulse (600, 200, 0.5f)));
    for (int i = 0; i < 600; ++i)
    {
        const float l = i == 200 || i == 248 ? 0.5f : 0.0f;
        const float r = i == 200 || i == 296 ? 0.5f : 0.0f;
        ASSERT_FLOAT_EQ (out.left[(size_t) i], l) << i;
        ASSERT_FLOAT_EQ (out.right[(size_t) i], r) << i;
    }

    // A loud input enters the line soft-limited: the delayed copy of 1.5 is 1 + tanh(0.5).
    out = filtered ({ 7, 1000, 1000, 0.0, 0.0 }, kit::dual (kit::impulse (400, 200, 1.5f)));
    EXPECT_FLOAT_EQ (out.left[200], 1.5f);
    EXPECT_NEAR (out.left[248], 1.0 + std::tanh (0.5), 1e-6);
}

namespace
{
    // Two different sustained chords, left and right, whose tops stay below the band of bursts.
    kit::Stereo twoChords (int n)
    {
        return { kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, kFs, n, 0.4f, 5500.0),
                 kit::sawChord ({ 146.83, 185.0, 220.0, 293.66 }, kFs, n, 0.4f, 5500.0) };
    }

    // A stage switched to a comb at sample `on`, over `input`, with periods of `periodL` and `periodR`
    // samples: the comb starts from a cleared line there.
    kit::Stereo combSwitchedOn (const kit::Stereo& input, int on, double periodL, double periodR, double reso)
    {
        FilterStage stage;
        stage.prepare (kFs);
        kit::Stereo io = input;
        fxprobe::run (stage, io, [&] (int pos)
        {
            if (pos == on)
                stage.setMode (MultiFilter::kComb);
            stage.set (kFs / periodL, kFs / periodR, reso, 0.0);
        });
        return io;
    }

    // No click (3x the local envelope) and no burst above 12 kHz (20 dB) on either side, from 1024
    // samples before `at` to 4096 after.
    void expectSmoothAround (const kit::Stereo& io, int at, const std::string& what)
    {
        for (const auto* side : { &io.left, &io.right })
        {
            const auto where = std::string (side == &io.left ? "left" : "right") + ", " + what;
            const auto click = kit::worst (kit::clickProfile (*side), at - 1024, at + 4096);
            const auto burst = kit::worst (kit::burstProfile (*side, kFs), at - 1024, at + 4096);
            EXPECT_LT (click.measure, 3.0) << where << ": click at " << click.at;
            EXPECT_LT (burst.measure, 20.0) << where << ": burst at " << burst.at;
        }
    }
}

TEST (Filter, CombSwitchedOnLetsItsFirstEchoRiseInsteadOfStepping)
{
    // A comb switched on starts from a silent line, so the input's first delayed copy arrives one comb
    // period later (332 samples left, 250 right), after the 144-sample fade from the dry signal is over.
    // There it must rise, not step in: no click (3x the local envelope) and no burst above 12 kHz (20 dB)
    // on either side of two different sustained chords, with and without feedback.
    const int on = 13072;  // both chords stand near their peaks here: a step in would be large
    const kit::Stereo chords = twoChords (36000);
    for (const double reso : { 0.0, 0.6 })
        expectSmoothAround (combSwitchedOn (chords, on, 332.0, 250.0, reso), on, "resonance " + std::to_string (reso));
}

TEST (Filter, CombSwitchedOnOverHeldTonesBringsInItsFirstEchoWithoutACorner)
{
    // The line's input rises over 3 ms after the clear; its end reaches the output one comb period
    // later (120 samples left, 96 right), past the 144-sample fade from the dry signal. On high held
    // sines a straight rise leaves a corner there that the chords above hide; a predictor fitted to
    // the tones must not see it (3x the local envelope).
    const int on = 13072, n = 36000;
    const kit::Stereo tones { kit::heldTones ({ 7040.0 }, kFs, n, 0.5f, 2400, n),
                              kit::heldTones ({ 6272.0 }, kFs, n, 0.5f, 2400, n) };
    for (const double reso : { 0.0, 0.6 })
    {
        const kit::Stereo io = combSwitchedOn (tones, on, 120.0, 96.0, reso);
        for (const auto* side : { &io.left, &io.right })
        {
            const auto click = kit::worst (kit::smoothClickProfile (*side), on - 1024, on + 4096);
            EXPECT_LT (click.measure, 3.0) << (side == &io.left ? "left" : "right") << ", resonance " << reso
                                           << ": click at " << click.at << " (" << click.size << ")";
        }
    }
}

TEST (Filter, CombPitchJumpsFadeInsteadOfScrubbing)
{
    // A stepped or random modulator jumps a comb's pitch by octaves. Gliding there within 1.5 ms would
    // sweep the read head through the line several times faster than it is written: the chord's
    // echoes replayed as a chirp with a click in it. Up two octaves and back down, on two different
    // sustained chords: no click (3x the local envelope), no burst above 12 kHz (20 dB).
    const int up = 24000, down = 36000;
    const kit::Stereo chords = twoChords (48000);
    for (const double reso : { 0.0, 0.6 })
    {
        FilterStage stage;
        stage.prepare (kFs);
        kit::Stereo io = chords;
        fxprobe::run (stage, io, [&] (int pos)
        {
            if (pos == 0)
                stage.setMode (MultiFilter::kComb);
            const double octaves = pos >= up && pos < down ? 2.0 : 0.0;
            stage.set (800.0 * std::exp2 (octaves), 600.0 * std::exp2 (octaves), reso, 0.0);
        });
        for (const int at : { up, down })
            expectSmoothAround (io, at, "resonance " + std::to_string (reso) + (at == up ? ", up" : ", down"));
    }
}

TEST (Filter, CombWithResonanceRingsAtItsPitch)
{
    const double teeth = gainDb ({ 7, 1000, 1000, 1.0, 0.0 }, 1000);
    const double between = gainDb ({ 7, 1000, 1000, 1.0, 0.0 }, 1500);
    EXPECT_GT (teeth - between, 20.0);

    // The loop loses about 0.13 dB per period: at 1 kHz it has fallen far below -120 dB after 2 s.
    auto out = filtered ({ 7, 1000, 1000, 1.0, 0.0 }, kit::dual (kit::impulse (96000, 200, 0.5f)));
    EXPECT_GT (kit::peak (std::span<const float> (out.left).subspan (4800, 480)), 1e-3);  // still ringing at 0.1 s
    EXPECT_LT (kit::peak (fxprobe::tail (out.left, 4800)), 1e-6);
}

TEST (Filter, VowelPeaksSitOnTheFormants)
{
    const double firstFormant[5] = { 730, 530, 270, 570, 300 };
    for (int p = 0; p < 5; ++p)
    {
        const double f = firstFormant[p];
        const double at = gainDb ({ 8, (double) p, (double) p, 0.5, 0.0 }, f);
        EXPECT_GT (at, gainDb ({ 8, (double) p, (double) p, 0.5, 0.0 }, f * 0.75) + 3.0) << p;
        EXPECT_GT (at, gainDb ({ 8, (double) p, (double) p, 0.5, 0.0 }, f * 1.33) + 3.0) << p;
    }

    // A shift of one octave moves the whole formant set up an octave.
    const double base = gainDb ({ 8, 0.0, 0.0, 0.5, 0.0 }, 730);
    EXPECT_NEAR (gainDb ({ 8, 0.0, 0.0, 0.5, 1.0 }, 1460), base, 1.0);

    // Positions beyond 4 and shifts beyond 2 octaves are held at the limits.
    const auto in = kit::dual (kit::noise (2048, 5, 0.3f));
    EXPECT_TRUE (kit::samplesEqual (filtered ({ 8, 4, 4, 0.3, 2.0 }, in), filtered ({ 8, 9, 9, 0.3, 5.0 }, in)));
    EXPECT_TRUE (kit::samplesEqual (filtered ({ 8, 0, 0, 0.3, -2.0 }, in), filtered ({ 8, -1, -1, 0.3, -3.0 }, in)));
}

TEST (Filter, DriveSaturatesAndTinyDriveStaysLinear)
{
    const auto loud = kit::dual (kit::sine (100, kFs, 9600, 1.0f));
    // Drive 1: tanh (16 x) / 4, so the output stays within a quarter of full scale.
    const auto driven = filtered ({ 1, 20000, 20000, 0.0, 1.0 }, loud).slice (480, 9120);
    EXPECT_LT (kit::peak (driven.left), 0.26);
    EXPECT_GT (kit::peak (driven.left), 0.24);

    const auto clean = filtered ({ 1, 20000, 20000, 0.0, 0.0 }, loud);
    const auto barely = filtered ({ 1, 20000, 20000, 0.0, 0.002 }, loud);
    EXPECT_TRUE (kit::samplesEqual (clean, barely));
}

TEST (Filter, LadderAtFullResonanceRingsOn)
{
    // Its feedback of 4.2 exceeds the four stages' loss at cutoff: it oscillates, held by the tanh.
    auto out = filtered ({ 9, 1000, 1000, 1.0, 0.0 }, kit::dual (kit::impulse (48000, 0, 0.5f)));
    const auto last = fxprobe::tail (out.left, 9600);
    EXPECT_GT (kit::peak (last), 0.05);
    EXPECT_LT (kit::peak (last), 2.0);
    EXPECT_NEAR (kit::period (last), kFs / 1000.0, 2.0);
}

TEST (Filter, SwitchingOnFadesInOverThreeMilliseconds)
{
    FilterStage stage;
    stage.prepare (kFs);
    EXPECT_EQ (stage.crossfadeLength, 144);

    const auto in = kit::dual (kit::noise (1024, 11, 0.5f));
    kit::Stereo io = in;
    runStage (stage, { 1, 300, 300, 0.0, 0.0 }, io);

    // The same filter switched on with no fade.
    MultiFilter plain;
    plain.prepare (kFs);
    plain.mode = 1;
    plain.damping = 1.4142;
    plain.aim (plain.channel[0], 300);
    plain.aim (plain.channel[1], 300);
    kit::Stereo ref = in;
    fxprobe::run (plain, ref, [&] (int) { plain.aim (plain.channel[0], 300); plain.aim (plain.channel[1], 300); });

    // First sample: nearly all dry; from sample 144 on: all filtered.
    const double w0 = 144.0 / 145.0;
    const double weight0 = w0 * w0 * (3.0 - 2.0 * w0);
    EXPECT_NEAR (io.left[0], ref.left[0] + (in.left[0] - ref.left[0]) * weight0, 1e-6);
    EXPECT_TRUE (kit::samplesEqual (ref.slice (144, 880), io.slice (144, 880)));
    EXPECT_FALSE (kit::samplesEqual (ref.slice (60, 20), io.slice (60, 20)));
}

TEST (Filter, SwitchingOffFadesBackToTheDrySignal)
{
    FilterStage stage;
    stage.prepare (kFs);
    kit::Stereo warm = kit::dual (kit::noise (480, 2, 0.5f));
    runStage (stage, { 0, 500, 500, 0.3, 0.0 }, warm);

    stage.setMode (-1);
    EXPECT_TRUE (stage.crossfading());
    const auto in = kit::dual (kit::noise (480, 9, 0.5f));
    kit::Stereo io = in;
    fxprobe::run (stage, io, [&] (int) { stage.set (500, 500, 0.3, 0.0); });
    EXPECT_FALSE (kit::samplesEqual (in.slice (0, 100), io.slice (0, 100)));
    EXPECT_TRUE (kit::samplesEqual (in.slice (144, 336), io.slice (144, 336)));
}

TEST (Filter, SameModeNeitherRestartsTheFadeNorClearsTheFilter)
{
    FilterStage stage;
    stage.prepare (kFs);
    kit::Stereo io = kit::dual (kit::noise (480, 2, 0.5f));
    runStage (stage, { 2, 700, 700, 0.5, 0.0 }, io);
    EXPECT_FALSE (stage.crossfading());
    const double glide = stage.filter[stage.active].channel[0].glide;

    stage.setMode (2);
    EXPECT_FALSE (stage.crossfading());
    stage.set (1400, 1400, 0.5, 0.0);  // glides from the running cutoff, no jump
    EXPECT_NEAR (stage.filter[stage.active].channel[0].glide, glide + (1.0) * 16.0 / 72.0, 1e-12);
    EXPECT_EQ (stage.filter[stage.active].channel[0].stepsLeft, 16);
}

TEST (Filter, CutoffGlidesAfterTheFirstSet)
{
    FilterStage stage;
    stage.prepare (kFs);
    stage.set (1000, 1000, 0.0, 0.0);  // off: ignored
    EXPECT_EQ (stage.filter[0].channel[0].glide, 0.0);

    stage.setMode (1);
    stage.set (1000, 1000, 0.0, 0.0);
    auto& ch = stage.filter[stage.active].channel[0];
    EXPECT_EQ (ch.glide, std::log2 (1000.0));  // jumps
    EXPECT_EQ (ch.stepsLeft, 0);

    // Each further set moves 16 / 72 of the way (1.5 ms at 16 samples per set) and lands exactly.
    double expected = std::log2 (1000.0);
    for (int i = 0; i < 200; ++i)
    {
        stage.set (4000, 4000, 0.0, 0.0);
        expected += (2.0 + std::log2 (1000.0) - expected) * (16.0 / 72.0);
        if (i < 5)
        {
            EXPECT_NEAR (ch.glide, expected, 1e-12);
        }
    }
    EXPECT_EQ (ch.glide, std::log2 (4000.0));
}

TEST (Filter, ResetSwitchesOffAndClearsEveryState)
{
    FilterStage stage;
    stage.prepare (kFs);
    kit::Stereo io = kit::dual (kit::noise (4800, 2, 0.9f));
    runStage (stage, { 7, 300, 300, 1.0, 0.0 }, io);
    stage.reset();
    EXPECT_EQ (stage.activeMode(), -1);
    EXPECT_FALSE (stage.crossfading());

    // Off: the signal passes untouched; switched on again it starts from silence.
    const auto in = kit::dual (kit::noise (256, 4, 0.5f));
    kit::Stereo pass = in;
    kit::processInPieces (stage, pass);
    EXPECT_TRUE (kit::samplesEqual (in, pass));

    kit::Stereo silence (4800);
    runStage (stage, { 7, 300, 300, 1.0, 0.0 }, silence);
    EXPECT_EQ (kit::peak (silence.left), 0.0);
}

TEST (Filter, LongCallsMatchPieces)
{
    const auto in = kit::dual (kit::noise (480, 6, 0.5f));
    auto pieces = in;
    auto whole = in;
    FilterStage a, b;
    a.prepare (kFs);
    b.prepare (kFs);
    a.setMode (0);
    b.setMode (0);
    a.set (900, 1100, 0.4, 0.2);
    b.set (900, 1100, 0.4, 0.2);
    kit::processInPieces (a, pieces);
    b.process (whole.left.data(), whole.right.data(), whole.size());
    EXPECT_TRUE (kit::samplesEqual (pieces, whole));
}

TEST (Filter, HighPassWhoseCutoffFallsFarReleasesOnlyWhatItsSectionHeld)
{
    // A cutoff that falls four or more octaves within its glide, as a restarting modulator drops it: the
    // low-pass state the section holds comes out as a slow swell on top of the tones the high-pass now
    // lets through. The section's states are its integrators' outputs, which a change of cutoff leaves
    // as they are, so that swell is what the section's own equations give: the same section run
    // continuously, eight times faster, with the cutoff gliding smoothly (time constant 1.5 ms),
    // reaches the same peak (within the 16-sample steps of the glide). A direct-form biquad, whose states
    // mix past inputs and outputs through coefficients that change under them, reaches about half as much
    // again under the same glide.
    // Tones 220 + 330 Hz left, 277 + 415 Hz right, each at 0.25; High 12 at resonance 0.4.
    const double r = 0.4, k = 1.4142 * std::pow (0.03, r), c = 1.0 - 0.4 * r;
    const int n = 14400, at = 9600;  // the cutoff falls at 200 ms
    const double tones[2][2] = { { 220.0, 330.0 }, { 277.0, 415.0 } };
    auto input = [&] (int side, double t)
    {
        return 0.25 * std::sin (2.0 * fxprobe::kPi * tones[side][0] * t) + 0.25 * std::sin (2.0 * fxprobe::kPi * tones[side][1] * t);
    };

    for (const double from : { 2000.0, 5000.0 })
    {
        kit::Stereo io (kit::Buffer ((size_t) n), kit::Buffer ((size_t) n));
        for (int i = 0; i < n; ++i)
        {
            io.left[(size_t) i] = (float) input (0, i / kFs);
            io.right[(size_t) i] = (float) input (1, i / kFs);
        }
        FilterStage stage;
        stage.prepare (kFs);
        stage.setMode (MultiFilter::kHigh12);
        for (int pos = 0; pos < n; pos += 16)
        {
            const double cutoff = pos < at ? from : 40.0;
            stage.set (cutoff, cutoff, r, 0.0);
            stage.process (io.left.data() + pos, io.right.data() + pos, 16);
        }

        for (int side = 0; side < 2; ++side)
        {
            // The trapezoidal section by hand at 8 x 48 kHz.
            const double fs = 8.0 * kFs, share = 1.0 - std::exp (-1.0 / (0.0015 * fs));
            double s1 = 0.0, s2 = 0.0, position = std::log2 (from), expectedPeak = 0.0;
            for (int i = 0; i < 8 * n; ++i)
            {
                if (i >= 8 * at)
                    position += (std::log2 (40.0) - position) * share;
                const double g = std::tan (fxprobe::kPi * std::exp2 (position) / fs);
                const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
                const double x = input (side, i / fs), v3 = x - s2;
                const double band = a1 * s1 + a2 * v3, low = s2 + a2 * s1 + a3 * v3;
                s1 = 2.0 * band - s1;
                s2 = 2.0 * low - s2;
                if (i >= 8 * (at - 2400))
                    expectedPeak = std::max (expectedPeak, std::abs ((x - k * band - low) * c));
            }
            const auto& out = side == 0 ? io.left : io.right;
            const double peak = kit::peak (std::span<const float> (out).subspan ((size_t) (at - 2400)));
            const double tonesPeak = kit::peak (std::span<const float> (out).subspan ((size_t) (n - 2400)));
            EXPECT_GT (expectedPeak, 1.3 * tonesPeak) << from << " Hz, side " << side;  // the swell is there
            EXPECT_NEAR (peak, expectedPeak, 0.12 * expectedPeak) << from << " Hz, side " << side;
        }
    }
}
