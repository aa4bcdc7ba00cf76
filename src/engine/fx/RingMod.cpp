#include "engine/fx/RingMod.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
constexpr double kHalfPi = 1.5707963267948966;
// The harmonics of tanh (J sin) fall by asinh (pi / 2J) nepers each; with J = pi / (2 sinh (span x inc))
// the first one past half the sample rate, about 1 / (2 inc) harmonics up, lies exp (-span / 2) below the
// fundamental. A low carrier has a dozen or more harmonics below half the sample rate, among which a
// folded line 40 dB down is lost; a high one has only a few, and a folded line sweeping against them as
// the carrier glides stands out of held tones. So the span widens from 40 dB to 80 dB between
// increments of 0.04 (about twelve harmonics below half the sample rate) and 0.09 (about five).
constexpr double kFoldSpanLow = 9.2, kFoldSpanHigh = 18.4;
constexpr double kWideFrom = 0.04, kWideTo = 0.09;

double foldSpan (double inc) noexcept
{
    const double t = std::clamp ((inc - kWideFrom) / (kWideTo - kWideFrom), 0.0, 1.0);
    return kFoldSpanLow + (kFoldSpanHigh - kFoldSpanLow) * t * t * (3.0 - 2.0 * t);
}
} // namespace

void RingMod::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    freqL.coef = freqR.coef = Smoother::coefFor (0.003, sampleRate);
    drive.coef = Smoother::coefFor (0.004, sampleRate);
    reset();
}

void RingMod::reset() noexcept
{
    phaseL = phaseR = lfoPhase = 0.0;
    snap = true;
}

void RingMod::setTargets (double leftHz, double rightHz, double driveFactor) noexcept
{
    freqL.target = leftHz;
    freqR.target = rightHz;
    drive.target = driveFactor;
    if (snap)
    {
        freqL.jumpTo (leftHz);
        freqR.jumpTo (rightHz);
        drive.jumpTo (driveFactor);
        snap = false;
    }
}

template <int32_t W>
void RingMod::run (float* left, float* right, int numSamples) noexcept
{
    const double invRate = 1.0 / sampleRate;
    const bool shaped = shapeAmount > 1.001;

    auto carrier = [this, shaped] (double p, double inc) noexcept
    {
        if constexpr (W == kTriangle)
            return 1.0 - 4.0 * std::abs (p - 0.5);
        else if constexpr (W == kSquare)
            return fastTanh (8.0 * fastSin (p));
        else if constexpr (W == kSaw)
            return polyBlepSaw (p, inc);
        else if (shaped)
        {
            // The shaped sine's harmonics fall off more slowly the harder it is driven; above a few kHz
            // those past half the sample rate would fold back as lines of their own. The drive is held
            // where the first of them lies 40 dB (low carriers) to 80 dB (high ones) down, which leaves
            // the shape alone below about 700 Hz (Shape 1) to 1.9 kHz (Shape 0.5).
            const double cap = kHalfPi / std::sinh (foldSpan (inc) * inc);
            if (cap >= shapeAmount)
                return fastTanh (shapeAmount * fastSin (p)) * shapeNorm;
            return fastTanh (cap * fastSin (p)) / fastTanh (cap);
        }
        else
            return fastSin (p);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase = wrapPhase (lfoPhase + lfoStep);
        const double m = lfoDepth > 0.0 ? std::exp2 (lfoDepth * fastSin (lfoPhase)) : 1.0;

        const double d = drive.step();
        const bool driven = d > 1.001;
        const double q = driven ? fastTanh (d) : 1.0;

        auto channel = [&] (float x, double& phase, Smoother& freq) noexcept
        {
            const double inc = std::min (m * freq.step() * invRate, 0.45);
            phase = wrapPhase (phase + inc);
            const double c = carrier (phase, inc);
            double v = x;
            if (driven)
                v = fastTanh (v * d) / q;
            return static_cast<float> (c * v);
        };

        left[i] = channel (left[i], phaseL, freqL);
        right[i] = channel (right[i], phaseR, freqR);
    }
}

void RingMod::process (float* left, float* right, int numSamples) noexcept
{
    switch (wave)
    {
        case kTriangle: run<kTriangle> (left, right, numSamples); break;
        case kSquare:   run<kSquare> (left, right, numSamples); break;
        case kSaw:      run<kSaw> (left, right, numSamples); break;
        default:        run<kSine> (left, right, numSamples); break;
    }
}

} // namespace nib
