#pragma once

// Sample-and-hold rate reduction with jitter and a left/right rate skew, bit reduction with optional
// triangular dither, and a bipolar tone filter.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct Crush
{
    ToneFilter tone;
    uint32_t rng = 0x9E3779B9u;   // jitter and dither draws, both channels
    double sampleRate = 48000.0;
    double levels = 128.0;        // quantiser steps per unit amplitude, 2^(bits - 1)
    double jitter = 0.0;          // random spread of the hold rate, 0..1
    double dither = 0.0;          // triangular dither [quantiser steps]
    double stepL = 1.0, stepR = 1.0;    // hold-phase increment per sample, at most 1
    double phaseL = 1.0, phaseR = 1.0;  // hold phase [cycles]; 1 takes the next sample at once
    double holdL = 0.0, holdR = 0.0;
    bool bitsOn = false;
    bool rateOn = false;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    // bits 1..16 (16 is off), rate [Hz], jitter 0..1, tone -1..1, skew [octaves] (left slower, right faster).
    void set (double bits, double rate, double newJitter, double newTone, double skew) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

private:
    double crushOne (double x, double& phase, double step, double& hold) noexcept;
};

} // namespace nib
