#include "engine/fx/Echo.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{

inline double flush (double x) noexcept { return std::abs (x) < 1.0e-18 ? 0.0 : x; }

// Clamp that sends NaN to the lower bound, so a bad setting can never reach a delay-line index.
inline double clampLow (double x, double lo, double hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// Keeps what enters a line within 1.3, gently above 0.8, so feedback near 1 stays bounded.
inline double softLimit (double v) noexcept
{
    const double mag = std::abs (v);
    if (mag <= 0.8)
        return v;
    return std::copysign (0.8 + 0.5 * fastTanh (2.0 * (mag - 0.8)), v);
}

inline double block (Echo::DcBlocker& d, double x) noexcept
{
    const double y = flush (x - d.x1 + d.pole * d.y1);
    d.x1 = x;
    d.y1 = y;
    return y;
}

} // namespace

void Echo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lineA.prepare (3.05, sampleRate);
    lineB.prepare (3.05, sampleRate);
    dcA.pole = dcB.pole = std::exp (-kTwoPi * 20.0 / sampleRate);
    feedback.coef = cross.coef = Smoother::coefFor (0.02, sampleRate);
    fadeStep = 1.0 / (0.03 * sampleRate);
    toneFadeStep = 1.0 / (0.02 * sampleRate);
    tone.prepare (sampleRate);
    reset();
}

void Echo::reset() noexcept
{
    lineA.clear();
    lineB.clear();
    tone.reset();
    dcA.x1 = dcA.y1 = dcB.x1 = dcB.y1 = 0.0;
    previousDelay = delay = 0.0;
    fadePosition = 1.0;
    toneFadePosition = 1.0;
    firstSet = true;
}

void Echo::set (double time, double newFeedback, double newTone, double newCross, double spread) noexcept
{
    spreadFactor = 1.0 + 0.5 * clampLow (spread, 0.0, 1.0);

    const double d = clampLow (time, 0.001, 3.0) * sampleRate;
    if (firstSet)
    {
        delay = previousDelay = d;
        fadePosition = 1.0;
    }
    else if (std::abs (d - delay) > 0.5 && fadePosition >= 1.0)
    {
        previousDelay = delay;
        delay = d;
        fadePosition = 0.0;
    }

    feedback.target = clampLow (newFeedback, 0.0, 1.0) * 1.02;
    cross.target = clampLow (newCross, 0.0, 1.0);
    // A new mode on running repeats fades in from the old filter, one change at a time: while a change
    // fades, a later set takes the next one. A filter coming out of "off" starts from rest, so a
    // high-pass begins by passing the repeats as they were.
    const double c = 0.8 * newTone;
    const int32_t mode = std::abs (c) < 0.01 ? 0 : (c < 0.0 ? -1 : 1);
    if (mode == tone.mode || firstSet)
    {
        tone.setTone (c);
    }
    else if (toneFadePosition >= 1.0)
    {
        toneBefore = tone;
        if (tone.mode == 0)
            tone.reset();
        tone.setTone (c);
        toneFadePosition = 0.0;
    }

    if (firstSet)
    {
        feedback.jumpTo (feedback.target);
        cross.jumpTo (cross.target);
        firstSet = false;
    }
}

void Echo::process (float* left, float* right, int numSamples) noexcept
{
    if (! lineA.prepared()) [[unlikely]]
        return;

    const double maxDelay = 3.0 * sampleRate;
    const double maxA = static_cast<double> (lineA.mask) - 3.0;
    const double maxB = static_cast<double> (lineB.mask) - 3.0;

    // Without a time fade both taps sit still for the call; when they also reach back further than the call
    // is long, every read of the call is taken in one pass before the writes (the same values).
    const double distA = std::clamp (delay, 2.0, maxA);
    const double distB = std::clamp (std::min (delay * spreadFactor, maxDelay), 2.0, maxB);
    constexpr int kRun = 64;
    double runA[kRun], runB[kRun];
    const bool ahead = fadePosition >= 1.0 && numSamples <= kRun && distA >= numSamples + 1.0
                       && distB >= numSamples + 1.0;
    if (ahead)
    {
        cubicTapRun (lineA, lineA.writeIndex, distA, runA, numSamples);
        cubicTapRun (lineB, lineB.writeIndex, distB, runB, numSamples);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const double fb = feedback.step();
        const double x = cross.step();

        double tapA = ahead ? runA[i] : cubicTap (lineA, lineA.writeIndex, distA);
        double tapB = ahead ? runB[i] : cubicTap (lineB, lineB.writeIndex, distB);

        if (fadePosition < 1.0)
        {
            const double oldA = cubicTap (lineA, lineA.writeIndex, std::clamp (previousDelay, 2.0, maxA));
            const double oldB = cubicTap (lineB, lineB.writeIndex,
                                          std::clamp (std::min (previousDelay * spreadFactor, maxDelay), 2.0, maxB));
            const double w = std::clamp (fadePosition, 0.0, 1.0);
            const double weight = w * w * (3.0 - 2.0 * w);
            tapA = oldA + (tapA - oldA) * weight;
            tapB = oldB + (tapB - oldB) * weight;
            fadePosition = std::min (fadePosition + fadeStep, 1.0);
        }

        const double inL = left[i];
        const double inR = right[i];
        left[i] = static_cast<float> (tapA);
        right[i] = static_cast<float> (tapB);

        double toneA = tone.processLeft (tapA);
        double toneB = tone.processRight (tapB);
        if (toneFadePosition < 1.0)
        {
            const double oldA = toneBefore.processLeft (tapA);
            const double oldB = toneBefore.processRight (tapB);
            const double w = toneFadePosition;
            const double weight = w * w * (3.0 - 2.0 * w);
            toneA = oldA + (toneA - oldA) * weight;
            toneB = oldB + (toneB - oldB) * weight;
            toneFadePosition = std::min (toneFadePosition + toneFadeStep, 1.0);
        }
        const double fA = block (dcA, toneA);
        const double fB = block (dcB, toneB);

        const double toA = inL + x * ((inL + inR) * 0.5 * 1.4142 - inL) + fb * (fA + x * (fB - fA));
        const double toB = inR * (1.0 - x) + fb * (fB + x * (fA - fB));
        lineA.write (static_cast<float> (softLimit (toA)));
        lineB.write (static_cast<float> (softLimit (toB)));
    }
}

} // namespace nib
