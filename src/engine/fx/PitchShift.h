#pragma once

// Granular pitch shifter: records its input (plus feedback) into a ring of its own and replays it with two
// granulators, one per channel when the channels are detuned against each other.

#include "engine/Dsp.h"
#include "engine/Ring.h"

namespace nib
{

struct PitchShift
{
    Ring ring;            // recorded input plus feedback, 1.4 s
    Granulator granA;     // left, and right when not detuned
    Granulator granB;     // right when detuned
    double sampleRate = 48000.0;
    double semitones = 0.0;
    double grainSize = 2000.0;  // [samples]
    double detune = 0.0;        // semitones below on the left, above on the right
    double feedback = 0.0;      // 0..0.85
    // The share fed back now: it glides to `feedback`, and from 0 after a wake, so neither a new cell's
    // feedback nor the restarted grains step what the ring records (the grains would replay the step).
    Smoother fedBack;
    float lastL = 0.0f, lastR = 0.0f;
    // What is fed back is low-passed (eighth-order Butterworth) at 0.4 x the sample rate over the highest
    // read ratio: the grains shift it up once more, and anything above half the sample rate over that ratio
    // would land beyond half the sample rate and fold back. At +24 each pass climbs two octaves.
    static constexpr int kGuardSections = 4;
    Svf guardL[kGuardSections], guardR[kGuardSections];
    double guardOctaves = -1.0;  // octaves of the read ratio the guard is designed for; -1 before the first design

    void prepare (double fs);
    void reset() noexcept;
    // Back to the first grain, keeping the recording (a new cell after the slot had closed).
    void wake() noexcept;

    // shift [semitones], grain [ms], detune 0..1 (0.35 semitone at 1), feedback 0..1
    void set (double shift, double grainMs, double detuneAmount, double feedbackAmount) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;
    // Keeps the ring recording while the unit itself is not heard.
    void record (const float* left, const float* right, int numSamples) noexcept { ring.write (left, right, numSamples); }

private:
    void restGuard() noexcept;
    void designGuard (double octaves) noexcept;
};

} // namespace nib
