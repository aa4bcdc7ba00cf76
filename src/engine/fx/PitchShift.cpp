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

    for (int i = 0; i < numSamples; ++i)
    {
        const double g = fedBack.step();
        const double fL = fastTanh (lastL);
        const double fR = fastTanh (lastR);
        const auto w = static_cast<double> (ring.written);
        ring.write (static_cast<float> (left[i] + fL * g), static_cast<float> (right[i] + fR * g));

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
}

} // namespace nib
