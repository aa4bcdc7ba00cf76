// The generic run over the filter, drive, clipper, crush, ring modulator, widener, echo and reverb.

#include "engine/Filter.h"
#include "engine/fx/Crush.h"
#include "engine/fx/Drive.h"
#include "engine/fx/Echo.h"
#include "engine/fx/RingMod.h"
#include "engine/fx/Space.h"
#include "engine/fx/UnitChecks.h"
#include "engine/fx/Wide.h"

#include <gtest/gtest.h>

#include <cmath>

using fxunits::pick;
using fxunits::pickInt;

namespace
{

// Seconds for a decay of sigma nepers per second to take `startLevel` below the silence threshold.
double fallTime (double sigma, double startLevel)
{
    return sigma > 0.0 ? std::log (startLevel / 3e-6) / sigma : -1.0;
}

struct FilterCase
{
    static constexpr const char* name = "Filter";
    nib::FilterStage unit;
    double fs = 48000.0;
    int mode = 1;
    double cutoffL = 1000.0, cutoffR = 1000.0, resonance = 0.3, drive = 0.0;

    void prepare (double sampleRate) { fs = sampleRate; unit.prepare (fs); }
    void defaults() { mode = 1; cutoffL = cutoffR = 1000.0; resonance = 0.3; drive = 0.0; }
    void randomise (nib::Rng& rng)
    {
        mode = pickInt (rng, -1, 9);
        if (mode == 8)
        {
            cutoffL = pick (rng, 0.0, 4.0);
            cutoffR = pick (rng, 0.0, 4.0);
            drive = pick (rng, -3.0, 3.0);  // formant shift, beyond its limits at the ends
        }
        else
        {
            cutoffL = pick (rng, 1.0, 30000.0);
            cutoffR = pick (rng, 1.0, 30000.0);
            drive = pick (rng, 0.0, 1.0);
        }
        resonance = pick (rng, 0.0, 1.0);
    }
    void apply()
    {
        unit.setMode (mode);
        unit.set (cutoffL, cutoffR, resonance, drive);
    }
    double silentAfter() const
    {
        const double fade = 0.01;
        if (mode == -1)
            return fade;
        const double fc = std::clamp (std::min (cutoffL, cutoffR), 16.0, std::min (0.45 * fs, 21000.0));
        const double r = resonance;
        switch (mode)
        {
            case 7:  // the comb loses at least its feedback factor each period
            {
                const double fb = 0.985 * std::sqrt (r);
                return fb <= 0.0 ? 1.0 / fc + fade : fallTime (-std::log (fb) * fc, 4.0) + fade;
            }
            case 8:  // narrowest formant band: Q = 1.8 (3 + 15 r) at 270 Hz shifted down two octaves
                return fallTime (fxprobe_pi() * 67.5 / (1.8 * (3.0 + 15.0 * r)), 100.0) + fade;
            case 9:
            {
                // Slowest pole of the linear ladder: -1 + k^(1/4) cos(pi / 4), in units of the cutoff.
                const double k = 4.2 * r;
                const double re = 1.0 - std::pow (k, 0.25) * std::sqrt (0.5);
                return re < 0.02 ? -1.0 : fallTime (re * 2.0 * fxprobe_pi() * fc, 100.0) + fade;
            }
            default:
            {
                const double k = (mode == 0 || mode == 4) ? 0.7654 * std::pow (0.045, r) : 1.4142 * std::pow (0.03, r);
                return fallTime (fxprobe_pi() * fc * k, 100.0 / k) + fade;
            }
        }
    }
    static double fxprobe_pi() { return 3.141592653589793; }
};

struct DriveCase
{
    static constexpr const char* name = "Drive";
    nib::Drive unit;
    int curve = 0;
    double amount = 0.5, bias = 0.0, tone = 0.0, level = 0.0;

    void prepare (double fs) { unit.prepare (fs); }
    void defaults() { curve = 0; amount = 0.5; bias = 0.0; tone = 0.0; level = 0.0; }
    void randomise (nib::Rng& rng)
    {
        curve = pickInt (rng, 0, 5);
        amount = pick (rng, 0.0, 1.0);
        bias = pick (rng, -1.0, 1.0);
        tone = pick (rng, -1.0, 1.0);
        level = pick (rng, -24.0, 24.0);
    }
    void apply() { unit.set (curve, amount, bias, tone, level); }
    // The 8 Hz blocker takes the longest: a bias step of up to 16 after the level decays with 2 pi 8 / s.
    double silentAfter() const { return fallTime (2.0 * 3.141592653589793 * 8.0, 20.0) + 0.05; }
};

struct ClipperCase
{
    static constexpr const char* name = "Clipper";
    nib::Clipper unit;
    double drive = 1.0, ceiling = 1.0;

    void prepare (double fs) { unit.prepare (fs); }
    void defaults() { drive = 2.0; ceiling = 0.7; }
    void randomise (nib::Rng& rng)
    {
        drive = std::pow (10.0, pick (rng, 0.0, 24.0) / 20.0);
        ceiling = std::pow (10.0, pick (rng, -24.0, 0.0) / 20.0);
    }
    void apply() { unit.set (drive, ceiling); }
    double silentAfter() const { return 0.01; }
};

struct CrushCase
{
    static constexpr const char* name = "Crush";
    nib::Crush unit;
    double bits = 8.0, rate = 8000.0, jitter = 0.0, tone = 0.0, skew = 0.0, dither = 0.0;

    void prepare (double fs) { unit.prepare (fs); }
    void defaults() { bits = 8.0; rate = 8000.0; jitter = 0.0; tone = 0.0; skew = 0.0; dither = 0.0; }
    void randomise (nib::Rng& rng)
    {
        bits = pick (rng, 1.0, 16.0);
        rate = pick (rng, 50.0, 48000.0);
        jitter = pick (rng, 0.0, 1.0);
        tone = pick (rng, -1.0, 1.0);
        skew = pick (rng, -1.0, 1.0);
        dither = rng.below (3) == 0 ? pick (rng, 0.0, 1.0) : 0.0;
    }
    void apply()
    {
        unit.set (bits, rate, jitter, tone, skew);
        unit.dither = dither;
    }
    double silentAfter() const
    {
        // Dither of half a step or more keeps hissing on silence, by design.
        if (dither >= 0.5 && bits < 15.99)
            return -1.0;
        // The slowest hold, jitter at its slowest, then the tone filter.
        return 10.0 * std::pow (2.0, std::abs (skew)) / rate + 0.1;
    }
};

struct RingModCase
{
    static constexpr const char* name = "RingMod";
    nib::RingMod unit;
    double fs = 48000.0;
    double freqL = 440.0, freqR = 440.0, drive = 1.0;

    void prepare (double sampleRate) { fs = sampleRate; unit.prepare (fs); }
    void defaults()
    {
        freqL = freqR = 440.0;
        drive = 1.0;
        unit.wave = 0;
        unit.shapeAmount = 1.0;
        unit.shapeNorm = 1.0 / nib::fastTanh (1.0);
        unit.lfoStep = unit.lfoDepth = 0.0;
    }
    void randomise (nib::Rng& rng)
    {
        freqL = pick (rng, 0.5, 0.45 * fs);
        freqR = pick (rng, 0.5, 0.45 * fs);
        drive = 1.0 + 15.0 * std::pow (pick (rng, 0.0, 1.0), 2.0);
        unit.wave = pickInt (rng, 0, 4);
        unit.shapeAmount = 1.0 + 11.0 * std::pow (pick (rng, 0.0, 1.0), 2.0);
        unit.shapeNorm = 1.0 / nib::fastTanh (unit.shapeAmount);
        unit.lfoStep = pick (rng, 0.0, 20.0) / fs;
        unit.lfoDepth = pick (rng, 0.0, 2.0);
    }
    void apply() { unit.setTargets (freqL, freqR, drive); }
    double silentAfter() const { return 0.0; }
};

struct WideCase
{
    static constexpr const char* name = "Wide";
    nib::Wide unit;
    double fs = 48000.0;
    double width = 1.5, haasMs = 0.0;

    void prepare (double sampleRate) { fs = sampleRate; unit.prepare (fs); }
    void defaults() { width = 1.5; haasMs = 0.0; }
    void randomise (nib::Rng& rng)
    {
        width = pick (rng, 0.0, 2.0);
        haasMs = pick (rng, 0.0, 40.0);  // beyond the line at the top: held
    }
    void apply() { unit.setTargets (width, haasMs * 0.001 * fs); }
    double silentAfter() const { return 0.05; }
};

struct EchoCase
{
    static constexpr const char* name = "Echo";
    nib::Echo unit;
    double time = 0.25, feedback = 0.4, tone = 0.0, cross = 0.0, spread = 0.0;

    void prepare (double fs) { unit.prepare (fs); }
    void defaults() { time = 0.25; feedback = 0.4; tone = 0.0; cross = 0.0; spread = 0.0; }
    void randomise (nib::Rng& rng)
    {
        time = pick (rng, 0.0, 4.0);
        feedback = pick (rng, 0.0, 1.0);
        tone = pick (rng, -1.0, 1.0);
        cross = pick (rng, 0.0, 1.0);
        spread = pick (rng, 0.0, 1.0);
    }
    void apply() { unit.set (time, feedback, tone, cross, spread); }
    double silentAfter() const
    {
        // Each pass scales by at most 1.02 x feedback; near 1 the soft limit holds the repeats up forever.
        const double loop = 1.02 * std::clamp (feedback, 0.0, 1.0);
        const double t = std::clamp (time, 0.001, 3.0) * (1.0 + 0.5 * std::clamp (spread, 0.0, 1.0));
        if (loop >= 0.97)
            return -1.0;
        const double passes = loop <= 0.0 ? 1.0 : std::log (3e-6 / 1.3) / std::log (loop) + 1.0;
        return std::min (passes, 1e6) * t + 0.05;
    }
};

struct SpaceCase
{
    static constexpr const char* name = "Space";
    nib::Space unit;
    double size = 0.5, decay = 2.0, tone = 0.0, predelayMs = 10.0, width = 1.0;

    void prepare (double fs) { unit.prepare (fs); }
    void defaults() { size = 0.5; decay = 2.0; tone = 0.0; predelayMs = 10.0; width = 1.0; }
    void randomise (nib::Rng& rng)
    {
        size = pick (rng, 0.0, 1.0);
        decay = pick (rng, 0.0, 12.0);
        tone = pick (rng, -1.0, 1.0);
        predelayMs = pick (rng, 0.0, 300.0);  // beyond the line at the top: held
        width = pick (rng, 0.0, 1.0);
    }
    void apply() { unit.set (size, decay, tone, predelayMs, width); }
    // 60 dB per decay time, from a level of up to about +16 dB in the lines, plus the 250 ms size glide.
    double silentAfter() const { return (126.0 / 60.0) * std::max (decay, 0.05) + 0.3 + 0.001 * predelayMs; }
};

template <typename T>
class FxUnitsA : public ::testing::Test
{
};

using UnitsA = ::testing::Types<FilterCase, DriveCase, ClipperCase, CrushCase, RingModCase, WideCase, EchoCase, SpaceCase>;
TYPED_TEST_SUITE (FxUnitsA, UnitsA);

} // namespace

TYPED_TEST (FxUnitsA, RunCleanAndFallSilent)
{
    fxunits::runClean<TypeParam>();
}
