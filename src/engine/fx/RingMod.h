#pragma once

// Ring modulation of each channel by its own carrier: sine (optionally shaped toward a square),
// triangle, square or band-limited saw, with a pitch LFO and optional input drive.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct RingMod
{
    enum Wave : int32_t { kSine = 0, kTriangle, kSquare, kSaw };

    Smoother freqL, freqR;       // carrier frequencies [Hz], 3 ms
    Smoother drive;              // input drive factor; above 1.001 the input is saturated, 4 ms
    double sampleRate = 48000.0;
    double phaseL = 0.0, phaseR = 0.0;  // carrier phases [cycles]
    double lfoPhase = 0.0;
    double lfoStep = 0.0;        // LFO rate / sample rate
    double lfoDepth = 0.0;       // [octaves]; 0 switches the LFO off
    double shapeAmount = 1.0;    // drive J of the shaped sine; at most 1.001 is a plain sine
    double shapeNorm = 1.0;      // 1 / fastTanh(J)
    int32_t wave = kSine;        // other values act as the sine
    bool snap = true;            // the next write of the targets jumps the smoothers

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    // Writes the three smoother targets; the first write after construction, prepare or reset jumps.
    void setTargets (double leftHz, double rightHz, double driveFactor) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

private:
    template <int32_t W>
    void run (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
