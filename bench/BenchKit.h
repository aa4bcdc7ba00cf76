#pragma once

// Shared harness of the benchmarks: noise blocks, and effect units run over them in pieces of 16
// samples, reported as time per stereo sample.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "model/Rng.h"

#include <algorithm>
#include <vector>

namespace benchkit
{

constexpr int kBlock = 4096;

// n samples of noise at half scale from the dice generator seeded with `seed` (non-zero).
inline std::vector<float> noise (int n, uint32_t seed)
{
    std::vector<float> out ((size_t) n);
    nib::Rng rng (seed);
    for (auto& x : out)
        x = 0.5f * (float) rng.bipolar();
    return out;
}

struct Noise
{
    std::vector<float> left, right;
    Noise() : left (kBlock), right (kBlock)
    {
        nib::Rng rng (7);
        for (int i = 0; i < kBlock; ++i)
        {
            left[(size_t) i] = (float) (rng.bipolar() * 0.5);
            right[(size_t) i] = (float) (rng.bipolar() * 0.5);
        }
    }
};

// Runs `unit` over a block of noise per iteration; `set` is called before every piece of 16.
template <typename Unit, typename Set>
void runUnit (benchmark::State& state, Unit& unit, Set&& set)
{
    juce::ScopedNoDenormals noDenormals;
    static const Noise noise;
    std::vector<float> l (kBlock), r (kBlock);
    for (auto _ : state)
    {
        std::copy (noise.left.begin(), noise.left.end(), l.begin());
        std::copy (noise.right.begin(), noise.right.end(), r.begin());
        for (int pos = 0; pos < kBlock; pos += 16)
        {
            set();
            unit.process (l.data() + pos, r.data() + pos, 16);
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    state.counters["time_per_sample"] = benchmark::Counter ((double) kBlock,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

inline double rateOf (const benchmark::State& state) { return (double) state.range (0); }

} // namespace benchkit
