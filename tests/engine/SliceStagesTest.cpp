// The SHAPE and FILTER stages of the SLICE machine, driven the way the machine drives them: a trigger when
// a cell starts or ends, the cell's live values at every control tick, and pieces of at most 16 samples.

#include "engine/SliceStages.h"

#include "kit/AllocTrap.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;
constexpr int kPiece = 16;
constexpr int kShape = 2;
constexpr int kFilter = 3;

using Values = std::array<double, 6>;

// Normalised values of a cell from real values of its first parameters (the rest at the catalogue
// defaults) and a Mix.
Values cellValues (int track, int type, std::initializer_list<double> reals, double mix = 1.0)
{
    const CellInfo& info = cellInfo (track, type);
    Values v {};
    for (size_t k = 0; k < 6; ++k)
        v[k] = info.param[k].def;
    size_t k = 0;
    for (double r : reals)
    {
        // The search for a normalised value lands a hair off the ends of a linear range.
        double x = realToValue (info.param[k].fmt, r);
        if (std::abs (x) < 1e-6)
            x = 0.0;
        else if (std::abs (1.0 - x) < 1e-6)
            x = 1.0;
        v[k] = x;
        ++k;
    }
    v[5] = mix;
    return v;
}

// Real values of a cell's six parameters.
Values realValues (int track, int type, const Values& v)
{
    const CellInfo& info = cellInfo (track, type);
    Values p {};
    for (size_t k = 0; k < 6; ++k)
        p[k] = mapValue (info.param[k].fmt, v[k]);
    return p;
}

// Runs a SHAPE stage over a signal as the machine does: values written at every control tick, the cell
// evaluated at sample 0 with the given length. `cellEnds` > 0 ends the cell (trigger 0) at that sample.
struct ShapeRun
{
    ShapeStage stage;

    ShapeRun() { stage.prepare (kFs); }

    kit::Stereo run (int type, const Values& v, double length, kit::Stereo io, int cellEnds = -1)
    {
        stage.trigger (type, 0, length);
        for (int pos = 0; pos < io.size(); pos += kPiece)
        {
            if (pos == cellEnds)
                stage.trigger (0, pos, 16.0);
            if (stage.type != 0)
                stage.set (v.data());
            const int n = std::min (kPiece, io.size() - pos);
            stage.process (io.left.data() + pos, io.right.data() + pos, n, pos);
        }
        return io;
    }
};

// The gain a SHAPE cell puts on a constant 1 in both channels.
kit::Stereo shapeGain (int type, const Values& v, double length, int n)
{
    ShapeRun r;
    return r.run (type, v, length, kit::Stereo (n, 1.0f));
}

struct FilterRun
{
    SliceFilterStage stage;

    FilterRun() { stage.prepare (kFs); }

    // The cell runs from sample 0 for `length` samples; its stored Slope is `slope`.
    kit::Stereo run (int type, const Values& v, double length, kit::Stereo io, double slope = 0.75)
    {
        stage.trigger (type, slope);
        for (int pos = 0; pos < io.size(); pos += kPiece)
        {
            stage.set (v.data(), std::clamp (pos / length, 0.0, 1.0));
            const int n = std::min (kPiece, io.size() - pos);
            stage.process (io.left.data() + pos, io.right.data() + pos, n);
        }
        return io;
    }
};

std::span<const float> window (const kit::Buffer& b, int from, int n) { return { b.data() + from, (size_t) n }; }

} // namespace

//==============================================================================
// SHAPE gain cells

TEST (ShapeStage, GateHoldsThenFallsLinearlyToSilence)
{
    // Length 0.5, Attack 0, Release 0.1, Depth 1 over 6000 samples: unity for 3000 samples, then a linear
    // fall reaching silence at sample 3300. The 0.5 ms gain smoother lags a ramp by its time constant.
    const auto out = shapeGain (ShapeStage::kGate, cellValues (kShape, 1, { 0.5, 0.0, 0.1, 1.0 }), 6000.0, 6000);
    const double lag = 0.0005 * kFs;
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (out.left[(size_t) i], 1.0f) << i;
    for (int i : { 3060, 3150, 3240 })
    {
        const double ideal = 1.0 - (i - lag - 3000) / 300.0;
        EXPECT_NEAR (out.left[(size_t) i], ideal, 0.02) << i;
        EXPECT_EQ (out.left[(size_t) i], out.right[(size_t) i]);
    }
    EXPECT_LT (out.left[3300 + 8 * 24], 1e-3f);
    EXPECT_LT (out.left[5999], 1e-6f);
}

TEST (ShapeStage, GateWithoutReleaseClosesAsAHardStep)
{
    // Release 0 is a step at the end of Length (no division by a zero ramp), softened only by the
    // 0.5 ms gain smoother; Depth 0.75 keeps a quarter.
    const auto out = shapeGain (ShapeStage::kGate, cellValues (kShape, 1, { 0.5, 0.0, 0.0, 0.75 }), 6000.0, 6000);
    ASSERT_TRUE (kit::allFinite (out.left));
    EXPECT_EQ (out.left[2999], 1.0f);
    // One time constant after the step: 1 - 0.75 (1 - e^-1).
    EXPECT_NEAR (out.left[3000 + 24], 1.0 - 0.75 * (1.0 - std::exp (-1.0)), 0.02);
    EXPECT_NEAR (out.left[3400], 0.25, 1e-4);

    // A release of one sample or less is a step too: one sample on a 16-sample cell at Release 0.125.
    const auto tiny = shapeGain (ShapeStage::kGate, cellValues (kShape, 1, { 0.5, 0.0, 0.125, 1.0 }), 16.0, 256);
    EXPECT_TRUE (kit::allFinite (tiny.left));
}

TEST (ShapeStage, GateAttackRampsUpFromTheDepth)
{
    // Attack 0.2 of 6000 samples: 600 samples from 1 - Depth to unity.
    const auto out = shapeGain (ShapeStage::kGate, cellValues (kShape, 1, { 0.9, 0.2, 0.1, 0.6 }), 6000.0, 6000);
    const double lag = 0.0005 * kFs;
    for (int i : { 150, 300, 450 })
        EXPECT_NEAR (out.left[(size_t) i], 0.4 + 0.6 * (i - lag) / 600.0, 0.02) << i;
    EXPECT_NEAR (out.left[1000], 1.0, 1e-6);
}

TEST (ShapeStage, FadesFollowTheirCurve)
{
    struct Case
    {
        int type;
        double curve, depth;
        double (*ideal) (double w, double curve, double depth);
    };
    auto fadeIn = [] (double w, double c, double d) { return 1.0 + d * (std::pow (w, std::exp2 (2.0 * c)) - 1.0); };
    auto fadeOut = [] (double w, double c, double d) { return 1.0 + d * (std::pow (1.0 - w, std::exp2 (2.0 * c)) - 1.0); };
    const Case cases[] = {
        { ShapeStage::kFadeIn, 0.0, 1.0, fadeIn },   // linear from silence to unity
        { ShapeStage::kFadeIn, 1.0, 1.0, fadeIn },   // w^4
        { ShapeStage::kFadeIn, -1.0, 0.5, fadeIn },  // w^(1/4), from 0.5
        { ShapeStage::kFadeOut, 0.0, 1.0, fadeOut },
        { ShapeStage::kFadeOut, 0.5, 0.8, fadeOut },
    };
    const double length = 48000.0;
    for (const auto& c : cases)
    {
        const auto out = shapeGain (c.type, cellValues (kShape, c.type, { c.curve, c.depth }), length, 48000);
        for (int i : { 2000, 12000, 24000, 36000, 47000 })
        {
            // The smoother's lag is 24 samples: small against a one-second fade.
            const double w = (i - 24.0) / length;
            EXPECT_NEAR (out.left[(size_t) i], c.ideal (w, c.curve, c.depth), 0.01)
                << "type " << c.type << " curve " << c.curve << " at " << i;
        }
    }
    // Curve at its centre: halfway through a Fade In with Depth 1 is half level.
    const auto lin = shapeGain (ShapeStage::kFadeIn, cellValues (kShape, 2, { 0.0, 1.0 }), 6000.0, 6000);
    EXPECT_NEAR (lin.left[3000], 0.5, 0.01);
}

TEST (ShapeStage, PumpDucksAndRecoversOverItsTime)
{
    // Depth 0.8, Time 0.5 of a 6000-sample cell, Curve 0: from 0.2 back to unity linearly over 3000 samples.
    const auto out = shapeGain (ShapeStage::kPump, cellValues (kShape, 4, { 0.8, 0.5, 0.0 }), 6000.0, 6000);
    const double lag = 24.0;
    for (int i : { 300, 1500, 2700 })
        EXPECT_NEAR (out.left[(size_t) i], 1.0 - 0.8 * (1.0 - (i - lag) / 3000.0), 0.02) << i;
    EXPECT_NEAR (out.left[4000], 1.0, 1e-6);

    // Time 0 still recovers over 16 samples instead of dividing by zero.
    const auto quick = shapeGain (ShapeStage::kPump, cellValues (kShape, 4, { 1.0, 0.0, 0.0 }), 6000.0, 1000);
    EXPECT_TRUE (kit::allFinite (quick.left));
    EXPECT_NEAR (quick.left[500], 1.0, 1e-6);
}

TEST (ShapeStage, PulseAccentLeavesOnlyTheFirstPulseAtUnity)
{
    // Count 4, Duty 0.5, Depth 1, Accent 1 over 6000 samples: four pulses of 1500 samples, each open for
    // the first half; the first reaches unity, the other three 0.25.
    const auto out = shapeGain (ShapeStage::kPulse, cellValues (kShape, 5, { 4.0, 0.5, 0.1, 1.0, 1.0 }), 6000.0, 6000);
    const double peaks[] = { 1.0, 0.25, 0.25, 0.25 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (kit::peak (window (out.left, 1500 * k, 1500)), peaks[k], 0.01) << "pulse " << k;
        // Shut between pulses, and each later pulse starts from silence.
        EXPECT_LT (out.left[(size_t) (1500 * k + 1200)], 1e-3f) << "pulse " << k;
        if (k > 0)
        {
            EXPECT_LT (out.left[(size_t) (1500 * k + 2)], 0.01f) << "pulse " << k;
        }
    }
}

TEST (ShapeStage, ConstantGainsAndTheirMix)
{
    struct Case
    {
        int type;
        std::initializer_list<double> reals;
        double mix, gain;
    };
    const Case cases[] = {
        { ShapeStage::kMute, { 1.0 }, 1.0, 0.0 },
        { ShapeStage::kMute, { 0.5 }, 1.0, 0.5 },
        { ShapeStage::kMute, { 1.0 }, 0.5, 0.5 },     // Mix blends toward unity gain
        { ShapeStage::kMute, { 1.0 }, 0.0, 1.0 },
        { ShapeStage::kLevel, { 6.0 }, 1.0, std::pow (10.0, 6.0 / 20.0) },
        { ShapeStage::kLevel, { -24.0 }, 1.0, std::pow (10.0, -24.0 / 20.0) },
        { ShapeStage::kLevel, { 12.0 }, 0.25, 1.0 + 0.25 * (std::pow (10.0, 12.0 / 20.0) - 1.0) },
    };
    for (const auto& c : cases)
    {
        const auto out = shapeGain (c.type, cellValues (kShape, c.type, c.reals, c.mix), 6000.0, 2000);
        EXPECT_NEAR (out.left[1999], c.gain, 1e-4) << "type " << c.type << " mix " << c.mix;
        EXPECT_NEAR (out.right[1999], c.gain, 1e-4);
    }
}

TEST (ShapeStage, PanSilencesTheOtherSideAndMoves)
{
    // Pan -1: the right channel silent, the left at unity.
    const auto hard = shapeGain (ShapeStage::kPan, cellValues (kShape, 10, { -1.0, 0.0 }), 6000.0, 2000);
    EXPECT_EQ (hard.left[1999], 1.0f);
    EXPECT_LT (hard.right[1999], 1e-6f);

    // Pan centre with Motion +1 travels two units over the cell: left down to silence at halfway.
    const auto moving = shapeGain (ShapeStage::kPan, cellValues (kShape, 10, { 0.0, 1.0 }), 8000.0, 8000);
    for (int i : { 1000, 2000, 3000 })
    {
        EXPECT_NEAR (moving.left[(size_t) i], 1.0 - 2.0 * (i - 24.0) / 8000.0, 0.01) << i;
        EXPECT_EQ (moving.right[(size_t) i], 1.0f) << i;
    }
    EXPECT_LT (moving.left[6000], 1e-6f);
}

TEST (ShapeStage, WobbleCyclesAndStereoPhase)
{
    // Cycles 2, Depth 1, Shape 0 (sine), Phase 0: gain 0.5 + 0.5 sin(2 pi 2 w); Stereo 1 puts the right
    // channel half a cycle later.
    const double length = 48000.0;
    const auto out = shapeGain (ShapeStage::kWobble, cellValues (kShape, 11, { 2.0, 1.0, 0.0, 0.0, 1.0 }), length, 48000);
    for (int i : { 3000, 6000, 9000, 18000, 30000 })
    {
        const double w = (i - 24.0) / length;
        const double s = std::sin (2.0 * kPi * 2.0 * w);
        EXPECT_NEAR (out.left[(size_t) i], 0.5 + 0.5 * s, 0.01) << i;
        EXPECT_NEAR (out.right[(size_t) i], 0.5 - 0.5 * s, 0.01) << i;
    }

    // Shape 1 squares the wave: most of the cycle sits at the extremes.
    const auto square = shapeGain (ShapeStage::kWobble, cellValues (kShape, 11, { 2.0, 1.0, 1.0, 0.0, 0.0 }), length, 48000);
    int extreme = 0;
    for (float g : square.left)
        extreme += (g > 0.97f || g < 0.03f) ? 1 : 0;
    EXPECT_GT (extreme, 48000 * 3 / 4);
}

TEST (ShapeStage, GainReturnsToUnityAfterTheCellThenPassesUntouched)
{
    ShapeRun r;
    const auto in = kit::dual (kit::noise (9600, 3, 0.5f));
    const auto out = r.run (ShapeStage::kMute, cellValues (kShape, 6, { 1.0 }), 48000.0, in, 4800);
    EXPECT_LT (kit::peak (window (out.left, 4000, 800)), 1e-6);
    // 0.5 ms time constant: back within 1e-7 of unity after some 20 time constants, then exactly unity.
    EXPECT_TRUE (kit::samplesEqual (in.slice (4800 + 600, 9600 - 5400), out.slice (4800 + 600, 9600 - 5400)));
    EXPECT_EQ (r.stage.gainL.value, 1.0);
    EXPECT_EQ (r.stage.gainR.value, 1.0);
}

namespace
{
// The gain of a SHAPE gain cell e samples into a cell of `len` samples, before its Mix: the formulas of
// each type, worked out here from the cell's mapped values. Returns the left gain and writes the right.
double idealGain (int type, const double* p, double len, double e, double& right)
{
    const double w = std::clamp (e / len, 0.0, 1.0);
    double g = 1.0;
    switch (type)
    {
        case ShapeStage::kGate:
        {
            const double a = p[1] * 0.5 * len;
            const double b = std::max (p[0], 0.02) * len;
            const double r = p[2] * 0.5 * len;
            if (e < a)
                g = 1.0 + p[3] * (e / a - 1.0);
            else if (e < b)
                g = 1.0;
            else
            {
                const double x = 1.0 - (e - b) / r;
                g = 1.0 + p[3] * ((r > 1.0 && x > 0.0 ? x : 0.0) - 1.0);
            }
            break;
        }
        case ShapeStage::kFadeIn:  g = 1.0 + p[1] * (std::pow (w, std::pow (2.0, 2.0 * p[0])) - 1.0); break;
        case ShapeStage::kFadeOut: g = 1.0 + p[1] * (std::pow (1.0 - w, std::pow (2.0, 2.0 * p[0])) - 1.0); break;
        case ShapeStage::kPump:
        {
            const double x = std::min (e / std::max (p[1] * len, 16.0), 1.0);
            g = 1.0 - p[0] * std::pow (1.0 - x, std::pow (2.0, 2.0 * p[2]));
            break;
        }
        case ShapeStage::kPulse:
        {
            const double c = p[0] * w * 0.999999;
            const double k = std::floor (c);
            const double d = std::clamp (p[1], 0.03, 1.0);
            const double s = std::max (p[2] * 0.5 * d, 0.001);
            const double a = k == 0.0 ? 1.0 : 1.0 - 0.75 * p[4];
            double phi = c - k;
            if (phi == 1.0)
                phi = 0.0;
            const double f = (d >= 1.0 || d > phi) ? std::clamp (std::min (d - phi, phi) / s, 0.0, 1.0) : 0.0;
            g = 1.0 + p[3] * (a * f - 1.0);
            break;
        }
        case ShapeStage::kMute:  g = 1.0 - p[0]; break;
        case ShapeStage::kLevel: g = std::pow (10.0, p[0] / 20.0); break;
        case ShapeStage::kPan:
        {
            const double q = std::clamp (p[0] + p[1] * 2.0 * w, -1.0, 1.0);
            right = std::min (1.0 + q, 1.0);
            return std::min (1.0 - q, 1.0);
        }
        case ShapeStage::kWobble:
        {
            auto one = [p] (double phi)
            {
                const double s = fastSin (phi - std::floor (phi));
                const double y = s + (fastTanh (6.0 * s) - s) * p[2];
                return 1.0 - p[1] * (0.5 - 0.5 * y);
            };
            const double phi = p[0] * w + p[3];
            right = one (phi + p[4] * 0.5);
            return one (phi);
        }
        default: break;
    }
    right = g;
    return g;
}
} // namespace

TEST (ShapeStage, GainCellsFollowTheirFormulasSampleBySample)
{
    // Each channel's gain target is 1 + (g - 1) Mix, followed by a one-pole of 0.5 ms that lands on its
    // target when within 1e-7; e counts from 0 at the cell's first sample. After the cell ends (trigger 0)
    // the targets are unity.
    struct Case
    {
        int type;
        std::initializer_list<double> reals;
        double mix, length;
        int n, cellEnds;
    };
    const Case cases[] = {
        { ShapeStage::kGate, { 0.5, 0.0, 0.1, 1.0 }, 1.0, 6000.0, 6000, -1 },
        { ShapeStage::kGate, { 0.25, 0.1, 0.2, 0.7 }, 0.6, 4000.0, 4000, 3200 },
        { ShapeStage::kGate, { 0.5, 0.0, 0.125, 1.0 }, 1.0, 16.0, 64, -1 },    // release of 1 sample: a step
        { ShapeStage::kGate, { 0.5, 0.0, 0.25, 1.0 }, 1.0, 16.0, 64, -1 },     // release of 2 samples: a ramp
        { ShapeStage::kGate, { 0.0, 0.0, 0.5, 0.9 }, 1.0, 3000.0, 3000, -1 },  // Length below 0.02 holds 0.02
        { ShapeStage::kGate, { 0.1, 0.6, 0.2, 1.0 }, 1.0, 3000.0, 3000, -1 },  // attack past the hold
        { ShapeStage::kFadeIn, { 0.3, 0.8 }, 1.0, 5000.0, 5200, -1 },
        { ShapeStage::kFadeOut, { -0.6, 1.0 }, 0.75, 5000.0, 5600, 5200 },
        { ShapeStage::kPump, { 0.8, 0.3, 0.5 }, 1.0, 6000.0, 6000, -1 },
        { ShapeStage::kPump, { 1.0, 0.0, -0.5 }, 1.0, 6000.0, 400, -1 },        // Time at its 16-sample floor
        { ShapeStage::kPulse, { 4.0, 0.5, 0.1, 1.0, 1.0 }, 1.0, 6000.0, 6000, -1 },
        { ShapeStage::kPulse, { 3.0, 1.0, 0.4, 0.8, 0.5 }, 0.9, 6000.0, 6000, -1 },
        { ShapeStage::kPulse, { 5.0, 0.0, 0.0, 1.0, 0.0 }, 1.0, 6000.0, 6000, -1 },  // duty 0.03, smooth 0.001
        { ShapeStage::kMute, { 0.7 }, 0.5, 2000.0, 2400, 2000 },
        { ShapeStage::kLevel, { -6.0 }, 1.0, 2000.0, 2000, -1 },
        { ShapeStage::kPan, { -0.3, 0.5 }, 1.0, 6000.0, 6000, -1 },
        { ShapeStage::kWobble, { 3.0, 0.8, 0.5, 0.25, 0.5 }, 0.8, 6000.0, 6000, -1 },
    };
    const double coef = 1.0 - std::exp (-1.0 / (0.0005 * kFs));
    for (const auto& c : cases)
    {
        const Values v = cellValues (kShape, c.type, c.reals, c.mix);
        const Values p = realValues (kShape, c.type, v);

        ShapeRun r;
        const auto out = r.run (c.type, v, c.length, kit::Stereo (c.n, 1.0f), c.cellEnds);

        double valueL = 1.0, valueR = 1.0;
        auto step = [coef] (double& value, double target)
        {
            value = std::abs (target - value) < 1e-7 ? target : value + (target - value) * coef;
        };
        for (int i = 0; i < c.n; ++i)
        {
            double tl = 1.0, tr = 1.0;
            if (c.cellEnds < 0 || i < c.cellEnds)
            {
                double gr = 1.0;
                const double gl = idealGain (c.type, p.data(), c.length, i, gr);
                tl = 1.0 + (gl - 1.0) * c.mix;
                tr = 1.0 + (gr - 1.0) * c.mix;
            }
            step (valueL, tl);
            step (valueR, tr);
            ASSERT_NEAR (out.left[(size_t) i], valueL, 2e-6) << "type " << c.type << " left at " << i;
            ASSERT_NEAR (out.right[(size_t) i], valueR, 2e-6) << "type " << c.type << " right at " << i;
        }
    }
}

TEST (ShapeStage, UnknownTypesAreUnityGain)
{
    ShapeRun r;
    const auto in = kit::dual (kit::noise (2000, 5));
    const Values v { 0.3, 0.3, 0.3, 0.3, 0.3, 1.0 };
    EXPECT_TRUE (kit::samplesEqual (in, r.run (13, v, 6000.0, in)));
    EXPECT_TRUE (kit::samplesEqual (in, r.run (-2, v, 6000.0, in)));
}

//==============================================================================
// SHAPE units

TEST (ShapeStage, BitsQuantiseOnlyBelowSixteen)
{
    const auto in = kit::dual (kit::sine (441.0, kFs, 4800, 0.8f));
    {
        // Bits 1: levels 1, every sample rounds to -1, 0 or +1 once the gate has opened (144 samples).
        ShapeRun r;
        const auto out = r.run (ShapeStage::kBits, cellValues (kShape, 8, { 1.0, 0.0 }), 48000.0, in);
        std::set<float> seen (out.left.begin() + 144, out.left.end());
        EXPECT_EQ (seen, (std::set<float> { -1.0f, 0.0f, 1.0f }));
        EXPECT_EQ (r.stage.crush.levels, 1.0);
        EXPECT_FALSE (r.stage.crush.rateOn);
    }
    {
        // Bits 4: multiples of 1/8.
        ShapeRun r;
        const auto out = r.run (ShapeStage::kBits, cellValues (kShape, 8, { 4.0, 0.0 }), 48000.0, in);
        for (size_t i = 144; i < out.left.size(); ++i)
            ASSERT_NEAR (out.left[i] * 8.0f, std::round (out.left[i] * 8.0f), 1e-5) << i;
    }
    {
        // Bits 16: the quantiser stays off and the open slot passes the signal itself.
        ShapeRun r;
        const auto out = r.run (ShapeStage::kBits, cellValues (kShape, 8, { 16.0, 0.0 }), 48000.0, in);
        EXPECT_FALSE (r.stage.crush.bitsOn);
        EXPECT_TRUE (kit::samplesEqual (in, out));
    }
}

TEST (ShapeStage, BitsGateOpensOverThreeMilliseconds)
{
    // Bits 1 on a quiet sine rounds everything to 0: the output is the dry signal times (1 - gate).
    ShapeRun r;
    const auto in = kit::dual (kit::sine (300.0, kFs, 960, 0.3f));
    const auto out = r.run (ShapeStage::kBits, cellValues (kShape, 8, { 1.0, 0.0 }), 48000.0, in);
    EXPECT_NEAR (out.left[71], in.left[71] * (1.0f - 72.0f / 144.0f), 1e-5);
    EXPECT_NE (out.left[100], 0.0f);
    for (size_t i = 143; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], 0.0f) << i;
}

TEST (ShapeStage, RateHoldsSamplesBelowFortyFourKilohertz)
{
    const auto in = kit::dual (kit::noise (48000, 9, 0.5f));
    auto changes = [] (const kit::Buffer& x, size_t from)
    {
        int c = 0;
        for (size_t i = from + 1; i < x.size(); ++i)
            c += x[i] != x[i - 1] ? 1 : 0;
        return c;
    };
    {
        // 22050 Hz at 48 kHz: a new sample 22050 times a second, held 48000/22050 samples on average.
        ShapeRun r;
        const auto out = r.run (ShapeStage::kRate, cellValues (kShape, 9, { 22050.0, 0.0 }), 96000.0, in);
        EXPECT_TRUE (r.stage.crush.rateOn);
        EXPECT_FALSE (r.stage.crush.bitsOn);
        const double expected = (48000 - 200) * 22050.0 / 48000.0;
        EXPECT_NEAR (changes (out.left, 200), expected, expected * 0.01);
    }
    {
        // 44100 Hz, the top of the range: the hold stays off.
        ShapeRun r;
        const auto out = r.run (ShapeStage::kRate, cellValues (kShape, 9, { 44100.0, 0.0 }), 96000.0, in);
        EXPECT_FALSE (r.stage.crush.rateOn);
        EXPECT_TRUE (kit::samplesEqual (in, out));
    }
}

TEST (ShapeStage, ClipCeilingAboveZeroDecibelsActsAsZero)
{
    const auto in = kit::dual (kit::sine (200.0, kFs, 4800, 2.0f));
    ShapeRun a, b, c;
    const auto at0 = a.run (ShapeStage::kClip, cellValues (kShape, 12, { 0.0, 0.0 }), 48000.0, in);
    const auto at6 = b.run (ShapeStage::kClip, cellValues (kShape, 12, { 0.0, 6.0 }), 48000.0, in);
    const auto atMinus6 = c.run (ShapeStage::kClip, cellValues (kShape, 12, { 0.0, -6.0 }), 48000.0, in);
    EXPECT_TRUE (kit::samplesEqual (at0, at6));
    // Clipped at the ceiling, give or take the down-sampling filters' overshoot.
    EXPECT_NEAR (kit::peak (window (at0.left, 1000, 3800)), 1.0, 0.08);
    EXPECT_NEAR (kit::peak (window (atMinus6.left, 1000, 3800)), std::pow (10.0, -6.0 / 20.0), 0.05);

    // Drive +12 dB on a quiet sine: four times louder until it reaches the ceiling.
    ShapeRun d;
    const auto quiet = kit::dual (kit::sine (200.0, kFs, 4800, 0.05f));
    const auto driven = d.run (ShapeStage::kClip, cellValues (kShape, 12, { 12.0, 0.0 }), 48000.0, quiet);
    EXPECT_NEAR (kit::peakDb (window (driven.left, 1000, 3800)), kit::toDb (0.05) + 12.0, 0.2);
}

TEST (ShapeStage, SwitchingUnitsCrossfadesAndClearsOnlySilentUnits)
{
    ShapeRun r;
    auto& s = r.stage;
    const Values rate = cellValues (kShape, 9, { 1000.0, 0.0 });
    const Values clip = cellValues (kShape, 12, { 0.0, 0.0 });
    kit::Stereo io (4800, 0.25f);

    s.trigger (ShapeStage::kRate, 0, 6000.0);
    for (int pos = 0; pos < 160; pos += 16)
    {
        s.set (rate.data());
        s.process (io.left.data() + pos, io.right.data() + pos, 16, pos);
    }
    ASSERT_EQ (s.crushSlot.gate, 1.0);
    const double phase = s.crush.phaseL;

    // The same type again while open: the hold keeps running.
    s.trigger (ShapeStage::kRate, 160, 6000.0);
    EXPECT_EQ (s.crush.phaseL, phase);

    // A Clip cell: the reducer closes over 3 ms while the clipper opens.
    s.trigger (ShapeStage::kClip, 160, 6000.0);
    EXPECT_EQ (s.crushSlot.gateTarget, 0.0);
    EXPECT_EQ (s.clipSlot.gateTarget, 1.0);
    for (int pos = 160; pos < 160 + 128; pos += 16)
    {
        s.set (clip.data());
        s.process (io.left.data() + pos, io.right.data() + pos, 16, pos);
        EXPECT_GT (s.crushSlot.gate, 0.0) << pos;
        EXPECT_LT (s.clipSlot.gate, 1.0) << pos;
    }
    // 144 steps of 1/144 leave a rounding residue that the next samples take away.
    for (int pos = 288; pos < 320; pos += 16)
    {
        s.set (clip.data());
        s.process (io.left.data() + pos, io.right.data() + pos, 16, pos);
    }
    EXPECT_EQ (s.crushSlot.gate, 0.0);
    EXPECT_EQ (s.clipSlot.gate, 1.0);

    // Now silent, the reducer starts cleared: its first sample is taken at once.
    s.crush.phaseL = 0.5;
    s.trigger (ShapeStage::kRate, 320, 6000.0);
    EXPECT_EQ (s.crush.phaseL, 1.0);

    // No cell: both close.
    s.trigger (0, 336, 16.0);
    EXPECT_EQ (s.crushSlot.gateTarget, 0.0);
    EXPECT_EQ (s.clipSlot.gateTarget, 0.0);
}

TEST (ShapeStage, UnitMixIsTakenAtOnceThenGlides)
{
    ShapeRun r;
    auto& s = r.stage;
    s.trigger (ShapeStage::kBits, 0, 6000.0);
    const Values half = cellValues (kShape, 8, { 1.0, 0.0 }, 0.5);
    s.set (half.data());
    EXPECT_EQ (s.crushSlot.mix, 0.5);
    const Values full = cellValues (kShape, 8, { 1.0, 0.0 }, 1.0);
    s.set (full.data());
    EXPECT_EQ (s.crushSlot.mix, 0.5);
    EXPECT_EQ (s.crushSlot.mixTarget, 1.0);
}

//==============================================================================
// FILTER

TEST (SliceFilterStage, SlopeOfLowAndHighComesFromTheStoredValue)
{
    // Freq 1 kHz, Reso 0: an octave pair above (Low) or below (High) the cutoff is 24 dB down at 12 dB
    // per octave and 48 dB down at 24 dB per octave.
    struct Case
    {
        int type;
        double storedSlope, probeHz, expectDb;
    };
    const Case cases[] = {
        { SliceFilterStage::kLow, 0.2, 4000.0, -24.0 },
        { SliceFilterStage::kLow, 0.49, 4000.0, -24.0 },
        { SliceFilterStage::kLow, 0.5, 4000.0, -48.0 },
        { SliceFilterStage::kLow, 1.0, 4000.0, -48.0 },
        { SliceFilterStage::kHigh, 0.3, 250.0, -24.0 },
        { SliceFilterStage::kHigh, 0.8, 250.0, -48.0 },
    };
    for (const auto& c : cases)
    {
        FilterRun r;
        // The modulated Slope in the live values never changes the mode.
        Values v = cellValues (kFilter, c.type, { 1000.0, 0.0, 0.0, 0.0 });
        v[4] = c.storedSlope < 0.5 ? 1.0 : 0.0;
        const auto out = r.run (c.type, v, 1e9, kit::dual (kit::sine (c.probeHz, kFs, 24000)), c.storedSlope);
        EXPECT_NEAR (kit::toneDb (window (out.left, 4800, 19200), c.probeHz, kFs), c.expectDb, 2.0)
            << "type " << c.type << " slope " << c.storedSlope;
    }
}

TEST (SliceFilterStage, EachTypeRunsItsMode)
{
    struct Case
    {
        int type, mode;
    };
    const Case cases[] = {
        { 0, -1 }, { SliceFilterStage::kBand, 2 }, { SliceFilterStage::kNotch, 5 }, { SliceFilterStage::kPeak, 6 },
        { SliceFilterStage::kComb, 7 }, { SliceFilterStage::kVowel, 8 }, { SliceFilterStage::kLadder, 9 },
        { 9, 9 }, { 200, 9 }, { -3, 9 },
    };
    for (const auto& c : cases)
    {
        SliceFilterStage s;
        s.prepare (kFs);
        s.trigger (c.type, 0.75);
        EXPECT_EQ (s.filter.activeMode(), c.mode) << c.type;
    }

    // A notch at the cutoff removes a sine there; a band-pass keeps it and removes one four octaves away.
    FilterRun notch, band;
    const auto at1k = kit::dual (kit::sine (1000.0, kFs, 24000));
    EXPECT_LT (kit::toneDb (window (notch.run (SliceFilterStage::kNotch, cellValues (kFilter, 4, { 1000.0, 0.2, 0.0, 0.0 }),
                                               1e9, at1k).left, 4800, 19200), 1000.0, kFs), -30.0);
    const auto bandOut = band.run (SliceFilterStage::kBand, cellValues (kFilter, 3, { 1000.0, 0.4, 0.0, 0.0 }), 1e9,
                                   kit::dual (kit::sine (16000.0, kFs, 24000)));
    EXPECT_LT (kit::toneDb (window (bandOut.left, 4800, 19200), 16000.0, kFs), -20.0);
}

TEST (SliceFilterStage, SweepMovesTheCutoffOverTheCell)
{
    // Low 24 from 500 Hz up four octaves to 8 kHz over a one-second cell: a 4 kHz sine is buried at the
    // start (three octaves above the cutoff) and passes near the end (an octave below).
    FilterRun r;
    const auto out = r.run (SliceFilterStage::kLow, cellValues (kFilter, 1, { 500.0, 0.0, 4.0, 0.0 }), 48000.0,
                            kit::dual (kit::sine (4000.0, kFs, 48000)));
    EXPECT_LT (kit::toneDb (window (out.left, 0, 4800), 4000.0, kFs), -50.0);
    EXPECT_GT (kit::toneDb (window (out.left, 43200, 4800), 4000.0, kFs), -3.0);
}

TEST (SliceFilterStage, SpreadSplitsTheCutoffsAcrossChannels)
{
    // Low 12 at 1 kHz with Spread +2 octaves: left at 500 Hz, right at 2 kHz. A 2 kHz sine: the right
    // channel at its cutoff, the left two octaves above its own.
    FilterRun r;
    const auto out = r.run (SliceFilterStage::kLow, cellValues (kFilter, 1, { 1000.0, 0.0, 0.0, 2.0 }), 1e9,
                            kit::dual (kit::sine (2000.0, kFs, 24000)), 0.2);
    const double l = kit::toneDb (window (out.left, 4800, 19200), 2000.0, kFs);
    const double rr = kit::toneDb (window (out.right, 4800, 19200), 2000.0, kFs);
    EXPECT_NEAR (rr, -3.0, 1.0);
    EXPECT_NEAR (l, -24.0, 1.5);

    // Ladder takes its Spread from the fifth value and its Drive from the fourth.
    FilterRun lad;
    const auto ladOut = lad.run (SliceFilterStage::kLadder, cellValues (kFilter, 8, { 1000.0, 0.0, 0.0, 0.0, 2.0 }), 1e9,
                                 kit::dual (kit::sine (2000.0, kFs, 24000, 0.1f)));
    EXPECT_GT (kit::toneDb (window (ladOut.right, 4800, 19200), 2000.0, kFs),
               kit::toneDb (window (ladOut.left, 4800, 19200), 2000.0, kFs) + 6.0);
    FilterRun clean, driven;
    const auto sine = kit::dual (kit::sine (200.0, kFs, 24000, 0.5f));
    const auto c = clean.run (SliceFilterStage::kLadder, cellValues (kFilter, 8, { 5000.0, 0.0, 0.0, 0.0, 0.0 }), 1e9, sine);
    const auto d = driven.run (SliceFilterStage::kLadder, cellValues (kFilter, 8, { 5000.0, 0.0, 0.0, 1.0, 0.0 }), 1e9, sine);
    EXPECT_GT (kit::toneDb (window (d.left, 4800, 19200), 600.0, kFs),
               kit::toneDb (window (c.left, 4800, 19200), 600.0, kFs) + 10.0);
}

TEST (SliceFilterStage, VowelMorphTravelsAlongTheVowels)
{
    // Vowel A (formants 730, 1090, 2440 Hz) morphing +0.25 reaches E (530, 1840, 2480 Hz) at the end of
    // the cell: a 1840 Hz sine grows louder as the cell goes on.
    FilterRun r;
    const auto out = r.run (SliceFilterStage::kVowel, cellValues (kFilter, 7, { 0.0, 0.5, 0.25, 0.0, 0.0 }), 48000.0,
                            kit::dual (kit::sine (1840.0, kFs, 48000, 0.1f)));
    const double start = kit::toneDb (window (out.left, 480, 4800), 1840.0, kFs);
    const double end = kit::toneDb (window (out.left, 43200, 4800), 1840.0, kFs);
    EXPECT_GT (end, start + 6.0);

    // Spread pulls the channels apart along the vowel line; without it they are identical.
    FilterRun same, apart;
    const auto in = kit::dual (kit::noise (9600, 2, 0.2f));
    const auto s = same.run (SliceFilterStage::kVowel, cellValues (kFilter, 7, { 1.0, 0.5, 0.0, 0.0, 0.0 }), 1e9, in);
    EXPECT_TRUE (kit::samplesEqual (s.left, s.right));
    const auto a = apart.run (SliceFilterStage::kVowel, cellValues (kFilter, 7, { 1.0, 0.5, 0.0, 0.0, 1.0 }), 1e9, in);
    EXPECT_FALSE (kit::samplesEqual (a.left, a.right));
}

TEST (SliceFilterStage, CellsDriveTheFilterWithTheirMappedCutoffsAndMix)
{
    // A FilterStage driven by hand with the arguments each cell should produce: mode from the type and the
    // stored Slope; cutoffs f 2^(u s) 2^(-+w/2) with w the Spread (Ladder: fifth value, Drive the fourth);
    // Vowel positions f + 4 s u -+ Spread/2 clamped to 0..4 with the Shift as fourth argument; and the
    // 3 ms dry/wet blended per sample. The stage must sound the same.
    struct Case
    {
        int type;
        std::initializer_list<double> reals;
        double mix, slope;
        int mode;
    };
    const Case cases[] = {
        { SliceFilterStage::kLow, { 400.0, 0.3, 2.5, 1.0 }, 1.0, 0.3, MultiFilter::kLow12 },
        { SliceFilterStage::kHigh, { 3000.0, 0.6, -3.0, -1.5 }, 0.7, 0.9, MultiFilter::kHigh24 },
        { SliceFilterStage::kBand, { 900.0, 0.4, 1.0, 0.5 }, 1.0, 0.0, MultiFilter::kBand },
        { SliceFilterStage::kComb, { 250.0, 0.7, -1.0, 0.8 }, 0.5, 0.0, MultiFilter::kComb },
        { SliceFilterStage::kLadder, { 800.0, 0.5, 2.0, 0.6, -1.0 }, 1.0, 0.0, MultiFilter::kLadder },
        { SliceFilterStage::kVowel, { 1.0, 0.5, 0.6, 0.5, 0.8 }, 1.0, 0.0, MultiFilter::kVowel },
        { SliceFilterStage::kVowel, { 3.0, 0.3, -1.0, -0.5, 0.4 }, 0.6, 0.0, MultiFilter::kVowel },
    };
    const double length = 24000.0;
    const auto in = kit::dual (kit::noise (24000, 17, 0.5f));
    for (const auto& c : cases)
    {
        const Values v = cellValues (kFilter, c.type, c.reals, c.mix);
        const Values p = realValues (kFilter, c.type, v);

        FilterRun r;
        const auto out = r.run (c.type, v, length, in, c.slope);

        FilterStage ref;
        ref.prepare (kFs);
        ref.setMode (c.mode);
        Smoother mix;
        mix.setTime (0.003, kFs);
        mix.jumpTo (1.0);
        kit::Stereo expect = in;
        for (int pos = 0; pos < in.size(); pos += kPiece)
        {
            const double u = std::clamp (pos / length, 0.0, 1.0);
            if (c.type == SliceFilterStage::kVowel)
            {
                const double q = p[0] + p[2] * 4.0 * u;
                ref.set (std::clamp (q - p[4] * 0.5, 0.0, 4.0), std::clamp (q + p[4] * 0.5, 0.0, 4.0), p[1], p[3]);
            }
            else
            {
                const bool ladder = c.type == SliceFilterStage::kLadder;
                const double w = ladder ? p[4] : p[3];
                const double f = p[0] * std::pow (2.0, u * p[2]);
                ref.set (f * std::pow (2.0, -w / 2.0), f * std::pow (2.0, w / 2.0), p[1], ladder ? p[3] : 0.0);
            }
            mix.target = v[5];
            float* l = expect.left.data() + pos;
            float* rr = expect.right.data() + pos;
            float wetL[kPiece], wetR[kPiece];
            std::copy (l, l + kPiece, wetL);
            std::copy (rr, rr + kPiece, wetR);
            ref.process (wetL, wetR, kPiece);
            for (int i = 0; i < kPiece; ++i)
            {
                const auto m = static_cast<float> (mix.step());
                l[i] = m == 1.0f ? wetL[i] : l[i] + (wetL[i] - l[i]) * m;
                rr[i] = m == 1.0f ? wetR[i] : rr[i] + (wetR[i] - rr[i]) * m;
            }
        }
        for (int i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (out.left[(size_t) i], expect.left[(size_t) i], 1e-5) << "type " << c.type << " at " << i;
            ASSERT_NEAR (out.right[(size_t) i], expect.right[(size_t) i], 1e-5) << "type " << c.type << " at " << i;
        }
    }
}

TEST (SliceFilterStage, MixBlendsAndOffPassesUntouched)
{
    const auto in = kit::dual (kit::sine (8000.0, kFs, 24000));
    {
        // Never triggered: untouched.
        FilterRun r;
        kit::Stereo io = in;
        kit::processInPieces (r.stage, io);
        EXPECT_TRUE (kit::samplesEqual (in, io));
    }
    {
        // Mix 0: glides (3 ms) to the dry signal itself.
        FilterRun r;
        const auto out = r.run (SliceFilterStage::kLow, cellValues (kFilter, 1, { 200.0, 0.0, 0.0, 0.0 }, 0.0), 1e9, in);
        EXPECT_TRUE (kit::samplesEqual (in.slice (4800, 19200), out.slice (4800, 19200)));
    }
    {
        // Mix 0.5: a sine far above the cutoff comes out at half level.
        FilterRun r;
        const auto out = r.run (SliceFilterStage::kLow, cellValues (kFilter, 1, { 200.0, 0.0, 0.0, 0.0 }, 0.5), 1e9, in);
        EXPECT_NEAR (kit::toneDb (window (out.left, 4800, 19200), 8000.0, kFs), kit::toDb (0.5), 0.3);
    }
    {
        // A cell that ends cross-fades to the dry signal and then leaves it bit for bit.
        SliceFilterStage s;
        s.prepare (kFs);
        kit::Stereo io = in;
        const Values v = cellValues (kFilter, 1, { 200.0, 0.0, 0.0, 0.0 });
        s.trigger (SliceFilterStage::kLow, 0.75);
        for (int pos = 0; pos < 24000; pos += kPiece)
        {
            if (pos == 4800)
                s.trigger (0, 0.75);
            if (s.type != 0)
                s.set (v.data(), 0.0);
            s.process (io.left.data() + pos, io.right.data() + pos, kPiece);
        }
        EXPECT_LT (kit::toneDb (window (io.left, 1000, 3800), 8000.0, kFs), -60.0);
        EXPECT_TRUE (kit::samplesEqual (in.slice (4800 + 144, 24000 - 4944), io.slice (4800 + 144, 24000 - 4944)));
    }
}

//==============================================================================
// FX

namespace
{
constexpr int kFx = 4;
constexpr double kSamplesPerBeat = 24000.0;  // 120 BPM at 48 kHz

// Runs an FX stage over a signal with values at every control tick; `cells` says from which sample on
// which type runs (with its values), in order.
struct FxCell
{
    int at, type;
    Values v;
    double length = 24000.0;
};

kit::Stereo runFx (FxStage& stage, kit::Stereo io, std::initializer_list<FxCell> cells, int from = 0)
{
    auto next = cells.begin();
    const FxCell* running = nullptr;
    for (int pos = from; pos < io.size(); pos += kPiece)
    {
        while (next != cells.end() && next->at <= pos)
        {
            stage.trigger (next->type, next->length);
            running = next->type != 0 ? &*next : nullptr;
            ++next;
        }
        if (running != nullptr)
            stage.set (running->v.data(), kSamplesPerBeat, std::clamp ((pos - running->at) / running->length, 0.0, 1.0));
        const int n = std::min (kPiece, io.size() - pos);
        stage.process (io.left.data() + pos, io.right.data() + pos, n);
    }
    return io;
}
} // namespace

TEST (FxStage, UntriggeredPassesAudioUnchanged)
{
    FxStage stage;
    stage.prepare (kFs);
    const auto in = kit::dual (kit::noise (4800, 21, 0.7f));
    EXPECT_TRUE (kit::samplesEqual (in, runFx (stage, in, {})));
}

TEST (FxStage, AnotherTypeCrossfadesInThreeMilliseconds)
{
    // Crush at one bit rounds a quiet sine to silence; Wide at width 0 folds the stereo image to mono.
    // From Crush to Wide the crush gate falls by 1/144 per sample while the wide gate rises: i samples
    // into the change the crush lets i/144 of the input through and the wide blends i/144 of its mono sum.
    FxStage stage;
    stage.prepare (kFs);
    kit::Stereo in (kit::sine (300.0, kFs, 9600, 0.3f), kit::Buffer (9600, 0.0f));
    const Values crush = cellValues (kFx, 11, { 1.0 });
    const Values wide = cellValues (kFx, 14, { 0.0, 0.0 });
    const auto out = runFx (stage, in, { { 0, 11, crush }, { 4800, 14, wide } });

    for (int i = 200; i < 4800; ++i)
        ASSERT_EQ (out.left[(size_t) i], 0.0f) << i;
    for (int i : { 1, 36, 72, 108, 143 })
    {
        const double x = in.left[(size_t) (4800 + i)];
        const double g = (i + 1) / 144.0;
        EXPECT_NEAR (out.left[(size_t) (4800 + i)], x * g * (1.0 - g * 0.5), 1e-5) << i;
        EXPECT_NEAR (out.right[(size_t) (4800 + i)], x * g * 0.5 * g, 1e-5) << i;
    }
    for (int i = 4800 + 145; i < 9600; ++i)
    {
        ASSERT_NEAR (out.left[(size_t) i], in.left[(size_t) i] * 0.5f, 1e-6) << i;
        ASSERT_EQ (out.left[(size_t) i], out.right[(size_t) i]) << i;
    }
}

TEST (FxStage, EchoRingsOutAfterItsCellThenSleeps)
{
    // Echo 1/8 (12000 samples at 120 BPM), no feedback, Mix 0.5 (dry untouched plus the echo). The cell
    // ends at 6000: what came in before still echoes, what comes after does not enter.
    FxStage stage;
    stage.prepare (kFs);
    kit::Stereo in (kit::impulse (20000, 1000, 0.5f), kit::impulse (20000, 1000, 0.5f));
    in.left[7000] = in.right[7000] = 0.5f;
    const Values echo = cellValues (kFx, 1, { 10.0, 0.0, 0.0, 0.0, 0.0 }, 0.5);
    ASSERT_EQ (mapValue (Fmt::Division, echo[0]), 10.0);  // 1/8
    const auto out = runFx (stage, in, { { 0, 1, echo }, { 6000, 0, {} } });

    EXPECT_EQ (out.left[1000], 0.5f);
    EXPECT_NEAR (kit::peak (window (out.left, 13000 - 8, 16)), 0.5, 0.05);
    EXPECT_EQ (out.left[7000], 0.5f);
    EXPECT_LT (kit::peak (window (out.left, 19000 - 100, 200)), 1e-3);
    EXPECT_FALSE (stage.rack.slots[1].asleep);

    // Silent for more than 3.2 s after the echo: asleep, and the stage is transparent again.
    kit::Stereo quiet (13000 + 153600 + 2000, 0.0f);
    const auto tail = runFx (stage, quiet, {}, 20000);
    EXPECT_TRUE (stage.rack.slots[1].asleep);
    EXPECT_LT (kit::peak (tail.left), 1e-3);
}

TEST (FxStage, SynthRestartsItsVoiceAtEveryCell)
{
    // Two Synth cells of 12000 samples on silence: the second starts the voice anew, as loud as the first
    // from its start although the first had not died away.
    FxStage stage;
    stage.prepare (kFs);
    const Values synth = cellValues (kFx, 13, {});
    const auto out = runFx (stage, kit::Stereo (24000, 0.0f), { { 0, 13, synth, 12000.0 }, { 12000, 13, synth, 12000.0 } });
    EXPECT_GT (kit::rms (window (out.left, 11000, 1000)), 0.0);
    EXPECT_NEAR (kit::rmsDb (window (out.left, 12000, 2000)), kit::rmsDb (window (out.left, 0, 2000)), 0.5);
    EXPECT_GT (kit::rms (window (out.left, 12000, 1000)), kit::rms (window (out.left, 11000, 1000)) * 2.0);
}

//==============================================================================

TEST (SliceStages, ProcessingNeverAllocates)
{
    ShapeStage shape;
    SliceFilterStage filter;
    auto fx = std::make_unique<FxStage>();
    shape.prepare (kFs);
    filter.prepare (kFs);
    fx->prepare (kFs);
    kit::Stereo io = kit::dual (kit::noise (4800, 11, 0.5f));
    const int shapeTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0 };
    const int filterTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 0 };

    kit::AllocTrap trap;
    int clock = 0;
    for (int t = 0; t < 13; ++t)
    {
        shape.trigger (shapeTypes[t], clock, 3000.0);
        filter.trigger (filterTypes[t % 9], 0.3);
        const Values sv = cellValues (kShape, shapeTypes[t], {});
        const Values fv = cellValues (kFilter, filterTypes[t % 9], {});
        for (int pos = 0; pos < io.size(); pos += kPiece, clock += kPiece)
        {
            shape.set (sv.data());
            filter.set (fv.data(), pos / 4800.0);
            shape.process (io.left.data() + pos, io.right.data() + pos, kPiece, clock);
            filter.process (io.left.data() + pos, io.right.data() + pos, kPiece);
        }
    }
    // Every FX type in turn, a few steps each: the rack's slots cross-fade and ring out as they would.
    for (int type = 0; type <= 16; ++type)
    {
        const Values v = cellValues (kFx, type, {});
        fx->trigger (type, 2400.0);
        for (int pos = 0; pos < 2400; pos += kPiece)
        {
            fx->set (v.data(), kSamplesPerBeat, pos / 2400.0);
            fx->process (io.left.data() + pos, io.right.data() + pos, kPiece);
        }
    }
    EXPECT_EQ (trap.allocations(), 0);
    EXPECT_TRUE (kit::allFinite (io.left));
    EXPECT_TRUE (kit::allFinite (io.right));
}
