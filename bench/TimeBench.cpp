#include <benchmark/benchmark.h>

#include "engine/TimeEngine.h"
#include "model/Rng.h"

#include <cmath>

namespace
{

// 10 s of stereo noise at 48 kHz in a ring sized like a PAINT time lane.
nib::Ring& noiseRing()
{
    static nib::Ring ring = [] {
        nib::Ring r;
        r.prepare (10.5 * 48000.0);
        nib::Rng rng (1);
        for (int n = 0; n < 480000; ++n)
            r.write (static_cast<float> (rng.bipolar() * 0.5), static_cast<float> (rng.bipolar() * 0.5));
        return r;
    }();
    return ring;
}

// One interpolated read per frame, moving at `rate` frames per sample through the recording.
void BM_RingRead (benchmark::State& state)
{
    const auto& ring = noiseRing();
    const double rate = static_cast<double> (state.range (0)) / 1000.0;
    const int table = nib::SincTable::forRate (rate);
    double pos = 1000.37;
    float accL = 0.0f, accR = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
        {
            float l, r;
            ring.read (pos, table, l, r);
            accL += l;
            accR += r;
            pos += rate;
            if (pos > 470000.0)
                pos -= 460000.0;
        }
        benchmark::DoNotOptimize (accL);
        benchmark::DoNotOptimize (accR);
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
BENCHMARK (BM_RingRead)->Arg (1000)->Arg (1250)->Arg (2000)->Arg (5000);

// Reads across the wrap point and the edges take the gathering path.
void BM_RingReadAtTheWrap (benchmark::State& state)
{
    nib::Ring ring;
    ring.prepare (1024);
    for (int n = 0; n < 1030; ++n)
        ring.write (0.1f, -0.1f);
    float acc = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
        {
            float l, r;
            ring.read (1023.5 + (i & 3), 1, l, r);
            acc += l + r;
        }
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
BENCHMARK (BM_RingReadAtTheWrap);

// Granulator per output frame, including its grain starts (with the alignment search when jitter is
// off). Args: grains, grain length in frames, jitter x 100.
void BM_Granulator (benchmark::State& state)
{
    const auto& ring = noiseRing();
    nib::Granulator g;
    g.prepare (48000.0);
    const int grains = static_cast<int> (state.range (0));
    const double length = static_cast<double> (state.range (1));
    const double jitter = static_cast<double> (state.range (2)) / 100.0;
    double centre = 100000.0;
    float acc = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
        {
            float l, r;
            g.process (ring, centre, 1.0, length, jitter, 0.3, l, r, grains);
            acc += l + r;
            centre += 0.5;
            if (centre > 400000.0)
                centre = 100000.0;
        }
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
BENCHMARK (BM_Granulator)->Args ({ 2, 2400, 0 })->Args ({ 4, 2400, 0 })->Args ({ 4, 480, 0 })->Args ({ 4, 480, 50 });

// A full time stage per frame: a Repeat player, and the same during an A/B crossfade.
void BM_TimeStageRepeat (benchmark::State& state)
{
    auto& ring = noiseRing();
    nib::TimeStage stage;
    stage.prepare (48000.0);
    nib::TimeSpec spec;
    spec.mode = static_cast<uint8_t> (nib::TimeMode::Repeat);
    spec.live = false;
    spec.start = 200000.0;
    spec.length = 48000.0;
    spec.repeatLength = 3000.0;
    spec.repeatEnd = 750.0;
    spec.pitch = 5.0;
    spec.fade = 0.1;
    const bool fading = state.range (0) != 0;
    stage.trigger (spec, 1);
    float acc = 0.0f;
    for (auto _ : state)
    {
        if (fading)
            stage.trigger (spec, 1 << 20);
        for (int i = 0; i < 256; ++i)
        {
            float l, r;
            stage.tick (ring, 0.1f, 0.1f, l, r);
            acc += l + r;
        }
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
BENCHMARK (BM_TimeStageRepeat)->Arg (0)->Arg (1);

void BM_SincTableFirstUse (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (&nib::SincTable::get());
}
BENCHMARK (BM_SincTableFirstUse);

} // namespace
