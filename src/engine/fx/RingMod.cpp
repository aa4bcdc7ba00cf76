#include "engine/fx/RingMod.h"

#include <algorithm>
#include <cmath>

namespace nib
{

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
        else
            return shaped ? fastTanh (shapeAmount * fastSin (p)) * shapeNorm : fastSin (p);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase = wrapPhase (lfoPhase + lfoStep);
        const double m = lfoDepth > 0.0 ? std::exp2 (lfoDepth * fastSin (lfoPhase)) : 1.0;

        const double d = drive.step();
        const bool driven = d > 1.001;
        const double q = driven ? fastTanh (d) : 1.0;

        const double incL = std::min (m * freqL.step() * invRate, 0.45);
        phaseL = wrapPhase (phaseL + incL);
        const double cl = carrier (phaseL, incL);
        double xl = left[i];
        if (driven)
            xl = fastTanh (xl * d) / q;
        left[i] = static_cast<float> (cl * xl);

        const double incR = std::min (m * freqR.step() * invRate, 0.45);
        phaseR = wrapPhase (phaseR + incR);
        const double cr = carrier (phaseR, incR);
        double xr = right[i];
        if (driven)
            xr = fastTanh (xr * d) / q;
        right[i] = static_cast<float> (cr * xr);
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
