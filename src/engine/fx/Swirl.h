#pragma once

// Modulated-delay family in one unit: an eight-stage phaser (mode 0), a flanger (mode 1) and a three-voice
// chorus (any other mode). The right channel's LFO runs `spread` cycles apart from the left's.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct Swirl
{
    struct Channel
    {
        DelayLine line;     // 60 ms
        double ap[8] {};    // phaser all-pass states
        double apOut = 0.0; // phaser's last output
    };

    Channel left, right;
    Smoother depth;      // 0..1, 20 ms once prepared
    Smoother feedback;   // -1..1, 20 ms once prepared
    double sampleRate = 48000.0;
    double lfoStep = 0.0;   // LFO Hz / sample rate
    double lfoPhase = 0.0;  // cycles
    double spread = 0.0;    // right LFO offset [cycles]
    int32_t mode = 0;       // 0 phaser, 1 flanger, other chorus
    bool snap = true;

    void prepare (double fs);
    void reset() noexcept;

    // Writes the depth and feedback targets; the first write after prepare or reset jumps to them.
    void setModulation (double depthTarget, double feedbackTarget) noexcept;

    void process (float* l, float* r, int numSamples) noexcept;

private:
    template <int Mode>
    void run (float* l, float* r, int numSamples) noexcept;
};

} // namespace nib
