#pragma once

// Time modes: players that replay a Ring by a description (repeat, reverse, tape stops, scratches,
// grains ...) and the A/B stage that cross-fades between descriptions so that no change clicks.
// Audio thread only, one frame at a time; the stage owns no ring, callers pass theirs.

#include "engine/Ring.h"

#include <cstdint>

namespace nib
{

enum class TimeMode : uint8_t
{
    Through = 0,
    Repeat,
    Reverse,
    PingPong,
    Speed,
    TapeStop,
    TapeStart,
    StopGo,
    Wow,
    Scratch,
    Granular,
    Ramp
};

// What a player does. Positions and lengths in frames, times in samples. The defaults are the through
// template: live input passed straight on.
struct TimeSpec
{
    uint8_t mode = 0;              // TimeMode
    bool live = true;              // material is the arriving input (positions relative to the write head at the trigger)
    bool keepPhase = false;        // Repeat: a repeat restarts at its overshoot instead of 0 (pitched repeats)
    bool decayOverCell = false;    // Repeat: -48 x decay dB over the cell instead of -12 x decay dB per repeat
    double start = 0.0;            // ring frame where the material starts
    double length = 1.0;           // cell or block length [samples]
    double loopLength = 0.0;       // Speed, recorded material: read offset wraps here when above 8
    double rate = 1.0;             // playback rate (Speed: target rate)
    double repeatLength = 1.0;     // frames of one repeat or segment (at least 4)
    double repeatEnd = 1.0;        // Repeat: repeat length reached at the end of the cell
    double repeatCurve = 0.0;      // Repeat: shape of the glide toward repeatEnd
    double pitch = 0.0;            // Repeat, Granular [semitones]
    double decay = 0.0;            // level loss, 12 x decay dB per repeat
    double fade = 0.0;             // repeat edge fades, as a share of half the repeat
    double tapeLength = 1.0;       // frames of a tape movement (at least 16)
    double curve = 0.0;            // tape exponent 2^(-2 curve); Speed: glide share; Scratch: stroke split -1..1
    double depth = 0.0;            // Wow, Scratch
    double period = 1.0;           // Wow, Scratch: frames of one cycle (at least 64)
    double dip = 0.0;              // Scratch: level cut on the backward stroke
    double drift = 0.0;            // Scratch: forward movement of the centre [frames per sample]
    double grainLength = 2000.0;   // Granular [frames]
    double stretch = 0.5;          // Granular: frames the grain centre advances per sample
    double jitter = 0.0;           // Granular: share of a grain length
    double spread = 0.0;           // Granular: stereo spread of alternate grains
    double fadeOut = 0.0;          // Granular: level falls to 1 - fadeOut over the cell
    double pan = 0.0;              // alternating pan of the repeats after the first
    double rampFrom = 1.0;         // Ramp
    double rampTo = 0.0;           // Ramp
    int32_t grains = 2;            // Granular: 2..4
    int32_t crossfade = 128;       // samples of a jump crossfade (player) and of the A/B crossfade (stage)

    TimeMode timeMode() const noexcept { return static_cast<TimeMode> (mode); }
    bool isThroughLive() const noexcept { return mode == 0 && live; }
};

// One reading head (or grain cloud) following a TimeSpec.
struct TimePlayer
{
    // An old read head fading out after a jump of the read position.
    struct FadeHead
    {
        double pos = 0.0, rate = 1.0, gain = 0.0;
        double pan = 0.0;              // the pan of the repeat it read
        int32_t left = 0, length = 1;  // remaining and total samples of its crossfade
        bool follow = false;           // still inside the repeat it read: weighed by the repeat's own envelope
    };
    // A jump while earlier ones still fade nests its crossfade over theirs, so what sounded at the jump
    // fades out whole; a pitched repeat can wrap several times within one crossfade.
    static constexpr int kFadeHeads = 4;

    TimeSpec spec;
    double lastPos = 0.0, lastRate = 1.0, lastGain = 0.0;  // the last frame read
    double lastPan = 0.0;          // and the pan it was heard with
    FadeHead fade[kFadeHeads];     // [0] the newest jump's old head, deeper ones fade under it
    int32_t fades = 0;             // fading heads in use
    Granulator granulator;
    double sampleRate = 48000.0;
    double smoothCoef = 1.0;       // 1.2 ms level smoothing of PingPong and Scratch
    int64_t elapsed = 0;           // samples since start
    double offset = 0.0;           // read offset from start (or base)
    double repeatStart = 0.0;      // elapsed time at which the current repeat began
    double segLength = 4.0;        // length of the current repeat
    double base = 0.0;             // Reverse: the current segment is read backwards from here
    double level = 1.0;            // decayed level of the repeats
    double pitchRatio = 1.0;       // Repeat: rate factor from the pitch glide
    double gain = 1.0;             // smoothed level (PingPong, Scratch)
    int32_t repeats = 0;           // repeats or segments completed
    bool jump = false;             // the read position jumps: the next frame starts a jump crossfade
    bool wrapped = false;          // that jump is a wrap of the read offset inside the current repeat
    bool held = false;             // TapeStart, StopGo on live input: the movement ended, the input follows

    // Sample-rate values and the granulator's seed; called with the audio stopped.
    void prepare (double newSampleRate) noexcept;

    // Begin playing a spec from a cleared play state.
    void start (const TimeSpec& newSpec) noexcept;

    // One output frame; the input frame is already in the ring.
    void tick (const Ring& ring, float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

private:
    // The fading heads mixed under the frame just read, and advanced.
    // `envelope` is this frame's gain, which heads that wrapped inside the current repeat still follow.
    void mixFades (const Ring& ring, double newest, double envelope, float& l, float& r) noexcept;

    double cachedPitch = 0.0;      // Granular: pitch of cachedRatio, so the power runs only on a change
    double cachedRatio = 1.0;
};

// Two players and the A/B crossfade between them.
struct TimeStage
{
    TimePlayer player[2];
    int32_t active = 0;            // the player that sounds
    int32_t fadeLeft = 0;
    int32_t fadeLength = 1;

    void prepare (double sampleRate) noexcept;

    // Both players back on the through template, no crossfade.
    void reset() noexcept;

    // The other player starts the given TimeSpec and becomes active; the old one fades out over crossfadeSamples.
    void trigger (const TimeSpec& spec, int crossfadeSamples) noexcept
    {
        active ^= 1;
        player[active].start (spec);
        fadeLeft = fadeLength = crossfadeSamples;
    }

    void tick (const Ring& ring, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
    {
        player[active].tick (ring, inLeft, inRight, outLeft, outRight);
        if (fadeLeft > 0)
        {
            float oldL, oldR;
            player[active ^ 1].tick (ring, inLeft, inRight, oldL, oldR);
            const double x = static_cast<double> (fadeLeft) / (fadeLength + 1);
            const auto v = static_cast<float> ((3.0 - 2.0 * x) * x * x);
            outLeft += (oldL - outLeft) * v;
            outRight += (oldR - outRight) * v;
            --fadeLeft;
        }
    }

    bool isThrough() const noexcept { return player[active].spec.isThroughLive(); }
    bool isFading() const noexcept { return fadeLeft > 0; }
    const TimePlayer& activePlayer() const noexcept { return player[active]; }
    TimePlayer& activePlayer() noexcept { return player[active]; }
};

} // namespace nib
