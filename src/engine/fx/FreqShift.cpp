#include "engine/fx/FreqShift.h"

#include "engine/fx/Oversampler.h"

#include <algorithm>
#include <cmath>

namespace nib
{

const double* FreqShift::design() noexcept
{
    // A half-band pair this steep keeps the two paths 90 degrees apart from a few hertz up to near Nyquist.
    // Asked for in prepare, so the first Shift to sound does not pay for building it on the audio thread.
    return halfbandShifter().coef.data();
}

void FreqShift::prepare (double fs)
{
    sampleRate = fs;
    shift.setTime (0.005, fs);
    heardFeedback.setTime (0.005, fs);
    fadeInStep = 1.0 / std::max (0.003 * fs, 1.0);
    const double* c = design();
    for (int m = 0; m < kStages; ++m)
        for (int lane = 0; lane < kLanes; ++lane)
            coef[m][lane] = c[2 * m + (lane & 1)];
    reset();
}

void FreqShift::reset() noexcept
{
    net = Network {};
    lastInL = lastInR = 0.0;
    lastOutL = lastOutR = 0.0;
    phase = 0.0;
    snap = true;
    fadeIn = 0.0;
}

void FreqShift::set (double shiftHz, double feedbackAmount, double spreadAmount) noexcept
{
    shift.target = shiftHz;
    feedback = 0.9 * std::clamp (feedbackAmount, 0.0, 1.0);
    spread = spreadAmount;
    heardFeedback.target = feedback;
    if (snap)
    {
        shift.value = shiftHz;
        heardFeedback.jumpTo (feedback);
        snap = false;
    }
}

void FreqShift::process (float* left, float* right, int numSamples) noexcept
{
    const double invRate = 1.0 / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        phase += shift.step() * invRate;
        phase -= std::floor (phase);  // negative shifts run backwards
        if (phase >= 1.0)
            phase = 0.0;
        const double co = fastSin (phase + 0.25);
        const double si = fastSin (phase);

        // A cleared network fed a signal mid-swing rings as after a step from 0, longer than the slot's
        // 3 ms fade hides (its sections hold the ends of the band for a long time); after a reset the
        // input comes up over the same 3 ms instead.
        double xL = left[i], xR = right[i];
        if (fadeIn < 1.0)
        {
            fadeIn = std::min (fadeIn + fadeInStep, 1.0);
            xL *= fadeIn;
            xR *= fadeIn;
        }
        const double fb = heardFeedback.step();
        const double uL = xL + (fb != 0.0 ? fastTanh (lastOutL) * fb : 0.0);
        const double uR = xR + (fb != 0.0 ? fastTanh (lastOutR) * fb : 0.0);

        alignas (32) double v[kLanes] = { uL, lastInL, uR, lastInR };
        lastInL = uL;
        lastInR = uR;

        // Each section: r(n) = c (v(n) + r(n - 2)) - v(n - 2).
        for (int m = 0; m < kStages; ++m)
            for (int lane = 0; lane < kLanes; ++lane)
            {
                const double r = coef[m][lane] * (v[lane] + net.y2[m][lane]) - net.x2[m][lane];
                net.x2[m][lane] = net.x1[m][lane];
                net.x1[m][lane] = v[lane];
                net.y2[m][lane] = net.y1[m][lane];
                net.y1[m][lane] = std::abs (r) < 1e-18 ? 0.0 : r;
                v[lane] = r;
            }

        const double outL = v[0] * co - v[1] * si;
        const double lo = v[2] * co - v[3] * si;
        const double hi = v[2] * co + v[3] * si;
        const double outR = lo + (hi - lo) * spread;
        // The fed-back outputs end at zero instead of circling through denormals.
        lastOutL = std::abs (outL) < 1e-18 ? 0.0 : outL;
        lastOutR = std::abs (outR) < 1e-18 ? 0.0 : outR;
        left[i] = static_cast<float> (outL);
        right[i] = static_cast<float> (outR);
    }
}

} // namespace nib
