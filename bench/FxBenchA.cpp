// Cost of the filter, drive, clipper, crush, ring modulator, widener, echo and reverb, in nanoseconds
// per stereo sample (the time_per_sample counter, in seconds), at 48 and 96 kHz, run as the machines run them:
// pieces of 16 samples with a settings call before each.

#include <benchmark/benchmark.h>

#include "engine/Filter.h"
#include "engine/fx/Crush.h"
#include "engine/fx/Drive.h"
#include "engine/fx/Echo.h"
#include "engine/fx/RingMod.h"
#include "engine/fx/Space.h"
#include "engine/fx/Wide.h"
#include "model/Rng.h"

#include "BenchKit.h"

#include <memory>
#include <vector>

namespace
{

using namespace benchkit;

// The mode is chosen once, after prepare and before the timed run, so each of the ten pairs of
// rate and mode measures a single mode.
void BM_Filter (benchmark::State& state)
{
    auto stage = std::make_unique<nib::FilterStage>();
    stage->prepare (rateOf (state));
    const int mode = (int) state.range (1);
    stage->setMode (mode);
    // The vowel mode gets its cutoff argument on a different scale: the sweep takes it from 1.5 to
    // 3.0, and the other modes from 1200 to 2400.
    const double cutoff = mode == nib::MultiFilter::kVowel ? 1.5 : 1200.0;
    // A slow sweep keeps the cutoff gliding, as a FILTER cell's Sweep does.
    double sweep = 0.0;
    runUnit (state, *stage, [&] {
        // Climbs by 0.001 a call and drops to 0 once past 1, so a ramp lasts about 1000 calls or
        // 16000 samples: a third of a second at 48 kHz, half that at 96 kHz. sweep lives outside
        // the lambda to keep its value between calls.
        sweep = sweep > 1.0 ? 0.0 : sweep + 0.001;
        stage->set (cutoff * (1.0 + sweep), cutoff * (1.0 + sweep), 0.6, 0.3);
    });
}
BENCHMARK (BM_Filter)
    ->ArgNames ({ "rate", "mode" })
    ->ArgsProduct ({ { 48000, 96000 }, { nib::MultiFilter::kLow24, nib::MultiFilter::kLow12, nib::MultiFilter::kComb,
                                         nib::MultiFilter::kVowel, nib::MultiFilter::kLadder } });

// The curve goes in with every settings call, unlike the filter's mode, which is set beforehand.
void BM_Drive (benchmark::State& state)
{
    auto drive = std::make_unique<nib::Drive>();
    drive->prepare (rateOf (state));
    const int curve = (int) state.range (1);
    runUnit (state, *drive, [&] { drive->set (curve, 0.7, 0.2, -0.3, 0.0); });
}
BENCHMARK (BM_Drive)->ArgNames ({ "rate", "curve" })->ArgsProduct ({ { 48000, 96000 }, { 0, 1, 2, 3, 4 } });

void BM_Clipper (benchmark::State& state)
{
    auto clipper = std::make_unique<nib::Clipper>();
    clipper->prepare (rateOf (state));
    runUnit (state, *clipper, [&] { clipper->set (4.0, 0.7); });
}
BENCHMARK (BM_Clipper)->ArgName ("rate")->Arg (48000)->Arg (96000);

void BM_Crush (benchmark::State& state)
{
    auto crush = std::make_unique<nib::Crush>();
    crush->prepare (rateOf (state));
    runUnit (state, *crush, [&] { crush->set (6.0, 6000.0, 0.3, -0.4, 0.2); });
}
BENCHMARK (BM_Crush)->ArgName ("rate")->Arg (48000)->Arg (96000);

void BM_RingMod (benchmark::State& state)
{
    auto ring = std::make_unique<nib::RingMod>();
    ring->prepare (rateOf (state));
    ring->shapeAmount = 4.0;
    // Tied to shapeAmount: the reciprocal of fastTanh at the same 4.0, so that fastTanh (4.0)
    // times shapeNorm comes to 1. Change both together.
    ring->shapeNorm = 1.0 / nib::fastTanh (4.0);
    runUnit (state, *ring, [&] { ring->setTargets (300.0, 330.0, 1.0); });
}
BENCHMARK (BM_RingMod)->ArgName ("rate")->Arg (48000)->Arg (96000);

void BM_Wide (benchmark::State& state)
{
    auto wide = std::make_unique<nib::Wide>();
    wide->prepare (rateOf (state));
    // The second target is scaled by the rate to stay at 8 ms: 384 samples at 48 kHz, 768 at 96
    // kHz.
    runUnit (state, *wide, [&] { wide->setTargets (1.6, 0.008 * rateOf (state)); });
}
BENCHMARK (BM_Wide)->ArgName ("rate")->Arg (48000)->Arg (96000);

void BM_Echo (benchmark::State& state)
{
    auto echo = std::make_unique<nib::Echo>();
    echo->prepare (rateOf (state));
    runUnit (state, *echo, [&] { echo->set (0.375, 0.6, -0.3, 0.4, 0.5); });
}
BENCHMARK (BM_Echo)->ArgName ("rate")->Arg (48000)->Arg (96000);

void BM_Space (benchmark::State& state)
{
    auto space = std::make_unique<nib::Space>();
    space->prepare (rateOf (state));
    runUnit (state, *space, [&] { space->set (0.6, 3.0, -0.2, 20.0, 1.0); });
}
BENCHMARK (BM_Space)->ArgName ("rate")->Arg (48000)->Arg (96000);

// Preparing the units that allocate: what the host waits for in prepareToPlay.
void BM_PrepareEchoAndSpace (benchmark::State& state)
{
    // Nothing pauses the clock, so construction, prepare and the destruction at the end of each
    // pass are all timed. Both units are alive together, so neither can reuse the other's memory
    // within a pass.
    for (auto _ : state)
    {
        auto echo = std::make_unique<nib::Echo>();
        auto space = std::make_unique<nib::Space>();
        echo->prepare (rateOf (state));
        space->prepare (rateOf (state));
        benchmark::DoNotOptimize (echo.get());
        benchmark::DoNotOptimize (space.get());
    }
}
BENCHMARK (BM_PrepareEchoAndSpace)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

} // namespace
