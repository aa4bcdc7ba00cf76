// The SLICE stages on stereo noise in 16-sample pieces, with values written at every control tick as the
// machine does (items are samples; 48 kHz real time is 20.8 us per 1000 items), and whole SLICE patterns
// played by the engine with PAINT off (see EngineRun.h for the counters).

#include "EngineRun.h"

#include "engine/Engine.h"
#include "engine/SliceStages.h"

#include "model/Catalogue.h"
#include "model/Formats.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace
{

constexpr int kN = 4800;
constexpr int kPiece = 16;
constexpr double kFs = 48000.0;

struct Signal
{
    std::vector<float> left, right;

    Signal() : left (kN), right (kN)
    {
        uint32_t s = 99;
        for (int i = 0; i < kN; ++i)
        {
            left[(size_t) i] = (float) nib::randomBipolar (s) * 0.5f;
            right[(size_t) i] = (float) nib::randomBipolar (s) * 0.5f;
        }
    }
};

std::array<double, 6> defaults (int track, int type)
{
    std::array<double, 6> v {};
    const auto& info = nib::cellInfo (track, type);
    for (size_t k = 0; k < 6; ++k)
        v[k] = info.param[k].def;
    return v;
}

// One SHAPE cell type (0: no cell) over a cell of one beat at 120 BPM that restarts every block.
void StagesShape (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int type = (int) state.range (0);
    nib::ShapeStage stage;
    stage.prepare (kFs);
    const auto v = defaults (2, type);
    Signal in;
    Signal io;
    int64_t clock = 0;
    for (auto _ : state)
    {
        io = in;
        stage.trigger (type, clock, 24000.0);
        for (int pos = 0; pos < kN; pos += kPiece, clock += kPiece)
        {
            if (type != 0)
                stage.set (v.data());
            stage.process (io.left.data() + pos, io.right.data() + pos, kPiece, clock);
        }
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * kN);
    state.SetLabel (type == 0 ? "idle" : nib::cellInfo (2, type).name);
}

// One FILTER cell type (0: off) sweeping over the block.
void StagesFilter (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int type = (int) state.range (0);
    nib::SliceFilterStage stage;
    stage.prepare (kFs);
    auto v = defaults (3, type);
    v[2] = 0.75;  // sweep up two octaves: the coefficients move at every tick
    Signal in;
    Signal io;
    stage.trigger (type, 0.75);
    for (auto _ : state)
    {
        io = in;
        for (int pos = 0; pos < kN; pos += kPiece)
        {
            stage.set (v.data(), (double) pos / kN);
            stage.process (io.left.data() + pos, io.right.data() + pos, kPiece);
        }
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * kN);
    state.SetLabel (type == 0 ? "off" : nib::cellInfo (3, type).name);
}

// One FX type (0: idle rack) with its defaults, retriggered every block.
void StagesFx (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int type = (int) state.range (0);
    auto stage = std::make_unique<nib::FxStage>();
    stage->prepare (kFs);
    const auto v = defaults (4, type);
    Signal in;
    Signal io;
    for (auto _ : state)
    {
        io = in;
        stage->trigger (type, kN);
        for (int pos = 0; pos < kN; pos += kPiece)
        {
            if (type != 0)
                stage->set (v.data(), 24000.0, (double) pos / kN);
            stage->process (io.left.data() + pos, io.right.data() + pos, kPiece);
        }
        benchmark::DoNotOptimize (io.left.data());
    }
    state.SetItemsProcessed (state.iterations() * kN);
    state.SetLabel (type == 0 ? "idle" : nib::cellInfo (4, type).name);
}

//==============================================================================
// Whole SLICE patterns through the engine.

void runSlice (benchmark::State& state, void (*build) (nib::SlicePattern&))
{
    nib::Bank bank;
    if (build != nullptr)
        build (bank.slice[0]);
    benchkit::EngineRun run;
    run.params.paintOn = false;
    run.seconds = 4;
    benchkit::runEngine (state, bank, run);
}

void SliceIdle (benchmark::State& state) { runSlice (state, nullptr); }
void SliceTypical (benchmark::State& state) { runSlice (state, benchkit::sliceTypical); }
void SliceWorst (benchmark::State& state) { runSlice (state, benchkit::sliceWorst); }

// The machine's reset, which the engine's output guard runs on the audio thread.
void SliceMachineReset (benchmark::State& state)
{
    auto m = std::make_unique<nib::SliceMachine>();
    m->prepare (kFs);
    for (auto _ : state)
    {
        m->reset();
        benchmark::DoNotOptimize (m.get());
    }
}

} // namespace

BENCHMARK (StagesShape)->DenseRange (0, 12);
BENCHMARK (StagesFilter)->DenseRange (0, 8);
BENCHMARK (StagesFx)->DenseRange (0, 16);
BENCHMARK (SliceIdle)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (SliceTypical)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (SliceWorst)->Unit (benchmark::kMillisecond)->MinTime (4.0);
BENCHMARK (SliceMachineReset)->Unit (benchmark::kMicrosecond);
