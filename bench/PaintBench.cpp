// The PAINT machine alone (SLICE off) through the engine; see EngineRun.h for the counters.

#include "EngineRun.h"

#include "engine/PaintMachine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// Used by PaintConstructPrepare alone; runEngine has its own constant of the same value.
constexpr double kRate = 48000.0;

// The pattern is built once, before the timed loop, into paint slot 0. A null build leaves the
// bank as constructed.
void runPaint (benchmark::State& state, void (*build) (nib::PaintPattern&))
{
    nib::Bank bank;
    if (build != nullptr)
        build (bank.paint[0]);
    benchkit::EngineRun run;
    run.params.sliceOn = false;
    run.params.macro = { 0.3f, 0.5f, 0.7f, 0.9f };
    benchkit::runEngine (state, bank, run);
}

// Nothing painted: every lane idle.
void PaintIdle (benchmark::State& state) { runPaint (state, nullptr); }
void PaintTypical (benchmark::State& state) { runPaint (state, benchkit::paintTypical); }
void PaintTimeLanes (benchmark::State& state) { runPaint (state, benchkit::paintTimeLanes); }
void PaintEveryLane (benchmark::State& state) { runPaint (state, benchkit::paintWorst); }

// Each pass also times the machine's destruction, since it goes out of scope inside the loop.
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

// The time shown is for one iteration, a render of 2 s of audio, so 20 ms would be about 1 % of
// real time.
BENCHMARK (PaintIdle)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintTypical)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintTimeLanes)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintEveryLane)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintConstructPrepare)->Unit (benchmark::kMicrosecond);
