#pragma once

// Recording rings, their windowed-sinc reads and the grain player that stretches, freezes and
// pitch-shifts what they hold. Audio thread only, one frame at a time; sizing happens in prepare.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nib
{

// 16-tap Kaiser-windowed sinc taps for six read speeds, 257 phases each (row 256 is the next
// integer position, so a phase and its neighbour are always present). Built once, never changed.
struct SincTable
{
    static constexpr int kSpeeds = 6;
    static constexpr int kPhases = 256;  // rows are kPhases + 1
    static constexpr int kTaps = 16;

    float taps[kSpeeds][kPhases + 1][kTaps];

    // The read path works on interleaved stereo frames, so it keeps every tap twice ({t0, t0, t1, t1 ...})
    // next to the difference to the following phase: one phase is 64 contiguous floats.
    struct Packed
    {
        float base[2 * kTaps];
        float delta[2 * kTaps];
    };
    alignas (64) Packed packed[kSpeeds][kPhases];

    // The one table, built on first use under a thread-safe one-time initialisation.
    // Ring preparation calls it, so the build happens in prepare, off the audio thread.
    static const SincTable& get();

    // Table index for a read speed |rate|: 1, 1.4142, 2, 2.8284, 4, 5.6568 (cutoff follows the speed).
    static int forRate (double absRate) noexcept
    {
        if (absRate <= 1.0001) return 0;
        if (absRate <= 1.4143) return 1;
        if (absRate <= 2.0001) return 2;
        if (absRate <= 2.8285) return 3;
        if (absRate <= 4.0001) return 4;
        return 5;
    }

private:
    SincTable();
};

// Stereo recording buffer. Frame n lives at (n & mask); `written` counts frames since the last clear
// and never wraps, so positions are absolute frame numbers.
struct Ring
{
    std::vector<float> data;        // 2 x frames, interleaved left, right
    int64_t mask = 1023;            // frames - 1, frames a power of two
    int64_t written = 0;            // frames written since the last clear
    const SincTable* sinc = nullptr;

    // Sizes the ring for at least `wantedFrames` (and at least 1024) frames, all silent, and clears it.
    // Allocates; a ring that already has that size keeps its storage (nothing older than a clear is read).
    void prepare (double wantedFrames);

    // Forgets everything recorded. Only frames written since the clear are ever read (older indexes
    // read as silence), so the storage itself is left alone: a reset on the audio thread costs nothing.
    void clear() noexcept { written = 0; }

    // Zeroes the storage as well; for owners that want the memory quiet (not needed for reads).
    void clearStorage() noexcept;

    bool prepared() const noexcept { return ! data.empty(); }
    int64_t frames() const noexcept { return mask + 1; }
    // Oldest frame a read accepts: a ring of F frames offers the last F - 1 frames.
    int64_t oldest() const noexcept { return written > mask ? written - mask : 0; }
    int64_t newest() const noexcept { return written - 1; }

    void write (float left, float right) noexcept
    {
        if (data.empty()) [[unlikely]]
            return;
        const auto i = static_cast<size_t> ((written & mask) * 2);
        data[i] = left;
        data[i + 1] = right;
        ++written;
    }

    // Writes n frames from separate channel buffers (the through case of the owners).
    void write (const float* left, const float* right, int n) noexcept;

    // The interpolated frame at a fractional position through speed table 0..5. Reads older than the ring
    // holds (or of nothing written) are silent; reads ahead of the newest frame hold the newest frame.
    void read (double position, int table, float& left, float& right) const noexcept;

    // left + right of frame n; 0 outside the recorded range.
    float mono (int64_t n) const noexcept
    {
        if (n < oldest() || n >= written)
            return 0.0f;
        const auto i = static_cast<size_t> ((n & mask) * 2);
        return data[i] + data[i + 1];
    }
};

// One grain of a Granulator.
struct GrainVoice
{
    double pos = 0.0;     // ring position read next [frames]
    double rate = 1.0;    // [frames per sample]
    int32_t age = 0;      // samples played
    int32_t length = 1;   // [samples]
    float gainL = 1.0f;
    float gainR = 1.0f;
    bool on = false;
};

// Up to four overlapping sin^2 grains over one ring, normalised by the window sum. New grains follow the
// waveform of the grain before them (a short correlation search) unless the jitter scatters them. A new
// grain waits for a voice rather than cut one short.
struct Granulator
{
    static constexpr int kMaxGrains = 4;

    GrainVoice grain[kMaxGrains];
    uint32_t seed = 0x9e3779b9u;   // xorshift state of the jitter
    double sampleRate = 48000.0;
    int32_t decimation = 4;        // sample step of the alignment search
    int32_t countdown = 0;         // samples until the next grain
    int32_t last = 0;              // grain started last
    float sign = 1.0f;             // side of the next grain's spread; never reset
    bool started = false;          // false: the next call lays out the initial grains

    // Seed, sample rate and search step; called by the owner's prepare.
    void prepare (double newSampleRate) noexcept;

    // Every grain at rest and the layout redone on the next call; seed, countdown and sign carry on.
    void rest() noexcept;

    // One output frame. centre: wanted ring position of new grains; rate: frames per sample (0.125..8);
    // grainLength: [frames] (64 .. 0.2 x ring frames); jitter: share of the grain length a new grain may be
    // moved by; spread: stereo spread of alternate grains; grains: overlapping grains (2..4).
    void process (const Ring& ring, double centre, double rate, double grainLength, double jitter,
                  double spread, float& left, float& right, int grains) noexcept;

private:
    // The voice a new grain takes when `grains` overlap, or -1 while every voice still sounds.
    int freeVoice (int grains) const noexcept;
    double startPosition (const Ring& ring, double c, double r, int L) const noexcept;
    double align (const Ring& ring, double s, double r, int L) const noexcept;
};

} // namespace nib
