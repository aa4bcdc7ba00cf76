#pragma once

// The SLICE sequencer: six tracks of step cells (ORDER, LOOP, SHAPE, FILTER, FX A, FX B) driving five
// stages (TIME, SHAPE, FILTER, FX A, FX B) in the order each pattern stores.
//
// Everything that decides whether and how a cell runs lives here: ties, track enables and solo, trig
// conditions, chance, the modulated live values. The TIME stage records the input continuously into a
// capture ring; ORDER cells make it play another recorded slice, LOOP cells replay a piece of it in one of
// the time modes, and freeze stops the recording so the last recorded pass repeats. The SHAPE, FILTER and
// FX stages (SliceStages.h) shape the level, filter and apply one effect per FX track; the hooks below
// hand them their cells.

#include "engine/MachineBase.h"
#include "engine/Ring.h"
#include "engine/SliceStages.h"
#include "engine/TimeEngine.h"
#include "model/Records.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace nib
{

class SliceMachine : public MachineBase<SliceMachine>
{
public:
    enum Track : int32_t
    {
        trackOrder = 0,
        trackLoop = 1,
        trackShape = 2,
        trackFilter = 3,
        trackFxA = 4,
        trackFxB = 5
    };

    enum Stage : int32_t
    {
        stageTime = 0,
        stageShape = 1,
        stageFilter = 2,
        stageFxA = 3,
        stageFxB = 4
    };

    static constexpr double kCaptureSeconds = 43.0;

    // The cell a track is playing.
    struct TrackState
    {
        int32_t type = 0;      // type of the head cell at the last evaluation, 0 none
        int32_t fired = 0;     // that type when it passed its condition and chance, else 0: non-zero runs
        int32_t head = 0;      // pattern step of the cell's head
        int64_t start = 0;     // sampleClock at the evaluation
        double length = 1.0;   // [samples] from the evaluation to the end of the cell's last tied step, >= 16
        double rand1 = 0.5;    // 0..1, drawn per evaluation (modulation source Random)
        double rand2 = 0.5;    // 0..1 (Random x4)
    };

    // ---- display state, polled by the editor -----------------------------------------------------
    std::atomic<float> loopPos { -1.0f };                     // recorded step (plus fraction) the TIME stage reads, -1 live
    std::atomic<float> liveValues[kNumTracks][kNumValues] {}; // modulated values of each running cell

    const Bank* bank = nullptr;  // the engine's bank, set by the engine's prepare

    Ring capture;                // the machine's input, recorded continuously
    TimeStage time;              // the TIME stage
    Smoother timeMix;            // TIME stage dry/wet, 3 ms
    Smoother timeLevel;          // TIME stage output level, 3 ms
    ShapeStage shape;            // the SHAPE stage: gain shapes, bit and rate reducer, clipper
    SliceFilterStage filter;     // the FILTER stage with its dry/wet
    FxStage fxA, fxB;            // the racks of the FX A and FX B tracks

    std::array<TrackState, kNumTracks> track {};
    std::array<int64_t, kMaxSteps> stepStart {};      // capture write count where each step was last recorded, -1 none
    std::array<int64_t, kMaxSteps> prevStepStart {};  // the recording before that
    std::array<int64_t, 64> history {};               // write counts of the last 64 step starts, in played order
    std::array<double, kMaxSteps> stepLen {};         // [samples] length of each step when last recorded
    int32_t histCount = 0;       // step starts recorded since reset
    double stepSamples = 1.0;    // [samples] length of the current step
    double sourcePos = 0.0;      // capture position where the current ORDER source began
    double orderRate = 1.0;      // playback speed of the ORDER source
    int64_t orderStart = 0;      // sampleClock of the ORDER trigger
    bool live = true;            // the TIME source is the live input, not a recorded position

    // ---- from the engine's parameter intake ------------------------------------------------------
    int32_t sliceSolo = 0;                       // bit t: track t soloed
    bool frozen = false;                         // freeze as last applied
    bool freeze = false;                         // freeze as requested
    std::array<bool, kNumTracks> trackOn { true, true, true, true, true, true };

    SliceMachine();

    // Allocates: call while audio is stopped.
    void prepare (double sampleRate);
    // No cell runs, the TIME stage plays the live input, nothing is recorded. Cheap enough for the audio
    // thread (the engine's output guard): the capture ring is cleared lazily.
    void reset() noexcept;

    // ---- hooks of the step clock -------------------------------------------------------------------
    const SlicePattern& patternAt (int index) const noexcept;
    void stepWork (double position, bool continuous) noexcept;
    void stopActions() noexcept;
    void controlWork (double position) noexcept;
    void renderPiece (float* left, float* right, int n, double position) noexcept;

    // ---- cells -----------------------------------------------------------------------------------
    // Decides whether the track's cell at the current step runs and fills its TrackState; true when the
    // track had a running cell or now has one (its stage must then be updated).
    bool evaluate (int trackIndex, double position, bool continuous) noexcept;
    // Sets the TIME source after the ORDER and LOOP evaluations and restarts the stage when it changed.
    void triggerTime (bool orderChanged, bool loopChanged) noexcept;
    // The six modulated normalised values of the track's running cell, also published to liveValues.
    void values (int trackIndex, double* out) noexcept;
    // The TimeSpec of a LOOP cell of `type` over a cell of cellLength samples, built on `templ`.
    TimeSpec loopSpec (int type, const double* normValues, double cellLength, TimeSpec templ) const noexcept;
    // The TIME stage on one piece, in place.
    void renderTime (float* left, float* right, int n) noexcept;

    // ---- SHAPE, FILTER and FX stages ---------------------------------------------------------------
    // triggerShape / triggerTrack (3..5): a cell of that track started or ended (evaluate returned true).
    // *Control: unit settings at each control tick, after the TIME values. render*: the stage on a piece.
    void triggerShape() noexcept;
    void triggerTrack (int trackIndex) noexcept;
    void shapeControl() noexcept;
    void filterControl() noexcept;
    void fxControl (int trackIndex) noexcept;
    void renderShape (float* left, float* right, int n) noexcept;
    void renderFilter (float* left, float* right, int n) noexcept;
    void renderFx (int trackIndex, float* left, float* right, int n) noexcept;

    // ---- helpers -----------------------------------------------------------------------------------
    const SlicePattern& playingPattern() const noexcept { return patternAt (pattern); }
    // Walks back from the current step over ties: the cell's head, step 0 at the latest.
    int headOf (int trackIndex) const noexcept;
    bool enabled (int trackIndex) const noexcept
    {
        return trackOn[static_cast<size_t> (trackIndex)] && (sliceSolo == 0 || ((sliceSolo >> trackIndex) & 1) != 0);
    }
    // Progress through the track's running cell, 0..1.
    double progress (int trackIndex) const noexcept;

private:
    // The type the track's TrackState should hold now (tie read as 0, disabled or stopped 0).
    int expectedType (int trackIndex) const noexcept;
    bool usable (int64_t position) const noexcept;
    double modSource (int source, double u, const TrackState& ts) const noexcept;
    double mappedValue (int trackIndex, int type, int k, double normalised) const noexcept;
    void updateLoopPos() noexcept;
};

} // namespace nib
