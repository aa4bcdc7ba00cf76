// Every factory preset played through the whole processor as a host does: 48 kHz, 64-sample stereo blocks
// of noise at half scale, 120 BPM, playing. "realtime%" is the share of one core: the thread's own CPU
// time over the seconds rendered, so time the scheduler gives to other processes on a busy machine stays
// out. "best%" is the same for the cheapest pass, which a busy machine (a core shared with another
// thread, caches shared with other processes) inflates least. "worstBlock%" is the slowest block against
// its budget, each block at its fastest over the iterations (every iteration renders the same seconds
// from a reset engine).
//
// Also the costs a host feels outside the audio: the first prepare of a fresh instance, a repeated
// prepare at the same rate, and the memory one prepared instance holds.

#include "EngineRun.h"
#include "HostPlay.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr int kSeconds = 8;  // four bars at 120 BPM

void playPreset (benchmark::State& state, int index)
{
    // Held by the benchmark, not by a static: JUCE must shut down before the exit handlers run.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    hostplay::Player player (kRate, kBlock);
    if (! player.load (index))
    {
        state.SkipWithError ("preset did not load");
        return;
    }

    const int blocks = (int) kRate * kSeconds / kBlock;
    const auto srcL = hostplay::noise (blocks * kBlock, 1), srcR = hostplay::noise (blocks * kBlock, 2);
    std::vector<float> l (kBlock), r (kBlock);
    std::vector<double> fastest ((size_t) blocks, 1e9);
    using Clock = std::chrono::steady_clock;
    double spent = 0.0, best = 1e9;

    for (auto _ : state)
    {
        state.PauseTiming();
        player.rewind();
        state.ResumeTiming();
        const double cpu0 = benchkit::threadSeconds();
        for (int b = 0; b < blocks; ++b)
        {
            const int pos = b * kBlock;
            std::copy_n (srcL.begin() + pos, kBlock, l.begin());
            std::copy_n (srcR.begin() + pos, kBlock, r.begin());
            const auto t0 = Clock::now();
            player.play (l.data(), r.data(), kBlock);
            const double d = std::chrono::duration<double> (Clock::now() - t0).count();
            fastest[(size_t) b] = std::min (fastest[(size_t) b], d);
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
        const double pass = benchkit::threadSeconds() - cpu0;
        spent += pass;
        best = std::min (best, pass);
        benchmark::ClobberMemory();
    }
    const double budget = kBlock / kRate;
    state.counters["realtime%"] = 100.0 * spent / ((double) kSeconds * (double) state.iterations());
    state.counters["best%"] = 100.0 * best / (double) kSeconds;
    state.counters["worstBlock%"] = 100.0 * *std::max_element (fastest.begin(), fastest.end()) / budget;
}

// A fresh instance prepared for the first time (construction not timed).
void PrepareFirst (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    hostplay::ignoreUserPresets();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<nib::Processor>();
        processor->setPlayConfigDetails (2, 2, kRate, kBlock);
        state.ResumeTiming();
        processor->prepareToPlay (kRate, kBlock);
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

// The same instance prepared again at the same rate, as hosts do on every start or buffer change: after
// four seconds of the busiest preset, so every delay line holds sound that the prepare has to clear.
void PrepareAgain (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    hostplay::Player player (kRate, kBlock);
    int busiest = 0;
    for (int i = 0; i < hostplay::factoryCount(); ++i)
        if (hostplay::factoryName (i) == "Everything At Once")
            busiest = i;
    player.load (busiest);
    const auto srcL = hostplay::noise (kBlock, 1), srcR = hostplay::noise (kBlock, 2);
    std::vector<float> l (kBlock), r (kBlock);
    for (auto _ : state)
    {
        state.PauseTiming();
        player.rewind();
        for (int b = 0; b < (int) kRate * 4 / kBlock; ++b)
        {
            std::copy (srcL.begin(), srcL.end(), l.begin());
            std::copy (srcR.begin(), srcR.end(), r.begin());
            player.play (l.data(), r.data(), kBlock);
        }
        state.ResumeTiming();
        player.processor->prepareToPlay (kRate, kBlock);
    }
}

size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// Heap and resident memory one constructed and prepared instance adds.
void InstanceMemory (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    hostplay::ignoreUserPresets();
    double heap = 0.0, resident = 0.0;
    for (auto _ : state)
    {
        malloc_trim (0);
        const auto heap0 = mallinfo2();
        const size_t rss0 = residentBytes();
        auto processor = std::make_unique<nib::Processor>();
        processor->setPlayConfigDetails (2, 2, kRate, kBlock);
        processor->prepareToPlay (kRate, kBlock);
        const auto heap1 = mallinfo2();
        heap = (double) ((heap1.uordblks + heap1.hblkhd) - (heap0.uordblks + heap0.hblkhd));
        resident = (double) (residentBytes() - rss0);
        benchmark::DoNotOptimize (processor.get());
    }
    state.counters["heapMiB"] = heap / (1024.0 * 1024.0);
    state.counters["residentMiB"] = resident / (1024.0 * 1024.0);
}

} // namespace

// Called from main: the factory list is built at run time, not during static initialisation.
void registerPresetBenchmarks()
{
    for (int i = 0; i < hostplay::factoryCount(); ++i)
    {
        std::string name = "Preset/";
        for (char c : hostplay::factoryName (i).toStdString())
            name += c == ' ' ? '_' : c;
        benchmark::RegisterBenchmark (name.c_str(), playPreset, i)->Unit (benchmark::kMillisecond)->MinTime (1.0);
    }
    benchmark::RegisterBenchmark ("PrepareFirst", PrepareFirst)->Unit (benchmark::kMillisecond)->Iterations (10);
    benchmark::RegisterBenchmark ("PrepareAgain", PrepareAgain)->Unit (benchmark::kMillisecond)->Iterations (20);
    benchmark::RegisterBenchmark ("InstanceMemory", InstanceMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
}
