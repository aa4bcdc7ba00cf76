#pragma once

// Granular texture over a 2.2-second ring of its own: overlapping grains with random start offsets,
// pitch and stereo spread.

#include "engine/Ring.h"

#include <cstdint>

namespace nib
{

struct Grain
{
    Ring ring;               // recorded input, 2.2 s
    Granulator granulator;
    double sampleRate = 48000.0;
    double size = 2400.0;    // grain length [samples]
    double pitch = 1.0;      // playback ratio
    double jitter = 0.5;     // random start offset, share of a grain
    double spread = 0.5;     // stereo spread of alternate grains
    int32_t density = 4;     // overlapping grains, 2..4

    void prepare (double fs);
    void reset() noexcept;
    // Back to the first grain, keeping the recording.
    void wake() noexcept { granulator.rest(); }

    // size [ms], density (grains), pitch [semitones], jitter 0..1, spread 0..1
    void set (double sizeMs, int32_t grains, double semitones, double jitterAmount, double spreadAmount) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;
    // Keeps the ring recording while the unit itself is not heard.
    void record (const float* left, const float* right, int numSamples) noexcept { ring.write (left, right, numSamples); }
};

} // namespace nib
