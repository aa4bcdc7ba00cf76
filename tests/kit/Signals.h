#pragma once

// Test signals and measurements for DSP tests: feed a signal, measure what the ear would judge
// (level, level of one frequency, timing of onsets, period) and compare outputs sample by sample.

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace kit
{

using Buffer = std::vector<float>;

struct Stereo
{
    Buffer left, right;

    Stereo() = default;
    explicit Stereo (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value) {}
    Stereo (Buffer l, Buffer r) : left (std::move (l)), right (std::move (r)) {}

    int size() const { return (int) left.size(); }
    // Both channels of a range of samples as a new pair.
    Stereo slice (int start, int length) const;
};

// ---- generators -------------------------------------------------------------------------------

Buffer sine (double freqHz, double sampleRate, int n, float amplitude = 1.0f, double phaseCycles = 0.0);
// Uniform white noise in -amplitude..amplitude from a fixed seed, so every run sees the same samples.
Buffer noise (int n, uint32_t seed = 1, float amplitude = 1.0f);
Buffer impulse (int n, int at = 0, float amplitude = 1.0f);
Buffer dc (int n, float value);
// A sustained chord of band-limited sawtooths (every harmonic below 0.45 fs, or below topHz when that is
// lower, none above), one per frequency, scaled so that the whole chord peaks at `amplitude`: smooth
// material on which a click shows.
Buffer sawChord (std::initializer_list<double> freqsHz, double sampleRate, int n, float amplitude = 0.5f,
                 double topHz = 1.0e9);
// A stereo pair with the same signal on both sides.
Stereo dual (const Buffer& mono);

// Smooth material, with no edge of its own: what a click measure finds on an effect's output, the effect
// made. Each starts and ends with a raised-cosine fade (fadeSamples long).
//
// A sine gliding exponentially from f0Hz to f1Hz over n samples.
Buffer sineSweep (double f0Hz, double f1Hz, double sampleRate, int n, float amplitude, int fadeSamples);
// Sines held together, the sum peaking at `amplitude`; silent from `end` on (a fade ending there).
Buffer heldTones (std::initializer_list<double> freqsHz, double sampleRate, int n, float amplitude, int fadeSamples,
                  int end);
// A bass line: the notes in turn, `noteSamples` each, over and over; each note a sine plus a saw whose
// harmonics a two-pole low-pass at 250 Hz rolls off, with a 4 ms attack and a 12 ms release, so a note
// change is no edge. The whole peaks at `amplitude`.
Buffer bassLine (std::initializer_list<double> notesHz, double sampleRate, int n, int noteSamples, float amplitude,
                 int fadeSamples);

// ---- measures ---------------------------------------------------------------------------------

double rms (std::span<const float> x);
double peak (std::span<const float> x);
// -inf guarded: silence reads as -300 dB.
double toDb (double linear);
double rmsDb (std::span<const float> x);
double peakDb (std::span<const float> x);
// Amplitude of the component at freqHz (Hann-windowed Goertzel), in dB: a full-scale sine of that
// frequency reads 0 dB. Give it a few dozen cycles at least.
double toneDb (std::span<const float> x, double freqHz, double sampleRate);
// Index of the first sample whose magnitude exceeds threshold (linear), at or after `from`; -1 if none.
int onset (std::span<const float> x, float threshold, int from = 0);
// Start indexes of every run of samples above threshold, runs closer than minGap merged into the first.
std::vector<int> onsets (std::span<const float> x, float threshold, int minGap);
// Mean distance between rising zero crossings (interpolated), in samples; 0 when fewer than two.
double period (std::span<const float> x);
// Lag in from..to at which out best matches in delayed by that lag (normalised cross-correlation over
// out[start..]); start must be at least `to`.
int bestLag (std::span<const float> in, std::span<const float> out, int from, int to, int start);
bool allFinite (std::span<const float> x);

// ---- comparisons ------------------------------------------------------------------------------

// Passes when both have the same length and every sample differs by at most tolerance; otherwise
// names the first differing index and both values.
::testing::AssertionResult samplesEqual (std::span<const float> expected, std::span<const float> actual,
                                         float tolerance = 0.0f);
::testing::AssertionResult samplesEqual (const Stereo& expected, const Stereo& actual, float tolerance = 0.0f);

// Runs a unit's process (left, right, n) over a whole stereo buffer in pieces of `piece` samples.
template <typename Unit>
void processInPieces (Unit& unit, Stereo& io, int piece = 16)
{
    for (int pos = 0; pos < io.size(); pos += piece)
    {
        const int n = std::min (piece, io.size() - pos);
        unit.process (io.left.data() + pos, io.right.data() + pos, n);
    }
}

// Flush-to-zero and denormals-are-zero for the calling thread while alive (as on the audio thread).
using ScopedFlushDenormals = juce::ScopedNoDenormals;

} // namespace kit
