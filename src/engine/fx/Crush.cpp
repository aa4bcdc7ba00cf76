/*
 * Reduces a stereo block in place: each sample passes its channel's sample-and-hold, then rounding
 * to a grid, then the tone filter. The channels keep separate phases and held values but share one
 * random generator. Call prepare before set, whose steps divide by the sample rate.
 */
#include "engine/fx/Crush.h"

#include <algorithm>
#include <cmath>

namespace nib
{

void Crush::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    tone.prepare (sampleRate);
    reset();
}

void Crush::reset() noexcept
{
    phaseL = phaseR = 1.0;
    holdL = holdR = 0.0;
    tone.reset();
    rng = 0xC0FFEE11u;
}

void Crush::set (double bits, double rate, double newJitter, double newTone, double skew) noexcept
{
    // Bits below 1 count as 1; 8 bits give 2^7 = 128 levels, a grid of 1/128.
    const double e = bits < 1.0 ? 0.0 : std::min (bits, 16.0) - 1.0;
    levels = std::exp2 (e);
    bitsOn = bits < 15.99;

    const double r = rate / sampleRate;
    // Skew 1 turns a ratio of 0.25 into 0.125 left and 0.5 right.
    stepL = std::min (r * std::exp2 (-skew), 1.0);
    stepR = std::min (r * std::exp2 (skew), 1.0);
    rateOn = rate < std::min (44000.0, sampleRate);

    jitter = newJitter;
    dither = 0.0;
    tone.setTone (newTone);
}

inline double Crush::crushOne (double x, double& phase, double step, double& hold) noexcept
{
    if (rateOn)
    {
        double j = 1.0;
        if (jitter > 0.0)
            j = 1.0 + randomBipolar (rng) * 0.9 * jitter;
        phase += j * step;
        if (phase >= 1.0)
        {
            // Keeping the overshoot preserves the average rate: 1.2 goes on from 0.2. A jittered
            // step can exceed one cycle, hence floor rather than subtracting 1.
            phase -= std::floor (phase);
            hold = x;
        }
        x = hold;
    }

    if (bitsOn)
    {
        double d = 0.0;
        if (dither > 0.0)
        {
            const double u1 = randomBipolar (rng);
            const double u2 = randomBipolar (rng);
            d = (u2 + u1) * 0.5 * dither;
        }
        x = std::round (x * levels + d) / levels;
    }
    return x;
}

void Crush::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double l = crushOne (left[i], phaseL, stepL, holdL);
        left[i] = static_cast<float> (tone.processLeft (l));
        const double r = crushOne (right[i], phaseR, stepR, holdR);
        right[i] = static_cast<float> (tone.processRight (r));
    }
}

} // namespace nib
