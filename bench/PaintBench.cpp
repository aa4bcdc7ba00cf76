// The PAINT machine alone (SLICE off) on stereo noise at 48 kHz in 64-sample blocks, the way a host drives
// the engine. "realtime%" is the share of real time the processing takes, in per cent of one core;
// "p999Block%" and "worstBlock%" are the 99.9th percentile and the slowest single 64-sample block as a share
// of its own real-time budget (the slowest block also catches the scheduler, so it is noisy on a busy host).

#include "engine/Engine.h"
#include "model/Formats.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include "BenchKit.h"

#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr int kSeconds = 2;

using benchkit::noise;

void paintAll (nib::Lane& lane, uint32_t starts)
{
    lane.on = 0xffffu;
    lane.start = starts & lane.on;
}

void runPaint (benchmark::State& state, const std::function<void (nib::PaintPattern&)>& build)
{
    juce::ScopedNoDenormals noDenormals;
    nib::Bank bank;
    build (bank.paint[0]);
    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (kRate, kBlock, bank);
    nib::EngineParams params;
    params.sliceOn = false;
    params.macro = { 0.3f, 0.5f, 0.7f, 0.9f };

    const int total = (int) kRate * kSeconds;
    const auto sourceL = noise (total, 1), sourceR = noise (total, 2);
    std::vector<float> l (kBlock), r (kBlock);
    nib::Transport t;
    t.bpm = 124.0;
    t.hasBpm = true;
    t.hasPpq = true;
    t.playing = true;

    using Clock = std::chrono::steady_clock;
    std::vector<double> blockTimes;
    blockTimes.reserve ((size_t) (total / kBlock) * 64);
    const auto started = Clock::now();
    for (auto _ : state)
    {
        for (int pos = 0; pos + kBlock <= total; pos += kBlock)
        {
            std::copy_n (sourceL.begin() + pos, kBlock, l.begin());
            std::copy_n (sourceR.begin() + pos, kBlock, r.begin());
            const auto b0 = Clock::now();
            engine->setParams (params);
            engine->process (l.data(), r.data(), kBlock, nullptr, 0, t);
            blockTimes.push_back (std::chrono::duration<double> (Clock::now() - b0).count());
            t.ppq += kBlock * t.bpm / (kRate * 60.0);
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - started;
    state.counters["realtime%"] = 100.0 * elapsed.count() / ((double) kSeconds * (double) state.iterations());
    std::sort (blockTimes.begin(), blockTimes.end());
    const double budget = kBlock / kRate;
    state.counters["p999Block%"] = 100.0 * blockTimes[(size_t) ((double) (blockTimes.size() - 1) * 0.999)] / budget;
    state.counters["worstBlock%"] = 100.0 * blockTimes.back() / budget;
}

// Nothing painted: every lane idle.
void PaintIdle (benchmark::State& state)
{
    runPaint (state, [] (nib::PaintPattern&) {});
}

// A typical pattern: short stutters, a filter sweep, a gated level and an echo.
void PaintTypical (benchmark::State& state)
{
    runPaint (state, [] (nib::PaintPattern& p) {
        p.lane[0].on = 0x3030u;
        p.lane[0].start = 0x1010u;
        p.lane[6].on = 0x00ffu;
        p.lane[6].value[1] = 0.5f;
        paintAll (p.lane[7], 0);
        p.lane[7].mod[0] = { 3, 1, 3, 0, 0.4f, {} };
        p.lane[14].on = 0xf0f0u;
    });
}

// The five time lanes over the whole pattern, a new block every step.
void PaintTimeLanes (benchmark::State& state)
{
    runPaint (state, [] (nib::PaintPattern& p) {
        for (int i = 0; i < 5; ++i)
            paintAll (p.lane[(size_t) i], 0xffffu);
        p.lane[2].value[2] = nib::binCentre (nib::Fmt::Grains, 2);  // four grains
        p.lane[4].value[0] = nib::binCentre (nib::Fmt::TapeMode, 4);  // Wow
    });
}

// Every lane on its most expensive setting, a new block every step, both modulators running.
void PaintEveryLane (benchmark::State& state)
{
    runPaint (state, [] (nib::PaintPattern& p) {
        for (int i = 0; i < 16; ++i)
        {
            auto& lane = p.lane[(size_t) i];
            paintAll (lane, 0xffffu);
            lane.mod[0] = { 3, 5, 2, 0, 0.3f, {} };
            lane.mod[1] = { 10, 4, 1, 1, 0.5f, {} };
        }
        p.lane[2].value[2] = nib::binCentre (nib::Fmt::Grains, 2);
        p.lane[3].value[3] = 0.5f;                                       // scratch cut
        p.lane[5].value[3] = 1.0f;                                       // pitch detune: two granulators
        p.lane[5].value[4] = 0.8f;
        p.lane[6].value[1] = 0.5f;                                       // gate and compressor
        p.lane[6].value[3] = 1.0f;
        p.lane[6].value[4] = 0.8f;
        p.lane[7].value[0] = nib::binCentre (nib::Fmt::FilterType, 9);  // ladder
        p.lane[7].value[3] = 1.0f;
        p.lane[8].value[2] = 1.0f;
        p.lane[9].value[1] = 1.0f;
        p.lane[10].value[0] = nib::binCentre (nib::Fmt::SwirlType, 2);  // chorus
        p.lane[11].value[4] = 1.0f;
        p.lane[12].value[1] = nib::binCentre (nib::Fmt::Chord, 7);
        p.lane[13].value[2] = 1.0f;
        p.lane[14].value[1] = 1.0f;
        p.lane[15].value[1] = 1.0f;
    });
}

void PaintConstructPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto machine = std::make_unique<nib::PaintMachine>();
        machine->prepare (kRate);
        benchmark::DoNotOptimize (machine.get());
    }
}

} // namespace

BENCHMARK (PaintIdle)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintTypical)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintTimeLanes)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintEveryLane)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintConstructPrepare)->Unit (benchmark::kMicrosecond);
