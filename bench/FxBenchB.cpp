// Cost of the spectral delay, resonator, pitch shifter, phaser, flanger, chorus, frequency shifter, grain,
// dust and synth units, and of a whole effect rack, in nanoseconds per stereo sample (the time_per_sample
// counter, in seconds), at 48 and 96 kHz, run as the machines run them: pieces of 16 samples with a settings
// call before each. Units run at their catalogue defaults.

#include <benchmark/benchmark.h>

#include "engine/FxRack.h"
#include "engine/fx/Dust.h"
#include "engine/fx/FreqShift.h"
#include "engine/fx/Grain.h"
#include "engine/fx/PitchShift.h"
#include "engine/fx/Prism.h"
#include "engine/fx/Resonator.h"
#include "engine/fx/Swirl.h"
#include "engine/fx/Synth.h"
#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/Rng.h"

#include "BenchKit.h"

#include <array>
#include <memory>
#include <vector>

namespace
{

using namespace benchkit;

// The five mapped catalogue defaults of an FX type.
std::array<double, 5> defaults (int fxType)
{
    const auto& info = nib::cellInfo (4, fxType);
    std::array<double, 5> p {};
    for (int k = 0; k < 5; ++k)
        p[(size_t) k] = nib::mapValue (info.param[(size_t) k].fmt, info.param[(size_t) k].def);
    return p;
}

void BM_Prism (benchmark::State& state)
{
    auto u = std::make_unique<nib::Prism>();
    u->prepare (rateOf (state));
    u->drawOffsets();
    const auto p = defaults (nib::fx::kPrism);
    const double seconds = 0.5 * nib::divisionBeats ((int) p[0]);  // 120 BPM
    runUnit (state, *u, [&] { u->set (seconds, p[1], p[2], p[3], p[4]); });
}

void BM_Resonator (benchmark::State& state)
{
    auto u = std::make_unique<nib::Resonator>();
    u->prepare (rateOf (state));
    const auto p = defaults (nib::fx::kReso);
    runUnit (state, *u, [&] { u->set ((int) p[0], (int) p[2], p[1], p[3], p[4]); });
}

void BM_PitchShift (benchmark::State& state)
{
    auto u = std::make_unique<nib::PitchShift>();
    u->prepare (rateOf (state));
    const auto p = defaults (nib::fx::kPitch);
    const double detune = (double) state.range (1);  // 1: both granulators run
    runUnit (state, *u, [&] { u->set (p[0], p[1], detune, p[3]); });
}

void BM_Swirl (benchmark::State& state)
{
    auto u = std::make_unique<nib::Swirl>();
    u->prepare (rateOf (state));
    const int mode = (int) state.range (1);
    const auto p = defaults (nib::fx::kPhase + mode);
    runUnit (state, *u, [&] {
        u->mode = mode;
        u->lfoStep = p[0] / u->sampleRate;
        u->spread = 0.5 * (mode == 2 ? p[2] : p[3]);
        u->setModulation (p[1], mode == 2 ? 0.0 : p[2]);
    });
}

void BM_FreqShift (benchmark::State& state)
{
    auto u = std::make_unique<nib::FreqShift>();
    u->prepare (rateOf (state));
    const auto p = defaults (nib::fx::kShift);
    runUnit (state, *u, [&] { u->set (p[0], 0.5, 0.5); });
}

void BM_Grain (benchmark::State& state)
{
    auto u = std::make_unique<nib::Grain>();
    u->prepare (rateOf (state));
    const auto p = defaults (nib::fx::kGrain);
    runUnit (state, *u, [&] { u->set (p[0], (int) p[1], p[2], p[3], p[4]); });
}

void BM_Dust (benchmark::State& state)
{
    auto u = std::make_unique<nib::Dust>();
    u->prepare (rateOf (state));
    const auto p = defaults (nib::fx::kDust);
    runUnit (state, *u, [&] { u->set (p[0], p[1], p[2], p[3]); });
}

void BM_Synth (benchmark::State& state)
{
    auto u = std::make_unique<nib::Synth>();
    u->prepare (rateOf (state));
    const auto p = defaults (nib::fx::kSynth);
    u->note = (int) p[0];
    u->drop = p[2];
    u->decay = p[3];
    u->setTone (p[4]);
    // A cell so long that the voice sounds through every iteration.
    runUnit (state, *u, [&] {
        if (u->age > 1.0e6 || ! u->sounding())
            u->restart (1.0e9);
    });
}

// A whole rack with one FX type playing (0: none, all slots idle), its cell retriggered every 0.25 s.
void BM_FxRack (benchmark::State& state)
{
    auto rack = std::make_unique<nib::FxRack>();
    const double fs = rateOf (state);
    rack->prepare (fs);
    const int type = (int) state.range (1);
    const auto& info = nib::cellInfo (4, type);
    double values[6];
    for (int k = 0; k < 6; ++k)
        values[k] = info.param[(size_t) k].def;
    int sinceTrigger = 1 << 30;
    runUnit (state, *rack, [&] {
        if ((sinceTrigger += 16) >= (int) (0.25 * fs))
        {
            rack->trigger (type, 0.25 * fs);
            sinceTrigger = 0;
        }
        rack->set (values, 0.5 * fs, sinceTrigger / (0.25 * fs));
    });
}

// Preparing a Prism: its lines and the loop-gain table, off the audio thread.
void BM_PrismPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto u = std::make_unique<nib::Prism>();
        u->prepare (rateOf (state));
        benchmark::DoNotOptimize (u.get());
    }
}

void BM_FxRackPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto rack = std::make_unique<nib::FxRack>();
        rack->prepare (rateOf (state));
        benchmark::DoNotOptimize (rack.get());
    }
}

} // namespace

BENCHMARK (BM_Prism)->Arg (48000)->Arg (96000);
BENCHMARK (BM_Resonator)->Arg (48000)->Arg (96000);
BENCHMARK (BM_PitchShift)->Args ({ 48000, 0 })->Args ({ 96000, 0 })->Args ({ 48000, 1 })->Args ({ 96000, 1 });
BENCHMARK (BM_Swirl)->ArgsProduct ({ { 48000, 96000 }, { 0, 1, 2 } });
BENCHMARK (BM_FreqShift)->Arg (48000)->Arg (96000);
BENCHMARK (BM_Grain)->Arg (48000)->Arg (96000);
BENCHMARK (BM_Dust)->Arg (48000)->Arg (96000);
BENCHMARK (BM_Synth)->Arg (48000)->Arg (96000);
BENCHMARK (BM_FxRack)->ArgsProduct ({ { 48000, 96000 }, { 0, 9, 10, 15, 16 } });
BENCHMARK (BM_PrismPrepare)->Arg (48000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FxRackPrepare)->Arg (48000)->Unit (benchmark::kMillisecond);
