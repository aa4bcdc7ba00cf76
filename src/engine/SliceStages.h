#pragma once

// The SHAPE, FILTER and FX stages of the SLICE machine, each driven by the running cell of its track.
//
// The machine owns one of each, by value, and talks to them in three ways:
//   trigger  when the track's running cell changes (a new cell, a cell that ends, a stop), with the
//            fired type (0 none) and what the stage needs of the cell's TrackState;
//   set      at every control tick, new step and stopping piece while the track has a fired cell, with the
//            cell's six live normalised values (modulation applied);
//   process  once per piece (at most 16 samples), in place, where the pattern's stage order puts it.

#include "engine/Dsp.h"
#include "engine/Filter.h"
#include "engine/FxRack.h"
#include "engine/Slot.h"
#include "engine/fx/Crush.h"
#include "engine/fx/Drive.h"

#include <cstdint>

namespace nib
{

// SHAPE: gain shapes over the cell (per channel, smoothed over 0.5 ms), then a bit or rate reducer and a
// clipper, each behind its own slot so that switching them on and off is a 3 ms crossfade.
struct ShapeStage
{
    enum Type : int32_t
    {
        kNone = 0, kGate, kFadeIn, kFadeOut, kPump, kPulse, kMute, kLevel, kBits, kRate, kPan, kWobble, kClip
    };

    static constexpr int kMaxPiece = Slot::kMaxPiece;

    Crush crush;          // Bits and Rate cells
    Clipper clipper;      // Clip cells
    Slot crushSlot;
    Slot clipSlot;
    Smoother gainL, gainR;  // gain of the gain-type cells, stepped every sample, 0.5 ms

    double norm[6] { 0.0, 0.0, 0.0, 0.0, 0.0, 1.0 };  // live normalised values of the cell [0..1]
    double mapped[6] {};                               // their real values
    double sampleRate = 48000.0;
    int64_t start = 0;    // machine sample clock at the cell's evaluation
    double length = 1.0;  // [samples] cell length, at least 16 once triggered
    int32_t type = kNone; // the fired type

    // Allocates nothing of its own, but prepares the units; call while audio is stopped.
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // A new running cell (or none). Opens the unit of a Bits, Rate or Clip cell (clearing it when it was
    // silent) and closes the other one; any other type closes both.
    void trigger (int32_t firedType, int64_t cellStart, double cellLength) noexcept;
    // The cell's live normalised values; writes the unit settings of Bits, Rate and Clip cells.
    void set (const double* values) noexcept;
    // Gain shaping, then the reducer slot, then the clipper slot. `clock` is the machine's sample clock at
    // the first sample of the piece.
    void process (float* left, float* right, int numSamples, int64_t clock) noexcept;

    // The gain part alone (no units).
    void processGain (float* left, float* right, int numSamples, int64_t clock) noexcept;

private:
    // Per-sample gains of the running cell, before the Mix, for samples clock .. clock + n - 1.
    // Returns false when both channels share one gain (only gl is written).
    bool cellGains (double* gl, double* gr, int numSamples, int64_t clock) const noexcept;
};

// FILTER: one of the ten filter modes with a cutoff swept over the cell, and its dry/wet (3 ms).
struct SliceFilterStage
{
    enum Type : int32_t
    {
        kNone = 0, kLow, kHigh, kBand, kNotch, kPeak, kComb, kVowel, kLadder
    };

    static constexpr int kMaxPiece = FilterStage::kMaxPiece;

    FilterStage filter;
    Smoother mix;           // dry/wet, stepped every sample
    int32_t type = kNone;   // the fired type

    // Allocates the comb lines; call while audio is stopped.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Filter mode of a cell type; `storedSlope` is the stored (unmodulated) normalised Slope value,
    // which picks 12 or 24 dB for Low and High. Type 0 is off (-1); unknown types act as Ladder.
    static int32_t modeFor (int32_t firedType, double storedSlope) noexcept;

    // A new running cell (or none): switches the filter mode, cross-fading when it changes.
    void trigger (int32_t firedType, double storedSlope) noexcept;
    // The cell's live normalised values and the progress through the cell (0..1).
    void set (const double* values, double progress) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    bool filtering() const noexcept { return filter.crossfading() || filter.activeMode() != -1; }
};

// FX A or FX B: the track's effect rack. A cell selects one of the sixteen effects for its length; a change
// of effect cross-fades over 3 ms and the time-based effects ring out after their cell.
struct FxStage
{
    FxRack rack;

    // Allocates every unit's storage; call while audio is stopped.
    void prepare (double sampleRate) { rack.prepare (sampleRate); }
    void reset() noexcept { rack.reset(); }

    // A new running cell (type 1..16) or none (0), and the cell's length [samples].
    void trigger (int32_t firedType, double cellSamples) noexcept { rack.trigger (firedType, cellSamples); }
    // The cell's live normalised values, the tempo [samples per beat] and the progress through the cell.
    void set (const double* values, double samplesPerBeat, double progress) noexcept
    {
        rack.set (values, samplesPerBeat, progress);
    }
    // In place, any count (the rack is run in pieces of at most 16 samples).
    void process (float* left, float* right, int numSamples) noexcept;

    int32_t type() const noexcept { return rack.type; }
};

} // namespace nib
