#include "engine/fx/PitchShift.h"

#include "engine/Dsp.h"

#include <algorithm>
#include <cmath>

namespace nib
{

void PitchShift::prepare (double fs)
{
    sampleRate = fs;
    ring.prepare (std::trunc (1.4 * fs));
    granA.prepare (fs);
    granB.prepare (fs);
    fedBack.setTime (0.005, fs);
    guardOctaves = -1.0;
    reset();
}

void PitchShift::reset() noexcept
{
    ring.clear();
    wake();
}

void PitchShift::wake() noexcept
{
    granA.rest();
    granB.rest();
    lastL = lastR = 0.0f;
    fedBack.value = 0.0;
    restGuard();
}

void PitchShift::restGuard() noexcept
{
    for (int s = 0; s < kGuardSections; ++s)
    {
        guardL[s].reset();
        guardR[s].reset();
    }
}

void PitchShift::designGuard (double octaves) noexcept
{
    guardOctaves = octaves;
    // 0.4 rather than 0.5: the top of the guard's slope stays below half the sample rate once shifted.
    const double g = std::tan (kPi * 0.4 * std::exp2 (-octaves));
    for (int s = 0; s < kGuardSections; ++s)
    {
        const double k = 2.0 * std::sin (kPi * (2 * s + 1) / (4.0 * kGuardSections));
        guardL[s].setCoefficients (g, k);
        guardR[s].setCoefficients (g, k);
    }
}

void PitchShift::set (double shift, double grainMs, double detuneAmount, double feedbackAmount) noexcept
{
    semitones = shift;
    grainSize = sampleRate * grainMs * 0.001;
    detune = 0.35 * detuneAmount;
    feedback = 0.85 * std::clamp (feedbackAmount, 0.0, 1.0);
    fedBack.target = feedback;
}

void PitchShift::process (float* left, float* right, int numSamples) noexcept
{
    const double ratioA = std::exp2 ((semitones - detune) / 12.0);
    const double ratioB = std::exp2 ((semitones + detune) / 12.0);
    const double leadA = std::max (ratioA - 1.0, 0.0);
    const double leadB = std::max (ratioB - 1.0, 0.0);
    const bool detuned = detune > 0.001;
    // The read centre trails the write head by 12 samples plus a third of a grain (at most 12 ms), plus,
    // for upward shifts, the grain lengths that a faster read gains on the writer.
    const double lagA = grainSize * leadA + std::min (0.012 * granA.sampleRate, grainSize / 3.0) + 12.0;
    const double lagB = grainSize * leadB + std::min (0.012 * granB.sampleRate, grainSize / 3.0) + 12.0;

    // The guard's cutoff glides (in octaves, 5 ms) to a new ratio: a sudden redesign would step what it
    // holds, and the grains would replay the step.
    const double top = std::log2 (std::max ({ ratioA, detuned ? ratioB : ratioA, 1.0 }));
    if (guardOctaves < 0.0)
        designGuard (top);
    else if (guardOctaves != top)
    {
        const double d = top - guardOctaves;
        designGuard (std::abs (d) < 1e-4 ? top : guardOctaves + d * (1.0 - std::exp (-numSamples / (0.005 * sampleRate))));
    }
    // Without feedback the guard rests from zero, so feedback that glides in later starts it cleanly.
    const bool guarded = fedBack.value != 0.0 || fedBack.target != 0.0;
    if (! guarded)
        restGuard();
    SvfPair guard[kGuardSections] = { { guardL[0], guardR[0] }, { guardL[1], guardR[1] }, { guardL[2], guardR[2] },
                                      { guardL[3], guardR[3] } };

    for (int i = 0; i < numSamples; ++i)
    {
        const double g = fedBack.step();
        Double2 f (fastTanh (lastL), fastTanh (lastR));
        if (guarded)
            for (auto& section : guard)
                f = section.tick (f).low;
        double fb[2];
        (f * g).store (fb);
        const auto w = static_cast<double> (ring.written);
        ring.write (static_cast<float> (left[i] + fb[0]), static_cast<float> (right[i] + fb[1]));

        float aL = 0.0f, aR = 0.0f;
        granA.process (ring, w - lagA, ratioA, grainSize, 0.0, 0.0, aL, aR, 2);
        if (detuned)
        {
            float bL = 0.0f;
            granB.process (ring, w - lagB, ratioB, grainSize, 0.0, 0.0, bL, aR, 2);
        }
        left[i] = aL;
        right[i] = aR;
        // What is fed back ends at zero instead of circling through denormals.
        lastL = std::abs (aL) < 1e-18f ? 0.0f : aL;
        lastR = std::abs (aR) < 1e-18f ? 0.0f : aR;
    }
    if (guarded)
        for (int s = 0; s < kGuardSections; ++s)
            guard[s].storeTo (guardL[s], guardR[s]);
}

} // namespace nib
