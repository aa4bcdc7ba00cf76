// The shared DSP helpers and the effect slot, per sample, with denormals flushed as on the audio thread.

#include "engine/Dsp.h"
#include "engine/Slot.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{

constexpr int kN = 4096;

// The seed is a local that starts at 7 on each call, so every run measures the same samples, and a
// benchmark that calls this twice gets identical left and right channels.
std::vector<float> signal()
{
    std::vector<float> x (kN);
    uint32_t s = 7;
    for (auto& v : x)
        v = (float) nib::randomBipolar (s) * 0.5f;
    return x;
}

// Counts one item per sample position, so a stereo pair is one item. The library turns the count
// into items per second, and its inverse is the time per sample.
void perSample (benchmark::State& state) { state.SetItemsProcessed (state.iterations() * kN); }

void DspFastTanh (benchmark::State& state)
{
    const auto x = signal();
    for (auto _ : state)
    {
        // Summing the results and handing over the sum keeps the compiler from dropping the calls
        // as unused.
        double acc = 0.0;
        for (float v : x)
            acc += nib::fastTanh (v * 4.0);
        benchmark::DoNotOptimize (acc);
    }
    perSample (state);
}

void DspFastSin (benchmark::State& state)
{
    for (auto _ : state)
    {
        // The phase restarts with each iteration and climbs to about 50.5 (4095 x 0.01234), so
        // every iteration covers the same arguments.
        double acc = 0.0, phase = 0.0;
        for (int i = 0; i < kN; ++i)
        {
            acc += nib::fastSin (phase);
            phase += 0.01234;
        }
        benchmark::DoNotOptimize (acc);
    }
    perSample (state);
}

void DspSvf (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto x = signal();
    // Built and designed outside the timed loop, so only tick is measured and the filter's state
    // carries on between iterations.
    nib::Svf svf;
    svf.design (1200.0, 2.0, 48000.0);
    for (auto _ : state)
    {
        double acc = 0.0;
        for (float v : x)
            acc += svf.tick (v).low;
        benchmark::DoNotOptimize (acc);
    }
    perSample (state);
}

void DspToneFilterStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto l = signal(), r = signal();
    nib::ToneFilter tone;
    tone.prepare (48000.0);
    tone.setTone (-0.4);
    for (auto _ : state)
    {
        tone.process (l.data(), r.data(), kN);
        benchmark::DoNotOptimize (l.data());
    }
    perSample (state);
}

void DspDelayLineCubicTap (benchmark::State& state)
{
    const auto x = signal();
    nib::DelayLine line;
    line.prepare (1.0, 48000.0);
    double d = 1000.0;
    for (auto _ : state)
    {
        double acc = 0.0;
        for (float v : x)
        {
            // The tap is read before the current sample is written, so it sees only earlier input.
            acc += nib::cubicTap (line, line.writeIndex, d);
            line.write (v);
            d += 0.001;
        }
        benchmark::DoNotOptimize (acc);
    }
    perSample (state);
}

// The effect handed to the slot: two multiplications per frame, in place, so that the slot's own
// work stands out in the timing.
struct Halve
{
    void process (float* l, float* r, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
    }
};

template <bool Open, bool Send>
void DspSlot (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto l = signal(), r = signal();
    nib::Slot slot;
    slot.prepare (48000.0);
    slot.setMix (0.8);
    if (Open)
        slot.open();
    Halve unit;
    for (auto _ : state)
    {
        // 4096 is a multiple of 16, giving 256 whole pieces; the last starts at 4080 and ends
        // exactly at the buffer's end.
        for (int pos = 0; pos < kN; pos += 16)
        {
            // Chosen at compile time, so the timed loop carries no branch between send and insert.
            if constexpr (Send)
                slot.send (unit, l.data() + pos, r.data() + pos, 16, 4800);
            else
                benchmark::DoNotOptimize (slot.insert (unit, l.data() + pos, r.data() + pos, 16));
        }
        benchmark::DoNotOptimize (l.data());
    }
    perSample (state);
}

} // namespace

BENCHMARK (DspFastTanh);
BENCHMARK (DspFastSin);
BENCHMARK (DspSvf);
BENCHMARK (DspToneFilterStereo);
BENCHMARK (DspDelayLineCubicTap);
BENCHMARK (DspSlot<true, false>)->Name ("DspSlotInsertOpen");
BENCHMARK (DspSlot<false, false>)->Name ("DspSlotInsertIdle");
BENCHMARK (DspSlot<true, true>)->Name ("DspSlotSendOpen");
