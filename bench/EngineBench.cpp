// The whole engine on stereo noise at 48 kHz in 64-sample blocks, the way a host drives it.
// "realtime%" is the share of real time the processing takes, in per cent of one core.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include "BenchKit.h"

#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr int kSeconds = 1;

using benchkit::noise;

void runEngine (benchmark::State& state, const nib::EngineParams& params, bool hostPlaying)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (kRate, kBlock, nib::Bank());
    const int total = (int) kRate * kSeconds;
    const auto sourceL = noise (total, 1), sourceR = noise (total, 2);
    std::vector<float> l (kBlock), r (kBlock);
    nib::Transport t;
    t.bpm = 124.0;
    t.hasBpm = true;
    t.hasPpq = true;
    t.playing = hostPlaying;

    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int pos = 0; pos + kBlock <= total; pos += kBlock)
        {
            std::copy_n (sourceL.begin() + pos, kBlock, l.begin());
            std::copy_n (sourceR.begin() + pos, kBlock, r.begin());
            engine->setParams (params);
            engine->process (l.data(), r.data(), kBlock, nullptr, 0, t);
            t.ppq += kBlock * t.bpm / (kRate * 60.0);
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.counters["realtime%"] = 100.0 * elapsed.count() / ((double) kSeconds * (double) state.iterations());
}

void EngineDefaults (benchmark::State& state)
{
    runEngine (state, nib::EngineParams {}, true);
}

// The heaviest routing of the engine itself: both machines in parallel, equal-power mix, gains, limiter.
void EngineParallelEqualPower (benchmark::State& state)
{
    nib::EngineParams p;
    p.routing = nib::routeParallel;
    p.mixMode = nib::mixEqualPower;
    p.mix = 0.6f;
    p.sliceMix = 0.7f;
    p.paintMix = 0.8f;
    p.inGain = 9.0f;
    p.outGain = 3.0f;
    runEngine (state, p, true);
}

void EngineStopped (benchmark::State& state)
{
    runEngine (state, nib::EngineParams {}, false);
}

void EngineConstructPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto engine = std::make_unique<nib::Engine>();
        engine->prepare (kRate, 512, nib::Bank());
        benchmark::DoNotOptimize (engine.get());
    }
}

} // namespace

BENCHMARK (EngineDefaults)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineParallelEqualPower)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineStopped)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineConstructPrepare)->Unit (benchmark::kMicrosecond);
