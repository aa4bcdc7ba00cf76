/*
 * Plays a buffer of audio through the engine block by block, as a host would, and records the
 * engine's state after each block. A plan gives each block's size, transport and edits; run()
 * carries it out on a copy of the input, which the engine overwrites in place. Parameters, host
 * position and engine state carry over from one run to the next, and prepare() resets only the
 * engine.
 */
#include "kit/EngineHarness.h"

#include <stdexcept>

namespace kit
{

namespace
{
template <typename Machine>
MachineState stateOf (const Machine& m)
{
    MachineState s;
    s.playStep = m.playStep.load();
    s.playPattern = m.playPattern.load();
    s.queuedPattern = m.queuedPattern.load();
    s.activeMask = m.activeMask.load();
    s.playing = m.playing;
    s.sampleClock = m.sampleClock;
    s.globalStep = m.globalStep;
    s.stepOffset = m.stepOffset;
    s.patternStart = m.patternStart;
    s.lastStepPpq = m.lastStepPpq;
    s.beatsPerSample = m.beatsPerSample;
    return s;
}
} // namespace

MachineState machineState (const nib::SliceMachine& m) { return stateOf (m); }
MachineState machineState (const nib::PaintMachine& m) { return stateOf (m); }

// Blocks are half-open ranges, so a sample on a boundary belongs to the later block; a negative
// index or one past the end throws.
const BlockState& Recording::at (int i) const
{
    for (const auto& b : blocks)
        if (i >= b.start && i < b.start + b.size)
            return b;
    throw std::out_of_range ("no block holds that sample");
}

EngineHarness::EngineHarness (double rate, int block, const nib::Bank& bank)
    : engine (std::make_unique<nib::Engine>()), sampleRate (rate), preparedBlock (block)
{
    prepare (bank);
}

void EngineHarness::prepare (const nib::Bank& bank)
{
    engine->prepare (sampleRate, preparedBlock, bank);
    engine->reset();
}

// The last block takes the remainder: 100 samples in blocks of 64 give 64 and 36. blockSize must
// be positive, or the loop never ends.
std::vector<BlockSpec> EngineHarness::blocks (int total, int blockSize, bool playing)
{
    std::vector<BlockSpec> plan;
    for (int pos = 0; pos < total; pos += blockSize)
    {
        BlockSpec b;
        b.size = std::min (blockSize, total - pos);
        b.playing = playing;
        plan.push_back (b);
    }
    return plan;
}

Recording EngineHarness::run (const Stereo& input, const std::vector<BlockSpec>& plan)
{
    Recording rec;
    rec.out = input;
    int pos = 0;
    for (const auto& b : plan)
    {
        // Checked before the engine runs, as it would otherwise write past the buffers.
        if (pos + b.size > rec.out.size())
            throw std::invalid_argument ("the plan is longer than the input");
        if (b.edit)
            b.edit (params);
        // NaN means carry on from the running position; a number moves the host there, and later
        // blocks continue from it. A block's bpm, by contrast, holds for that block alone.
        if (! std::isnan (b.ppq))
            hostPpq = b.ppq;

        nib::Transport t;
        t.bpm = std::isnan (b.bpm) ? bpm : b.bpm;
        t.hasBpm = b.hasBpm;
        t.ppq = hostPpq;
        t.hasPpq = b.hasPpq;
        t.playing = b.playing;
        t.beatsPerBar = beatsPerBar;

        engine->setParams (params);
        if (b.requestSlice >= 0)
            engine->requestPattern (0, b.requestSlice);
        if (b.requestPaint >= 0)
            engine->requestPattern (1, b.requestPaint);
        engine->process (rec.out.left.data() + pos, rec.out.right.data() + pos, b.size, b.events.data(),
                         (int) b.events.size(), t);

        BlockState s;
        s.start = pos;
        s.size = b.size;
        s.hostPpq = hostPpq;
        s.clockPpq = engine->clockPpq;
        s.heldSlice = engine->heldSlice;
        s.heldPaint = engine->heldPaint;
        s.slice = machineState (engine->slice);
        s.paint = machineState (engine->paint);
        if (afterBlock)
            afterBlock (*engine, s);
        rec.blocks.push_back (s);

        // In quarter notes: 64 samples at 120 bpm and 48 kHz add about 0.00267. A stopped
        // transport keeps its position.
        if (b.playing)
            hostPpq += b.size * t.bpm / (sampleRate * 60.0);
        pos += b.size;
    }
    // Found only at the end, when the engine and hostPpq have already moved on.
    if (pos != rec.out.size())
        throw std::invalid_argument ("the plan does not cover the input");
    return rec;
}

} // namespace kit
