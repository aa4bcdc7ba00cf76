#pragma once

// Runs the engine over a transport plan, block by block, the way the processor's audio callback does
// (setParams, pattern requests, process), and records the output and the display state after each block.
//
//   kit::EngineHarness h;                           // 48 kHz, prepared for 512-sample blocks
//   h.params.mix = 0.5f;
//   auto rec = h.run (kit::dual (kit::noise (48000)), kit::EngineHarness::blocks (48000, 256));
//   EXPECT_EQ (rec.blocks.back().slice.playStep, 3);

#include "engine/Engine.h"
#include "kit/Signals.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace kit
{

// One host block of a plan.
struct BlockSpec
{
    int size = 512;
    bool playing = true;     // the host transport plays
    bool hasPpq = true;
    double ppq = std::numeric_limits<double>::quiet_NaN();  // position at the block start; NaN continues
    double bpm = std::numeric_limits<double>::quiet_NaN();  // NaN: the harness tempo
    bool hasBpm = true;
    std::vector<nib::MidiEvent> events;
    int requestSlice = -1;   // editor pattern requests, -1 none
    int requestPaint = -1;
    std::function<void (nib::EngineParams&)> edit;  // parameter change before the block
};

struct MachineState
{
    int playStep = -1, playPattern = 0, queuedPattern = -1;
    uint32_t activeMask = 0;
    bool playing = false;
    int64_t sampleClock = 0, globalStep = 0, stepOffset = 0, patternStart = 0;
    double lastStepPpq = 0.0, beatsPerSample = 0.0;
};

// State after one block.
struct BlockState
{
    int start = 0, size = 0;   // sample range of the block in the whole run
    double hostPpq = 0.0;      // the position the host gave
    double clockPpq = 0.0;     // the engine's clock after the block
    int heldSlice = 0, heldPaint = 0;
    MachineState slice, paint;
};

struct Recording
{
    Stereo out;
    std::vector<BlockState> blocks;

    // The block whose range holds sample index i.
    const BlockState& at (int i) const;
};

class EngineHarness
{
public:
    explicit EngineHarness (double sampleRate = 48000.0, int preparedBlock = 512, const nib::Bank& bank = nib::Bank());

    std::unique_ptr<nib::Engine> engine;  // on the heap, as the processor holds it
    nib::EngineParams params;             // handed to setParams before every block
    double sampleRate;
    int preparedBlock;
    double bpm = 120.0;          // host tempo unless a block says otherwise
    double beatsPerBar = 4.0;
    double hostPpq = 0.0;        // where the host transport stands; advances while it plays
    // Called after every block with the engine and the block's state, for what BlockState does not hold.
    std::function<void (const nib::Engine&, const BlockState&)> afterBlock;

    // Prepares again (bank copy, reset), as a host's prepareToPlay does.
    void prepare (const nib::Bank& bank = nib::Bank());

    // Runs the input through the blocks; the input length must equal the blocks' total size.
    Recording run (const Stereo& input, const std::vector<BlockSpec>& plan);

    // A plan of equal blocks (the last one shorter) covering `total` samples.
    static std::vector<BlockSpec> blocks (int total, int blockSize, bool playing = true);

    // Quarter notes per sample at the harness tempo.
    double beatsPerSample() const { return bpm / (sampleRate * 60.0); }
};

MachineState machineState (const nib::SliceMachine& m);
MachineState machineState (const nib::PaintMachine& m);

} // namespace kit
