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
