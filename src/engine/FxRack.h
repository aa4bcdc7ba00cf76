#pragma once

// The effect rack of one SLICE FX track: one instance of every effect unit and one slot per FX type. Every
// piece passes all sixteen slots in a fixed order; only slots that are open, closing or ringing out run
// their units. A new FX cell opens its type's slot over 3 ms while every other slot closes, so a change of
// effect is a short crossfade, and the time-based effects ring out after their cell has ended.

#include "engine/Slot.h"
#include "engine/fx/Crush.h"
#include "engine/fx/Drive.h"
#include "engine/fx/Dust.h"
#include "engine/fx/Echo.h"
#include "engine/fx/FreqShift.h"
#include "engine/fx/Grain.h"
#include "engine/fx/PitchShift.h"
#include "engine/fx/Prism.h"
#include "engine/fx/Resonator.h"
#include "engine/fx/RingMod.h"
#include "engine/fx/Space.h"
#include "engine/fx/Swirl.h"
#include "engine/fx/Synth.h"
#include "engine/fx/Wide.h"

#include <cstdint>

namespace nib
{

// FX cell types, shared with the FX rows of the cell catalogue.
namespace fx
{
enum Type : int32_t
{
    kNone = 0,
    kEcho,
    kSpace,
    kDrive,
    kRing,
    kShift,
    kPhase,
    kFlange,
    kChorus,
    kPitch,
    kReso,
    kCrush,
    kDust,
    kSynth,
    kWide,
    kGrain,
    kPrism,
    kNumTypes  // 17: slot 0 is never used
};
} // namespace fx

struct FxRack
{
    Echo echo;
    Space space;
    Drive drive;
    RingMod ringMod;
    FreqShift freqShift;
    Swirl phaser;
    Swirl flanger;
    Swirl chorus;
    PitchShift pitchShift;
    Resonator resonator;
    Crush crush;
    Dust dust;
    Synth synth;
    Wide wide;
    Grain grain;
    Prism prism;

    Slot slots[fx::kNumTypes];
    double sampleRate = 48000.0;
    int32_t type = fx::kNone;  // current FX type, 0 = none
    // Every slot was quiet after the last full pass and nothing has been triggered or set since: a pass
    // would only keep the recordings and the synth going.
    bool quiet = false;

    // Silence ringing out for this long puts a send to sleep [samples].
    static int tailSamples (int32_t fxType, double sampleRate) noexcept;

    // Allocates every unit's storage; call while audio is stopped.
    void prepare (double newSampleRate);
    // Clears all sound state without reallocating.
    void reset() noexcept;

    // A new cell starts on the track: type 0..16 (0 closes every slot), its length in samples (at least 16).
    void trigger (int32_t newType, double cellSamples) noexcept;

    // The running cell's six live normalised values, the tempo [samples per beat] and the position inside
    // the cell 0..1. Writes only the current type's unit and slot.
    void set (const double* values, double samplesPerBeat, double cellProgress) noexcept;

    // 1 to 16 samples in place.
    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
