#pragma once

// One-shot tone restarted by every Synth cell: a pitch drop toward the note, a sine-to-saw morph, a
// one-pole tone filter and a decay tied to the length of the cell. Adds itself to the rack's buffers.

#include <cstdint>

namespace nib
{

struct Synth
{
    double sampleRate = 48000.0;
    double env = 0.0;           // the voice sounds while above 1e-5
    double phase = 0.0;         // cycles
    double age = 0.0;           // samples since the start
    double cellLength = 1000.0; // samples, at least 64
    double drop = 2.0;          // start of the pitch glide, octaves from the note
    double decay = 0.5;         // 0..1
    double level = 0.5;         // the cell's Mix
    double morph = 0.0;         // 0 sine .. 1 saw
    double toneCoef = 0.5;      // one-pole low-pass coefficient
    double toneState = 0.0;
    int32_t note = 36;          // MIDI note

    static constexpr double kSilent = 1e-5;

    void prepare (double fs) noexcept;
    void reset() noexcept;

    // Starts a new note for a cell of `cellSamples`.
    void restart (double cellSamples) noexcept;
    // tone 0..1: a low-pass from 250 Hz up to 18 kHz
    void setTone (double tone) noexcept;
    bool sounding() const noexcept { return env > kSilent; }

    // Adds the voice to both channels.
    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
