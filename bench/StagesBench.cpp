// The SLICE stages on stereo noise in 16-sample pieces, with values written at every control tick as the
// machine does (items are samples; 48 kHz real time is 20.8 us per 1000 items), and whole SLICE patterns
// played by the engine in 64-sample blocks at 48 kHz: "realtime%" is the share of one core the processing
// takes, "worstBlock%" the slowest single block against its own real-time budget (each block timed at its
// fastest over the iterations, which keeps the scheduler's interruptions out of the figure).

#include "engine/Engine.h"
#include "engine/SliceStages.h"

#include "model/Catalogue.h"
#include "model/Formats.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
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

void setCell (nib::SlicePattern& p, int track, int step, int type, std::initializer_list<std::pair<int, double>> reals = {},
              int modSource = 0)
{
    auto& c = p.cell[(size_t) track][(size_t) step];
    c = nib::Cell {};
    c.type = (uint8_t) type;
    const auto& info = nib::cellInfo (track, type);
    for (size_t k = 0; k < 6; ++k)
        c.value[k] = info.param[k].def;
    for (const auto& [k, r] : reals)
        c.value[(size_t) k] = nib::realToValue (info.param[(size_t) k].fmt, r);
    if (modSource != 0)
        for (size_t k = 0; k < 5; ++k)
            if (info.param[k].fmt != nib::Fmt::None)
            {
                c.modSource[k] = (uint8_t) modSource;
                c.modDepth[k] = 0.3f;
            }
}

void tieOver (nib::SlicePattern& p, int track, int from, int to)
{
    for (int s = from; s <= to; ++s)
    {
        p.cell[(size_t) track][(size_t) s] = nib::Cell {};
        p.cell[(size_t) track][(size_t) s].type = nib::kTie;
    }
}

// A pattern a producer might write: a repeat now and then, a gate on the off-beats, one swept filter,
// an echo on FX A and a drive on FX B.
nib::Bank typicalBank()
{
    nib::Bank b;
    auto& p = b.slice[0];
    setCell (p, 1, 4, 1);   // Repeat
    setCell (p, 1, 12, 2);  // Roll
    for (int s = 1; s < 16; s += 2)
        setCell (p, 2, s, 1);  // Gate
    setCell (p, 3, 0, 1, { { 2, 2.0 } });  // Low, sweeping up two octaves over the bar
    tieOver (p, 3, 1, 15);
    setCell (p, 4, 0, 1, {}, 0);  // Echo
    tieOver (p, 4, 1, 7);
    setCell (p, 5, 8, 3);  // Drive
    tieOver (p, 5, 9, 11);
    return b;
}

// Every track on an expensive cell that changes at every step, with modulated values: granular loops,
// the oversampled clipper and the wobble, filter modes cross-fading, and racks that walk through their
// heaviest effects so that the time-based ones keep ringing out behind the current one.
nib::Bank worstBank()
{
    nib::Bank b;
    auto& p = b.slice[0];
    const int loops[] = { 9, 10, 11, 8 };                    // Stretch, Freeze, Buzz, Scratch
    const int shapes[] = { 12, 11 };                         // Clip, Wobble
    const int filters[] = { 8, 7, 6, 1 };                    // Ladder, Vowel, Comb, Low
    const int fxA[] = { 16, 2, 9, 15, 1, 10, 5, 3 };        // Prism, Space, Pitch, Grain, Echo, Reso, Shift, Drive
    const int fxB[] = { 9, 15, 16, 2, 5, 3, 1, 10 };
    for (int s = 0; s < 16; ++s)
    {
        setCell (p, 0, s, 3);  // Random
        setCell (p, 1, s, loops[s % 4], { { 4, 4.0 } }, 9);  // densest grains
        setCell (p, 2, s, shapes[s % 2], {}, 9);
        setCell (p, 3, s, filters[s % 4], { { 1, 0.8 } }, 10);
        setCell (p, 4, s, fxA[s % 8], {}, 9);
        setCell (p, 5, s, fxB[s % 8], {}, 11);
    }
    return b;
}

void runSlice (benchmark::State& state, const nib::Bank& bank)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr int kBlock = 64;
    constexpr int kSeconds = 4;
    const int total = (int) kFs * kSeconds;
    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (kFs, kBlock, bank);
    nib::EngineParams params;
    params.paintOn = false;
    std::vector<float> srcL ((size_t) total), srcR ((size_t) total);
    uint32_t seed = 5;
    for (int i = 0; i < total; ++i)
    {
        srcL[(size_t) i] = (float) nib::randomBipolar (seed) * 0.5f;
        srcR[(size_t) i] = (float) nib::randomBipolar (seed) * 0.5f;
    }
    std::vector<float> l (kBlock), r (kBlock);
    nib::Transport t;
    t.bpm = 124.0;
    t.hasBpm = t.hasPpq = t.playing = true;

    // Every iteration renders the same seconds from a reset engine, so the slowest block can be told
    // apart from the scheduler: a block's time is its fastest over all iterations.
    const int blocks = total / kBlock;
    std::vector<double> fastest ((size_t) blocks, 1e9);
    double spent = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        engine->reset();
        t.ppq = 0.0;
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b)
        {
            const int pos = b * kBlock;
            std::copy_n (srcL.begin() + pos, kBlock, l.begin());
            std::copy_n (srcR.begin() + pos, kBlock, r.begin());
            const auto t0 = std::chrono::steady_clock::now();
            engine->setParams (params);
            engine->process (l.data(), r.data(), kBlock, nullptr, 0, t);
            const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
            spent += d.count();
            fastest[(size_t) b] = std::min (fastest[(size_t) b], d.count());
            t.ppq += kBlock * t.bpm / (kFs * 60.0);
            benchmark::DoNotOptimize (l.data());
        }
    }
    const double budget = kBlock / kFs;
    state.counters["realtime%"] = 100.0 * spent / ((double) kSeconds * (double) state.iterations());
    state.counters["worstBlock%"] = 100.0 * *std::max_element (fastest.begin(), fastest.end()) / budget;
}

void SliceIdle (benchmark::State& state) { runSlice (state, nib::Bank()); }
void SliceTypical (benchmark::State& state) { runSlice (state, typicalBank()); }
void SliceWorst (benchmark::State& state) { runSlice (state, worstBank()); }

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
