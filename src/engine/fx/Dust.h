#pragma once

// Record-player ageing: wow and flutter through a modulated delay, age band-limiting, hiss, and crackle
// impulses through a band-pass.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct Dust
{
    DelayLine lineL, lineR;   // wow and flutter, 30 ms
    Svf lowL { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 }, lowR { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 };    // age low-pass
    Svf highL { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 }, highR { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 };  // age high-pass
    Svf bandL { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 }, bandR { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 };  // crackle band-pass
    uint32_t rng = 0x9E3779B9u;  // crackle and hiss
    double sampleRate = 48000.0;
    double crackleLevel = 0.0;  // Crackle squared
    double hissLevel = 0.0;     // 0.05 x Hiss squared
    double wow = 0.0;           // 0..1
    double wowPhase = 0.0;      // 0.55 Hz wow [cycles]
    double flutterPhase = 0.0;  // 6.3 Hz flutter [cycles]
    double pan = 0.5;           // left weight of the latest crackle

    void prepare (double fs);
    void reset() noexcept;

    // crackle, hiss, wow, age: 0..1 each
    void set (double crackle, double hiss, double wowAmount, double age) noexcept;
    // Redesigns the three filter pairs for an age 0..1; their states are kept.
    void setAge (double age) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
