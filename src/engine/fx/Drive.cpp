/*
 * Distorts stereo blocks in place through an oversampled curve, with gains that glide from sample
 * to sample. In Drive, set writes targets, and process picks the curve once per block and runs
 * each sample through curve, DC blocker, tone filter and output gain. Clipper is the shorter path:
 * a gain and a symmetric clip. Both expect prepare, then set, then process, because the first set
 * after a reset places the smoothers directly on their targets.
 */
#include "engine/fx/Drive.h"

#include <cmath>

namespace nib
{

namespace
{

// Zeroes tiny values so that the DC blocker's feedback cannot decay into denormals, which are slow
// to compute.
inline double flush (double x) noexcept { return std::abs (x) < 1.0e-18 ? 0.0 : x; }

inline bool knownCurve (int32_t c) noexcept { return c >= driveCurve::kWarm && c <= driveCurve::kRect; }

} // namespace

void Drive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    oversampler.prepare();
    tone.prepare (sampleRate);
    // At 48 kHz this is about 0.99895; the closer to 1, the lower the cutoff.
    const double pole = std::exp (-kTwoPi * 8.0 / sampleRate);
    for (auto& d : dc)
        d.pole = pole;
    const double coef = Smoother::coefFor (0.004, sampleRate);
    drive.coef = output.coef = bias.coef = coef;
    reset();
}

void Drive::reset() noexcept
{
    oversampler.clear();
    for (auto& d : dc)
        d.x1 = d.y1 = 0.0;
    tone.reset();
    snap = true;
}

void Drive::set (int32_t newCurve, double amount, double newBias, double newTone, double levelDb) noexcept
{
    // Unknown curves become Warm before the comparison below, so curve is never -1 and the first
    // call always works out the targets.
    curve = knownCurve (newCurve) ? newCurve : driveCurve::kWarm;

    // Worked out again only on a change: set runs every 16 samples.
    if (curve != designedCurve || amount != designedAmount || levelDb != designedLevel)
    {
        designedCurve = curve;
        designedAmount = amount;
        designedLevel = levelDb;
        const double range = curve == driveCurve::kFold ? 24.0 : 36.0;
        const double exponent = curve == driveCurve::kHard ? 0.62 : (curve == driveCurve::kFold ? 0.35 : 0.55);
        // Warm at amount 0.5 gives 18 dB, a gain of about 7.94. The output is then divided by
        // 7.94^0.55, about 3.13, which takes back 9.9 of those 18 dB at level 0.
        drive.target = std::pow (10.0, std::clamp (amount, 0.0, 1.0) * range / 20.0);
        output.target = std::pow (10.0, levelDb / 20.0) / std::pow (drive.target, exponent);
    }
    // For Rect, which adds 0.75, a bias of 0 folds up three quarters of the negative half's range,
    // and from about 0.42 upward the rectification is full.
    bias.target = 0.6 * newBias;
    tone.setTone (newTone);

    if (snap)
    {
        drive.jumpTo (drive.target);
        output.jumpTo (output.target);
        bias.jumpTo (bias.target);
        snap = false;
    }
}

// The curve is a template argument, so its choice costs nothing inside the sample loop.
template <int32_t C>
void Drive::run (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The smoothers advance once per output sample; the lambdas capture the values, so all
        // sub-samples of one frame see the same gain and bias.
        const double out = output.step();
        const double g = drive.step();
        const double b = bias.step();

        double io[2] = { left[i], right[i] };
        if constexpr (C == driveCurve::kFold)
            oversampler.process (io, [g, b] (double u) noexcept { return driveCurve::fold (u, g, b); });
        else
            oversampler.process (io, [g, b] (Double2 u) noexcept
            {
                if constexpr (C == driveCurve::kHard)      return driveCurve::hard (u, g, b);
                else if constexpr (C == driveCurve::kTube) return driveCurve::tube (u, g, b);
                else if constexpr (C == driveCurve::kRect) return driveCurve::rect (u, g, b);
                else                                       return driveCurve::warm (u, g, b);
            });

        for (int c = 0; c < 2; ++c)
        {
            auto& d = dc[c];
            const double y = io[c];
            // A steady offset, as left by bias or rectification, cancels in y - x1, and what
            // remains shrinks by the pole each sample. Both old states must be read before they
            // are overwritten below.
            const double blocked = flush (y - d.x1 + d.pole * d.y1);
            d.x1 = y;
            d.y1 = blocked;
            io[c] = blocked;
        }

        left[i] = static_cast<float> (tone.processLeft (io[0]) * out);
        right[i] = static_cast<float> (tone.processRight (io[1]) * out);
    }
    oversampler.flushStates();
}

void Drive::process (float* left, float* right, int numSamples) noexcept
{
    // All variants share the same oversampler, blocker and smoother states, so a curve change
    // between blocks carries on without a reset.
    switch (curve)
    {
        case driveCurve::kHard: run<driveCurve::kHard> (left, right, numSamples); break;
        case driveCurve::kFold: run<driveCurve::kFold> (left, right, numSamples); break;
        case driveCurve::kTube: run<driveCurve::kTube> (left, right, numSamples); break;
        case driveCurve::kRect: run<driveCurve::kRect> (left, right, numSamples); break;
        default:                run<driveCurve::kWarm> (left, right, numSamples); break;
    }
}

//==============================================================================
void Clipper::prepare (double sampleRate) noexcept
{
    oversampler.prepare();
    drive.coef = ceiling.coef = Smoother::coefFor (0.004, sampleRate);
    reset();
}

void Clipper::reset() noexcept
{
    oversampler.clear();
    // Without this the next set would glide from the gains used before the reset.
    snap = true;
}

void Clipper::set (double driveGain, double ceilingGain) noexcept
{
    drive.target = driveGain;
    ceiling.target = ceilingGain;
    if (snap)
    {
        drive.jumpTo (driveGain);
        ceiling.jumpTo (ceilingGain);
        snap = false;
    }
}

void Clipper::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double g = drive.step();
        const double c = ceiling.step();
        double io[2] = { left[i], right[i] };
        oversampler.process (io, [g, c] (Double2 u) noexcept
        {
            // std::clamp (g u, -c, c), two sub-samples at a time.
            const Double2 v = g * u, low (-c), high (c);
            // With c at 0 or above at most one of the two tests holds. For g = 2 and c = 0.5, an
            // input of 0.4 becomes 0.8 and is cut to 0.5.
            return Double2::select (v < low, low, Double2::select (high < v, high, v));
        });
        left[i] = static_cast<float> (io[0]);
        right[i] = static_cast<float> (io[1]);
    }
    oversampler.flushStates();
}

} // namespace nib
