#pragma once

// The PAINT sequencer: sixteen effect lanes of painted blocks, each with two modulators, run in the
// order each pattern stores.
//
// A lane may have its own length and runs on the global step grid, so a short lane drifts against the
// pattern. A painted run of steps is a block; a block starts at its head (passing the head's trig
// condition and chance), holds its lane's effect on for its length and ends where the painting ends.
// Lanes 0..4 (STUTTER, REVERSE, STRETCH, SCRATCH, TAPE) each record the signal as it reaches them into
// a ring and replay it through a time stage; lanes 5..15 drive effect units through their slots.
//
// Evaluation and modulation run at the control rate (every 16 samples and at new steps); per sample only
// the lanes' processing runs. Nothing allocates after prepare.

#include "engine/Filter.h"
#include "engine/MachineBase.h"
#include "engine/Ring.h"
#include "engine/Slot.h"
#include "engine/TimeEngine.h"
#include "engine/fx/Crush.h"
#include "engine/fx/Drive.h"
#include "engine/fx/Echo.h"
#include "engine/fx/PitchShift.h"
#include "engine/fx/Prism.h"
#include "engine/fx/Resonator.h"
#include "engine/fx/RingMod.h"
#include "engine/fx/Space.h"
#include "engine/fx/Swirl.h"
#include "engine/fx/Wide.h"
#include "model/Records.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace nib
{

class PaintMachine : public MachineBase<PaintMachine>
{
public:
    static constexpr int kTimeLanes = 5;          // lanes 0..4 replay their rings
    static constexpr double kRingSeconds = 10.5;  // recording of each time lane

    enum Lane : int
    {
        laneStutter = 0,
        laneReverse,
        laneStretch,
        laneScratch,
        laneTape,
        lanePitch,
        laneLevel,
        laneFilter,
        laneCrush,
        laneDrive,
        laneSwirl,
        laneRing,
        laneReso,
        lanePrism,
        laneEcho,
        laneSpace
    };

    // Play state of one lane: idle, running (a block plays) or skipped (painted, but the block lost its
    // condition or chance and stays silent to its end).
    struct LaneState
    {
        bool running = false;
        bool skipped = false;
        int32_t head = 0;        // lane step where the running block begins
        int64_t start = 0;       // sampleClock when the block started (or was entered)
        double length = 1.0;     // [samples] from the block's start to its end, >= 16, in 1/256 steps
        double startBeat = 0.0;  // [quarter notes] where the block started
    };

    // The LEVEL lane: a rhythmic gate on the lane's signal, then a soft-knee compressor and the width
    // inside the lane's slot.
    struct LevelState
    {
        double detector = -120.0;  // smoothed input level [dB]
        double attack = 0.0;       // weight of the old detector value while the level rises (0.3 ms)
        double release = 0.0;      // likewise while it falls (120 ms)
        double threshold = 0.0;    // [dB]
        double ratio = 1.0;
        double makeup = 0.0;       // [dB]
        bool compOn = false;
        double duty = 1.0;         // open share of each gate period
        double smooth = 0.0;       // edge softness of the gate
        double period = 16.0;      // gate period [samples]
    };

    // ---- display state, polled by the editor -----------------------------------------------------
    std::atomic<float> liveValues[kNumLanes][kNumValues] {};  // modulated values per lane
    std::atomic<int32_t> laneStep[kNumLanes] {};             // step within each lane's own length, -1 stopped

    const Bank* bank = nullptr;  // the engine's bank, set by the engine's prepare

    // ---- time lanes --------------------------------------------------------------------------------
    Ring ring[kTimeLanes];       // what reaches each time lane, recorded continuously
    TimeStage time[kTimeLanes];

    // ---- effect lanes ------------------------------------------------------------------------------
    PitchShift pitchShift;       // PITCH
    FilterStage filter;          // FILTER: switched on and off by mode; its slot serves only the mix
    Crush crush;                 // CRUSH
    Drive drive;                 // DRIVE
    Swirl swirl;                 // SWIRL
    RingMod ringMod;             // RING
    Resonator resonator;         // RESO
    Prism prism;                 // PRISM
    Echo echo;                   // ECHO
    Space space;                 // SPACE
    LevelState level;            // LEVEL
    Wide wide;                   // LEVEL
    Smoother levelGainL, levelGainR;  // LEVEL gate gain per channel, 0.5 ms

    Slot slots[kNumLanes];       // one per lane; the time lanes use only its wet amount
    LaneState lanes[kNumLanes];

    // ---- from the engine's parameter intake ------------------------------------------------------
    int32_t paintSolo = 0;  // bit i: lane i soloed; 0 plays every enabled lane
    std::array<bool, kNumLanes> laneOn = [] {
        std::array<bool, kNumLanes> a {};
        a.fill (true);
        return a;
    }();

    PaintMachine() = default;

    // Allocates: call while audio is stopped.
    void prepare (double sampleRate);
    // Clears recordings, stages, slots and play state; safe on the audio thread (the output guard).
    void reset() noexcept;
    // Every lane idle, nothing displayed as playing.
    void resetState() noexcept;

    // ---- lanes -------------------------------------------------------------------------------------
    // Decides at a step, or after a change, whether lane i's block starts, continues or ends.
    // `now` is the piece position [quarter notes].
    void evaluate (int i, double now, bool continuous) noexcept;
    // The six modulated values of lane i into out[0..5]; also published as liveValues[i].
    void values (int i, double now, double* out) noexcept;
    // Applies lane i's current values to its time stage or unit.
    void setLane (int i, double now) noexcept;
    // The time spec of time lane i (0..4) from its six values, built on `base`.
    TimeSpec timeSpec (int i, const double* v, TimeSpec base) const noexcept;
    // Ends lane i's block.
    void release (int i) noexcept;
    // Runs lane i over a piece in place.
    void processLane (int i, float* left, float* right, int n) noexcept;

    // Length of lane i of the playing pattern: its own length, or the pattern's when 0.
    int laneLength (int i) const noexcept;
    // Whether lane i is painted at the current step and allowed to sound (enabled, not soloed away, playing).
    bool paintedNow (int i) const noexcept;

    // ---- hooks of the step clock -------------------------------------------------------------------
    const PaintPattern& patternAt (int index) const noexcept;
    void stepWork (double position, bool continuous) noexcept;
    void stopActions() noexcept;
    void controlWork (double position) noexcept;
    void renderPiece (float* left, float* right, int n, double position) noexcept;

private:
    const PaintPattern& playingPattern() const noexcept { return patternAt (pattern); }
    int laneStepOf (int length) const noexcept { return StepGrid::patternStep (globalStep, length); }
    double modSource (int i, int m, const LaneMod& mod, double now) const noexcept;
    void processTimeLane (int i, float* left, float* right, int n) noexcept;
    void processFilter (float* left, float* right, int n) noexcept;
    void processLevel (float* left, float* right, int n) noexcept;
    // Wakes lane i's unit at a block start (a unit no longer heard starts from a cleared state).
    void wakeUnit (int i) noexcept;
    void setUnit (int i, const double* v) noexcept;
    // A division value in seconds at the current tempo.
    double divisionSeconds (double division) const noexcept;

    // Silence ringing out for this long puts a send lane to sleep [samples].
    int32_t resoTail = 0, prismTail = 0, echoTail = 0, spaceTail = 0;
    // The through template with a 4 ms crossfade: what a time lane returns to when its block ends.
    TimeSpec releaseSpec() const noexcept;
};

} // namespace nib
