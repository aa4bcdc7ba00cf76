#pragma once

// The ten-mode stereo filter of the SLICE FILTER stage and the PAINT FILTER lane.
// Modes: 0 Low 24, 1 Low 12, 2 Band, 3 High 12, 4 High 24, 5 Notch, 6 Peak, 7 Comb, 8 Vowel, 9 Ladder;
// -1 is off. Filtering runs in double precision; the cutoff glides and is interpolated per sample.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

// One filter in one mode, both channels.
struct MultiFilter
{
    enum Mode : int32_t
    {
        kLow24 = 0, kLow12, kBand, kHigh12, kHigh24, kNotch, kPeak, kComb, kVowel, kLadder
    };

    struct Channel
    {
        Svf section1, section2, section3;  // section 3 only serves the Vowel mode
        double ladder[4] {};               // one-pole stage states of the Ladder
        DelayLine comb;
        double combDamp = 0.0;             // one-pole low-pass state inside the comb feedback
        FadeIn combFill;                   // input into the comb line: rises over 3 ms after a clear
        double combFrom = 0.0;             // delay faded out by a far pitch jump [samples]
        int32_t combFadeLeft = 0;          // samples left of that fade
        double glide = 0.0;                // log2 of the cutoff [Hz], or the vowel position 0..4
        double coef = 0.0;                 // g = tan(w) of the section or ladder, or the comb delay [samples]
        double coefStep = 0.0;             // per-sample increment of coef
        double vowelLevel = 1.0;           // linear output gain of the Vowel mode
        // Vowel mode: the band coefficients and level the last aim designed (index 0-2 g, 3-5 k of the
        // bands, 6 the level), followed sample by sample through two one-pole stages, of which this is
        // the first; the second is what the bands and vowelLevel hold. Straight from one vowel to the
        // next, not along the vowel line (whose corner at each row bends the output), and setting off
        // without a kink.
        double vowelTarget[7] {};
        double vowelFirst[7] {};
        bool vowelMoving = false;          // the bands have not yet reached the target
        int32_t stepsLeft = 0;             // samples for which coefStep still applies
        bool snap = true;                  // next aim jumps instead of gliding
        int32_t kind = 0;                  // what glide measures: 0 cutoff, 1 comb pitch, 2 vowel position
    };

    Channel channel[2];
    double sampleRate = 48000.0;
    double resonance = 0.0;     // 0..1
    double shift = 0.0;         // fourth argument of FilterStage::set; the Vowel mode's formant shift [octaves]
    double damping = 1.4142;    // k of the resonant section, or the ladder feedback
    double combFeedback = 0.0;
    // A comb pitch that glides far moves the read head through the line fast enough to play what it
    // holds at a different pitch: a chirp and a click at every jump of a stepped or random modulator.
    // A jump that would start the glide more than a semitone off (the read head 6 % off the writing
    // speed) fades from the old delay to the new one over 10 ms instead; smaller moves still glide.
    static constexpr double kCombFarSpeed = 0.06;
    int32_t combFadeLength = 480;
    double driveGain = 1.0;
    double driveTrim = 1.0;
    int32_t mode = 0;

    // Vowel mode: the bands' resonance and level lift a loud formant far above full scale, and the stages
    // after the filter clip it into a crackle. The output's peak, shared by both channels, held for a
    // while and then let go, turns the level down while it stands above the ceiling; the gain follows
    // through two short one-pole stages, so that it bends smoothly instead of at each peak it meets.
    // Below the ceiling nothing changes. What outruns the gain is bent only from -1 dBFS up: a formant
    // swept onto a loud tone lifts it over the ceiling within a millisecond or two, and bending the wave
    // there, for the few cycles the gain needs, adds a burst of harmonics that the gain alone does not.
    static constexpr double kVowelCeiling = 0.7079457843841379;  // -3 dBFS
    static constexpr double kVowelBend = 0.8912509381337456;     // -1 dBFS
    double vowelPeak = 0.0;      // held peak of the vowel output
    int32_t vowelHold = 0;       // samples the peak is still held
    int32_t vowelHoldLength = 1200;  // 25 ms: longer than a period of the lowest notes
    double vowelRelease = 0.0;   // weight of the old peak once the hold is over (100 ms)
    double vowelGainShare = 1.0; // share of the way each gain stage takes per sample (0.15 ms)
    double vowelGain[2] { 1.0, 1.0 };  // the two gain stages; the second is applied

    // Allocates the comb lines; call while audio is stopped.
    void prepare (double newSampleRate);
    // Clears every state of both channels (keeping the comb size) and arms the snap.
    void clear() noexcept;

    // Glide and coefficient update of one channel toward a cutoff [Hz] or a vowel position.
    void aim (Channel& ch, double target) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    void runSvf (Channel& ch, float* x, int numSamples) noexcept;
    void runComb (Channel& ch, float* x, int numSamples) noexcept;
    void runVowel (Channel& ch, float* x, int numSamples) noexcept;
    void runLadder (Channel& ch, float* x, int numSamples) noexcept;
    // Whether gliding the comb toward pitch p (log2 Hz) would move its read head far (kCombFarSpeed).
    bool combJumpsFar (const Channel& ch, double p) const noexcept;
    // Turns both channels of the vowel output down where their peak envelope exceeds the ceiling.
    void limitVowel (float* left, float* right, int numSamples) noexcept;

    // Designs the three formant sections of a channel for vowel position p into its vowel target;
    // `jump` applies it at once, otherwise the bands glide toward it.
    void setVowel (Channel& ch, double p, bool jump) noexcept;
    double vowelShare = 1.0;     // share of the way each glide stage takes per sample (2 ms)

private:
    template <int M>
    void runSvfMode (Channel& ch, float* x, int numSamples) noexcept;
};

// Two MultiFilters with a click-free crossfade whenever the mode changes.
struct FilterStage
{
    static constexpr int kMaxPiece = 16;

    MultiFilter filter[2];
    int32_t mode[2] { -1, -1 };
    int32_t active = 0;
    int32_t crossfadeLeft = 0;
    int32_t crossfadeLength = 144;

    void prepare (double sampleRate);
    void reset() noexcept;
    void setMode (int32_t newMode) noexcept;
    // Cutoffs in Hz (vowel positions 0..4 for Vowel); drive 0..1 (formant shift in octaves for Vowel).
    void set (double cutoffLeft, double cutoffRight, double resonance, double drive) noexcept;
    // In place; the machines pass pieces of at most kMaxPiece samples.
    void process (float* left, float* right, int numSamples) noexcept;

    bool crossfading() const noexcept { return crossfadeLeft > 0; }
    int32_t activeMode() const noexcept { return mode[active]; }
};

} // namespace nib
