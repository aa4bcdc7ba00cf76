/*
 * Renders one decaying tone and adds it to what the buffers already hold. restart raises the
 * envelope to 1 and process lets it fall to kSilent, after which further blocks return early.
 * Envelope, phase, age and filter state carry over from block to block. prepare has to come before
 * setTone, whose coefficient is worked out from the sample rate.
 */
#include "engine/fx/Synth.h"

#include "engine/Dsp.h"

#include <algorithm>
#include <cmath>

namespace nib
{

void Synth::prepare (double fs) noexcept
{
    sampleRate = fs;
    reset();
}

void Synth::reset() noexcept
{
    env = phase = age = toneState = 0.0;
}

void Synth::restart (double cellSamples) noexcept
{
    env = 1.0;
    phase = 0.0;
    age = 0.0;
    // The floor of 64 keeps T at 3.84 samples or more for a decay of 0 and up, so the divisions by
    // it stay finite.
    cellLength = std::max (cellSamples, 64.0);
}

void Synth::setTone (double tone) noexcept
{
    const double t = std::clamp (tone, 0.0, 1.0);
    const double tau = 1.0 / (kTwoPi * 250.0 * std::pow (72.0, t));  // 250 Hz .. 18 kHz
    toneCoef = tau > 0.0 ? 1.0 - std::exp (-1.0 / (tau * sampleRate)) : 1.0;
}

void Synth::process (float* left, float* right, int numSamples) noexcept
{
    if (env <= kSilent)
        return;

    // With decay 0.5 and a cell of 1000 samples T is 510, and env passes 1e-5 after about 2.9 T.
    const double T = (0.9 * decay + 0.06) * cellLength;  // the envelope falls by e^-4 over T
    const double envFactor = std::exp (-4.0 / T);
    const double dropTime = 0.22 * T;
    const double dropFactor = std::exp (-1.0 / dropTime);
    const double base = 440.0 * std::exp2 ((note - 69) / 12.0);
    const double maxFreq = 0.4 * sampleRate;
    const double invRate = 1.0 / sampleRate;
    const double attack = 0.0008 * sampleRate;  // the first 0.8 ms rise linearly [samples]
    // Taken from age, so the glide carries on across block borders.
    double q = std::exp (-age / dropTime);

    for (int i = 0; i < numSamples; ++i)
    {
        if (env <= kSilent)
        {
            env = 0.0;
            return;
        }
        const double f = std::min (std::exp2 (drop * q) * base, maxFreq);
        const double inc = f * invRate;
        phase = wrapPhase (phase + inc);
        const double saw = polyBlepSaw (phase, inc);
        const double sine = fastSin (phase);
        const double osc = sine + (saw - sine) * morph;
        toneState += (osc - toneState) * toneCoef;
        const auto v = static_cast<float> (toneState * env * std::min (age / attack, 1.0) * level * 0.9);
        left[i] += v;
        right[i] += v;
        env *= envFactor;
        age += 1.0;
        q *= dropFactor;
    }
}

} // namespace nib
