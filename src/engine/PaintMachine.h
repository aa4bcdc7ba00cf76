#pragma once

// The PAINT sequencer: sixteen effect lanes of painted blocks, each with two modulators, run in the
// order each pattern stores. This is the machine's frame on the step clock; its lanes pass the signal
// through until they are filled in.

#include "engine/MachineBase.h"
#include "model/Records.h"

#include <array>
#include <atomic>

namespace nib
{

class PaintMachine : public MachineBase<PaintMachine>
{
public:
    // ---- display state, polled by the editor -----------------------------------------------------
    std::atomic<float> liveValues[kNumLanes][kNumValues] {};  // modulated values per lane
    std::atomic<int32_t> laneStep[kNumLanes] {};             // step within each lane's own length, -1 stopped

    const Bank* bank = nullptr;  // the engine's bank, set by the engine's prepare

    // ---- from the engine's parameter intake ------------------------------------------------------
    int32_t paintSolo = 0;  // bit i: lane i soloed
    std::array<bool, kNumLanes> laneOn = [] {
        std::array<bool, kNumLanes> a {};
        a.fill (true);
        return a;
    }();

    PaintMachine() = default;

    // Allocates: call while audio is stopped.
    void prepare (double sampleRate);
    void reset() noexcept;

    // ---- hooks of the step clock -------------------------------------------------------------------
    const PaintPattern& patternAt (int index) const noexcept;
    void stepWork (double position, bool continuous) noexcept;
    void stopActions() noexcept;
    void controlWork (double position) noexcept;
    void renderPiece (float* left, float* right, int n, double position) noexcept;
};

} // namespace nib
