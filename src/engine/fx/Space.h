#pragma once

// Reverb: predelay, four input all-pass diffusers per channel, and an eight-line feedback delay network
// with a Householder matrix, slow modulation of the line lengths, and damping and low-cut filters in
// each line. A send unit: process replaces the buffers with the reverb only.

#include "engine/Dsp.h"

namespace nib
{

struct Space
{
    static constexpr int kLines = 8;
    static constexpr int kAllpasses = 4;
    static constexpr int kMaxRun = 32;  // samples worked on stage by stage

    DelayLine line[kLines];
    DelayLine allpassL[kAllpasses], allpassR[kAllpasses];
    DelayLine predelayL, predelayR;  // 0.26 s
    Smoother size;                   // room size factor 0.35..1.7, 250 ms
    double sampleRate = 48000.0;
    double lineLength[kLines] {};    // [samples] at size 1
    double allpassLength[kAllpasses] {};  // [samples], left; the right uses 1.09 times these
    double lineGain[kLines] {};      // at the first sample of the current stretch
    double lineGainTarget[kLines] {};   // what the size target and the decay ask for
    double lineGainSlope[kLines] {};    // [per sample] over the current stretch
    double damp[kLines] {};          // one-pole low-pass states
    double lowCut[kLines] {};        // one-pole states whose output is taken away (a high-pass)
    double dampCoef = 1.0;
    double lowCutCoef = 0.0;
    double predelay = 2.0;           // [samples], at least 2
    double width = 1.0;
    double modPhase = 0.0;           // 0..1, 0.47 Hz: the phase before the first sample of the current stretch
    // The modulation is worked out at the ends of stretches of kMaxRun samples counted from the wake and
    // followed in a straight line between them, whatever pieces the owner hands in.
    int modOffset = 0;               // samples of the current stretch already processed
    double modStart[kLines] {};      // [samples] modulation at the stretch's first sample
    double modSlope[kLines] {};      // [samples per sample] towards the next stretch's first sample
    bool firstSet = true;            // the next set jumps the size and the line gains to their targets
    // The size target, decay [samples] and tone that lineGain and the filter coefficients were made for.
    double designedSize = -1.0, designedDecay = -1.0, designedTone = 99.0;

    // Allocates every line; call while audio is stopped.
    void prepare (double newSampleRate);
    void reset() noexcept;
    // size 0..1, decay [s], tone -1..1, predelay [ms], width 0..1.
    void set (double newSize, double decay, double tone, double predelayMs, double newWidth) noexcept;
    // Called by a send slot when it wakes the unit from sleep: the modulation starts again from phase 0,
    // so how it moves never depends on when, within a piece, the unit fell asleep.
    void wake() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
