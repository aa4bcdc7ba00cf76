#pragma once

// The SLICE sequencer: six tracks of step cells driving five stages (TIME, SHAPE, FILTER, FX A, FX B)
// in the order each pattern stores. This is the machine's frame on the step clock; its tracks and
// stages pass the signal through until they are filled in.

#include "engine/MachineBase.h"
#include "model/Records.h"

#include <array>
#include <atomic>

namespace nib
{

class SliceMachine : public MachineBase<SliceMachine>
{
public:
    // ---- display state, polled by the editor -----------------------------------------------------
    std::atomic<float> loopPos { -1.0f };                     // recorded step the TIME stage reads, -1 live
    std::atomic<float> liveValues[kNumTracks][kNumValues] {}; // modulated values of each running cell

    const Bank* bank = nullptr;  // the engine's bank, set by the engine's prepare

    // ---- from the engine's parameter intake ------------------------------------------------------
    int32_t sliceSolo = 0;                       // bit t: track t soloed
    bool frozen = false;                         // freeze as last applied
    bool freeze = false;                         // freeze as requested
    std::array<bool, kNumTracks> trackOn { true, true, true, true, true, true };

    SliceMachine() = default;

    // Allocates: call while audio is stopped.
    void prepare (double sampleRate);
    void reset() noexcept;

    // ---- hooks of the step clock -------------------------------------------------------------------
    const SlicePattern& patternAt (int index) const noexcept;
    void stepWork (double position, bool continuous) noexcept;
    void stopActions() noexcept;
    void controlWork (double position) noexcept;
    void renderPiece (float* left, float* right, int n, double position) noexcept;
};

} // namespace nib
