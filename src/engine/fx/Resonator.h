#pragma once

// Chord resonator: four tuned comb filters per channel ringing at the notes of a chord, saturated and
// passed through a bipolar tone filter. DC and the lowest sub-bass are kept out of the combs. A send unit: process replaces the buffers with the wet signal.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct Resonator
{
    static constexpr int kCombs = 4;

    struct Comb
    {
        DelayLine line;         // 1/25 s: pitches down to about 25 Hz
        double last = 0.0;      // previous tap
        double delay = 0.0;     // current delay [samples]; 0 after reset, so the next set jumps
        double delayHalfway = 0.0;  // first of the delay's two glide stages: a new pitch sets off gently
        double target = 0.0;    // target delay [samples]
        double feedback = 0.0;  // current; glides toward its target with the delay
        double inputGain = 0.0;
        double feedbackTarget = 0.0;
        double inputGainTarget = 0.0;
    };

    Comb comb[2][kCombs];  // left, right
    DcBlocker dc[2];       // 10 Hz ahead of the combs, whose loop gain at 0 Hz is their feedback
    ToneFilter tone;
    double sampleRate = 48000.0;

    void prepare (double fs);
    void reset() noexcept;

    // note: MIDI note; chord 0..7; decay 0..1 (50 ms .. 6 s); tone -1..1; spread 0..1 (0.12 semitone apart)
    void set (int32_t note, int32_t chord, double decay, double toneAmount, double spread) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
