#pragma once

// The audio engine: one object per plug-in instance. Every host block it takes a parameter snapshot, the
// host transport and the block's MIDI, and rewrites the left and right buffers in place: tempo and clock,
// MIDI pattern keys, chunking, the guard against non-finite samples, input gain, the routing of the two
// machines, the dry/wet mix, output gain and the soft limiter.
//
// prepare and reset run while audio is stopped; setParams, requestPattern and process run on the audio
// thread and never allocate, lock or wait.

#include "engine/Dsp.h"
#include "engine/MachineBase.h"
#include "engine/PaintMachine.h"
#include "engine/SliceMachine.h"
#include "model/Records.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nib
{

// The parameter snapshot of one block, copied whole.
struct EngineParams
{
    float inGain = 0.0f;      // [dB] -24..24
    float outGain = 0.0f;     // [dB] -24..24
    float mix = 1.0f;         // 0..1
    float tempo = 125.0f;     // [BPM] used when the host gives none
    int32_t routing = 0;      // 0 Slice > Paint, 1 Paint > Slice, 2 Parallel
    int32_t switchQuant = 2;  // 0 Now, 1 Step, 2 Beat, 3 Bar
    int32_t run = 0;          // 0 Host, 1 Always
    int32_t midiMode = 1;     // 0 Off, 1 Latch, 2 Hold
    int32_t mixMode = 0;      // 0 Linear, 1 Equal Power
    int32_t sliceSolo = 0;    // bit t: SLICE track t soloed
    int32_t paintSolo = 0;    // bit i: PAINT lane i soloed
    bool safety = true;       // soft limiter
    bool sliceOn = true;
    bool freeze = false;
    float sliceMix = 1.0f;
    int32_t slicePattern = 0;
    std::array<bool, kNumTracks> sliceTrack { true, true, true, true, true, true };
    bool paintOn = true;
    float paintMix = 1.0f;
    int32_t paintPattern = 0;
    std::array<bool, kNumLanes> lane { true, true, true, true, true, true, true, true,
                                       true, true, true, true, true, true, true, true };
    std::array<float, 4> macro {};
};

enum Routing : int32_t
{
    routeSliceFirst = 0,
    routePaintFirst = 1,
    routeParallel = 2
};

enum MidiMode : int32_t
{
    midiOff = 0,
    midiLatch = 1,
    midiHold = 2
};

// The host transport of one block.
struct Transport
{
    double bpm = 120.0;
    double ppq = 0.0;          // [quarter notes] at the block start
    double beatsPerBar = 4.0;  // [quarter notes]
    bool hasPpq = false;
    bool playing = false;
    bool hasBpm = false;
};

// One short MIDI message.
struct MidiEvent
{
    int32_t offset = 0;  // sample offset in the block
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;   // 0 for a two-byte message
};

class Engine
{
public:
    static constexpr int kSliceKeyLow = 36;  // notes 36..51: SLICE patterns 1..16
    static constexpr int kPaintKeyLow = 60;  // notes 60..75: PAINT patterns 1..16

    Bank bank;            // the engine's own patterns; the machines read it
    SliceMachine slice;
    PaintMachine paint;
    EngineParams params;  // values of the current block

    Engine();
    ~Engine();
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // Allocates: call while audio is stopped. Copies the bank and ends with reset().
    void prepare (double sampleRate, int samplesPerBlock, const Bank& bankToPlay);
    // Audio stopped: machines stopped, clock at 0, keys released, pattern parameters re-applied next block.
    void reset() noexcept;

    // Per-block parameter intake, before process.
    void setParams (const EngineParams& p) noexcept;
    // machine 0 SLICE, 1 PAINT; the pattern is clamped to 0..15.
    void requestPattern (int machine, int pattern) noexcept;
    // Renders n samples of both channels in place. Events in non-decreasing offset order.
    void process (float* left, float* right, int n, const MidiEvent* events, int count,
                  const Transport& transport) noexcept;

    bool isPrepared() const noexcept { return ! dryL.empty(); }

    // ---- state, exposed for the processor and for tests ----------------------------------------------
    double sampleRate = 48000.0;
    double clockPpq = 0.0;       // the engine's clock [quarter notes]
    int32_t maxBlock = 512;      // largest chunk in samples
    int32_t heldSlice = 0;       // SLICE pattern keys held down
    int32_t heldPaint = 0;       // PAINT pattern keys held down
    int32_t lastSlicePattern = -1;
    int32_t lastPaintPattern = -1;
    std::array<bool, 128> noteDown {};
    bool firstBlock = true;
    double activity = 0.0;
    uint32_t silencedChunks = 0;  // chunks the output guard silenced since prepare (a fault count)

private:
    std::vector<float> dryL, dryR;  // the chunk before input gain: dry signal of the mix
    std::vector<float> parL, parR;  // second copy of the chunk for parallel routing
    Smoother inGainSm, outGainSm, mixSm;
    double activityRise = 1.0 / 240.0, activityFall = 1.0 / 2400.0;

    void applyEvent (const MidiEvent& e) noexcept;
    void releaseAllKeys() noexcept;
    void renderChunk (float* left, float* right, int n, const BlockContext& context) noexcept;
};

} // namespace nib
