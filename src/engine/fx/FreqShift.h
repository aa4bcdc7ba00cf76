#pragma once

// Frequency shifter: each channel passes a Hilbert pair of all-pass chains whose outputs are modulated by a
// cosine and a sine of the shift frequency. The right channel can blend toward the mirror shift; the
// tanh-limited output is fed back to the input.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct FreqShift
{
    static constexpr int kSections = 12;  // six on the direct path (even), six on the delayed path (odd)
    static constexpr int kStages = kSections / 2;
    // Lanes of the all-pass network, run in lockstep: left direct, left delayed, right direct, right delayed.
    static constexpr int kLanes = 4;

    struct Network
    {
        alignas (32) double x1[kStages][kLanes] {};  // previous input of each section
        alignas (32) double x2[kStages][kLanes] {};  // input two samples ago
        alignas (32) double y1[kStages][kLanes] {};  // previous output
        alignas (32) double y2[kStages][kLanes] {};  // output two samples ago
    } net;

    double lastInL = 0.0, lastInR = 0.0;    // chain input of the previous sample
    double lastOutL = 0.0, lastOutR = 0.0;  // previous output of each channel
    Smoother shift;                         // Hz, 5 ms once prepared
    double sampleRate = 48000.0;
    double phase = 0.0;     // cycles
    double feedback = 0.0;  // 0..0.9, as last set
    Smoother heardFeedback; // follows `feedback` with the shift's 5 ms: a jump would step the fed-back signal
    double spread = 0.0;    // 0..1: right channel toward the mirror shift
    bool snap = true;
    double fadeIn = 0.0;      // input gain, rising to 1 over 3 ms after a reset
    double fadeInStep = 1.0;  // per sample

    // Coefficients of each lane's sections, from the shared half-band design (prepare).
    alignas (32) double coef[kStages][kLanes] {};

    // The shared all-pass design of every frequency shifter; built on first use.
    static const double* design() noexcept;

    void prepare (double fs);
    void reset() noexcept;

    // shift [Hz], feedback 0..1 (scaled to 0..0.9), spread 0..1
    void set (double shiftHz, double feedbackAmount, double spreadAmount) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
