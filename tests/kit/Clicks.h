#pragma once

// Measures of clicks and high-frequency bursts against the signal's own local envelope, for scans of
// rendered audio on sustained material.
//
// Click: a sample's departure from the curve its three predecessors trace (the third difference),
// against the median of the largest departures in the nine 1024-sample windows around it. A dull saw
// chord reads about 1.4 (its own edges are in every window); a one-sample jump reads far above 3. A plain
// sample-to-sample slope would trip on the saw's edges.
//
// Click on smooth material (sines, a sweep, a bass line): a sample's departure from what a short linear
// predictor, fitted to the 3072 samples around its window, expects from the 16 before it, against the
// median of the largest departures in the nine windows around it. The predictor follows every sine and
// each of their harmonics, so a clean sweep leaves only rounding, and a step of 0.01 reads about 10 even
// on 16 kHz, where the third difference's own reading of the sine is five times its peak. Its envelope's
// floor is -60 dB: a departure of 0.003 (-50 dB) under material peaking at -6 dBFS is the least that counts.
//
// Burst: the level above 12 kHz in 64-sample windows, in dB, against the larger of the band's median
// levels over the 40 ms before and the 40 ms after (where those hold nothing, 60 dB under the whole
// signal): a tick or crackle stands out by tens of dB; a steady bright sound, or one that turns bright
// and stays so, reads 0.

#include <span>
#include <vector>

namespace kit
{

// One window's reading: its loudest sample and the measure there.
struct Spike
{
    int at = 0;
    double measure = 0.0;  // clicks: times the local envelope; bursts: dB over the surroundings
    double size = 0.0;     // clicks: the departure itself
};

// One reading per 1024-sample window.
std::vector<Spike> clickProfile (std::span<const float> x);
std::vector<Spike> smoothClickProfile (std::span<const float> x);
// One reading per 64-sample window; the first 256 samples, in which the band filter settles, read as the
// window after them.
std::vector<Spike> burstProfile (std::span<const float> x, double sampleRate);

// The readings above `limit`, neighbouring windows joined into one event at the highest of them.
std::vector<Spike> above (const std::vector<Spike>& profile, double limit);
// The highest reading (0 for an empty profile); with a range, of the readings placed at samples from
// `from` up to, not including, `to`.
Spike worst (const std::vector<Spike>& profile);
Spike worst (const std::vector<Spike>& profile, int from, int to);

} // namespace kit
