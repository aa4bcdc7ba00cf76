#pragma once

// Stereo widener: a short Haas delay on the right channel, then mid/side width.

#include "engine/Dsp.h"

namespace nib
{

struct Wide
{
    DelayLine line;              // history of the right channel
    Smoother width;              // 0 mono .. 1 unchanged .. 2 wider, 4 ms
    Smoother delay;              // delay of the right channel [samples], 20 ms
    double sampleRate = 48000.0;
    double onsetSamples = 144.0; // 3 ms: the delayed channel's fade-in once a cleared line has history
    bool snap = true;            // the next write of the targets jumps the smoothers

    // Allocates the line (30 ms); call while audio is stopped.
    void prepare (double newSampleRate);
    void reset() noexcept;
    // Writes both targets; the first write after construction, prepare or reset jumps.
    void setTargets (double newWidth, double delaySamples) noexcept;
    // In place, any count.
    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
