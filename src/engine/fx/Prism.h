#pragma once

// Spectral delay: twelve band-passed echoes per channel, each band with its own delay and level, fed back
// as a whole. A send unit: process replaces the buffers with the wet signal.

#include "engine/Dsp.h"

#include <array>
#include <cstdint>

namespace nib
{

struct Prism
{
    static constexpr int kVoices = 12;
    static constexpr double kBandDamping = 0.3125;  // k of every band; k x band peaks at unity
    static constexpr int kLoopTableSize = 65;       // loop-gain bounds for tilt -1..1

    DelayLine lineL, lineR;  // 3 s each

    // Band-pass sections, one lane per voice and channel: lanes 0..11 left, 12..23 right. Kept as separate
    // arrays so the per-sample update of all 24 sections is one vectorisable loop.
    struct Bands
    {
        alignas (32) double a1[2 * kVoices] {};
        alignas (32) double a2[2 * kVoices] {};
        alignas (32) double a3[2 * kVoices] {};
        alignas (32) double ic1[2 * kVoices] {};
        alignas (32) double ic2[2 * kVoices] {};
    } bands;

    uint32_t rng = 0x9E3779B9u;  // voice generator; 622938 after prepare
    double sampleRate = 48000.0;
    alignas (32) double delay[kVoices] {};   // current delay per voice [samples]
    alignas (32) double target[kVoices] {};  // target delay per voice [samples]
    double offset[kVoices] {};               // random offset per voice, -1..1
    double feedbackAmount = 0.0;             // 0.95 x amount
    double feedback = 0.0;                   // applied: feedbackAmount / loop bound, so the loop gain stays <= 0.95

    // The levels glide (20 ms), so a new tilt never steps the echoes. The loop bound glides with them by the
    // same share each sample, and the band sum is linear in the levels, so the bound stays above it and the
    // loop gain at or below 0.95 all the way.
    Smoother level[kVoices];   // output level per voice
    Smoother loopBound;        // max (1, loopGainBound (tilt))
    bool settling = false;     // the levels still move
    bool snap = true;
    bool tablesBuilt = false;  // bands and loopPeak hold for sampleRate

    // A delay that glides far moves its read head fast enough to sweep the echoes' pitch: a chirp at every
    // new scatter or time. Such a change fades from the old delays to the new ones instead, as the Echo
    // does; small changes (a slowly modulated spread) still glide.
    static constexpr double kLargestGlide = 64.0;  // [samples]
    double fadeFrom[kVoices] {};  // delays faded out [samples]
    double fade = 1.0;            // 0..1 through the fade; 1 when none runs
    double fadeStep = 1.0 / 1440.0;  // per sample: 30 ms

    // Peak over frequency of the summed band responses times their levels, for tilt -1..1 (prepare).
    std::array<double, kLoopTableSize> loopPeak {};
    double bandSumPeak = 1.0;  // the same peak with every level 1

    static double voicePosition (int i) noexcept { return i / 11.0 - 0.5; }

    void prepare (double fs);
    void reset() noexcept;
    void drawOffsets() noexcept;

    // time [s], spread -1..1, feedback 0..1, tilt -1..1, scatter 0..1
    void set (double time, double spread, double feedbackIn, double tilt, double scatter) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;

    // Largest loop gain the band sum can reach at this tilt, over all frequencies and delays.
    double loopGainBound (double tilt) const noexcept;

private:
    // One sample's step of the levels and the loop bound; `gain` takes the new levels.
    void glideSettings (double* gain) noexcept;
};

} // namespace nib
