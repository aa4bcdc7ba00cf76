// The whole engine the way a host drives it (see EngineRun.h for the counters): its own cost with both
// machines idle, and both machines together from idle to their worst case.

#include "EngineRun.h"

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

benchkit::EngineRun oneSecond (bool playing = true)
{
    benchkit::EngineRun run;
    run.playing = playing;
    run.seconds = 1;
    return run;
}

void EngineDefaults (benchmark::State& state)
{
    benchkit::runEngine (state, nib::Bank(), oneSecond());
}

// The heaviest routing of the engine itself: both machines in parallel, equal-power mix, gains, limiter.
void EngineParallelEqualPower (benchmark::State& state)
{
    auto run = oneSecond();
    auto& p = run.params;
    p.routing = nib::routeParallel;
    p.mixMode = nib::mixEqualPower;
    p.mix = 0.6f;
    p.sliceMix = 0.7f;
    p.paintMix = 0.8f;
    p.inGain = 9.0f;
    p.outGain = 3.0f;
    benchkit::runEngine (state, nib::Bank(), run);
}

void EngineStopped (benchmark::State& state)
{
    benchkit::runEngine (state, nib::Bank(), oneSecond (false));
}

void EngineConstructPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto engine = std::make_unique<nib::Engine>();
        engine->prepare (48000.0, 512, nib::Bank());
        benchmark::DoNotOptimize (engine.get());
    }
}

//==============================================================================
// Both machines at once, in series (SLICE then PAINT) unless the name says otherwise.

benchkit::EngineRun whole (int routing = nib::routeSliceFirst)
{
    benchkit::EngineRun run;
    run.params.routing = routing;
    run.params.macro = { 0.3f, 0.5f, 0.7f, 0.9f };
    run.seconds = 4;
    return run;
}

// An empty bank: every track and lane idle.
void WholeIdle (benchmark::State& state) { benchkit::runEngine (state, nib::Bank(), whole()); }

// One effect on each FX track, a repeat, a gate and a filter sweep in SLICE, a few PAINT lanes.
void WholeTypical (benchmark::State& state)
{
    nib::Bank bank;
    benchkit::sliceTypical (bank.slice[0]);
    benchkit::paintTypical (bank.paint[0]);
    benchkit::runEngine (state, bank, whole());
}

// Every SLICE track and every PAINT lane on its most expensive setting, changing every step.
void WholeWorst (benchmark::State& state)
{
    nib::Bank bank;
    benchkit::sliceWorst (bank.slice[0]);
    benchkit::paintWorst (bank.paint[0]);
    benchkit::runEngine (state, bank, whole ((int) state.range (0)));
}

} // namespace

BENCHMARK (EngineDefaults)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineParallelEqualPower)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineStopped)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineConstructPrepare)->Unit (benchmark::kMicrosecond);
BENCHMARK (WholeIdle)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (WholeTypical)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (WholeWorst)->Arg (nib::routeSliceFirst)->Arg (nib::routeParallel)->Unit (benchmark::kMillisecond)->MinTime (8.0);
