/*
 * Renders noise through a nib::Engine block by block, timing each block and the thread's CPU use,
 * and fills the patterns that give the engine light or heavy work. A caller puts one of these
 * patterns in a bank and hands it to runEngine, which prepares a new engine, resets it before each
 * iteration and turns the collected times into counters. The pattern builders write only the cells
 * and lanes they name, so they expect a freshly constructed pattern.
 */
#include "EngineRun.h"

#include "BenchKit.h"

#include "model/Catalogue.h"
#include "model/Formats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <vector>

namespace benchkit
{

// Only the difference between two readings on the same thread is of use. Seconds and nanoseconds
// join into one double: 2 s and 500000000 ns give 2.5.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void runEngine (benchmark::State& state, const nib::Bank& bank, const EngineRun& run)
{
    // Flushes denormals to zero on this thread until the function returns, so that decaying tails
    // don't slow the blocks down.
    juce::ScopedNoDenormals noDenormals;
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 64;
    const int blocks = (int) kRate * run.seconds / kBlock;
    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (kRate, kBlock, bank);
    const auto srcL = noise (blocks * kBlock, 1), srcR = noise (blocks * kBlock, 2);
    std::vector<float> l (kBlock), r (kBlock);
    nib::Transport t;
    t.bpm = 124.0;
    t.hasBpm = t.hasPpq = true;
    t.playing = run.playing;

    using Clock = std::chrono::steady_clock;
    // fastest has one entry per block position and starts far above a real block time, so the
    // first measurement replaces it. all has room for 16 iterations before it must grow.
    std::vector<double> fastest ((size_t) blocks, 1e9), all;
    all.reserve ((size_t) blocks * 16);
    double spent = 0.0;
    for (auto _ : state)
    {
        // The reset stays out of both clocks: the benchmark's is paused, and cpu0 is read only
        // afterwards.
        state.PauseTiming();
        engine->reset();
        state.ResumeTiming();
        const double cpu0 = threadSeconds();
        for (int b = 0; b < blocks; ++b)
        {
            const int pos = b * kBlock;
            // process gets no other audio buffers than l and r, so they are refilled for each
            // block. The copy counts in spent but not in the block's own time, which starts at t0.
            std::copy_n (srcL.begin() + pos, kBlock, l.begin());
            std::copy_n (srcR.begin() + pos, kBlock, r.begin());
            // Position in quarter notes: block 750, one second in, gives 48000 * 124 / 2880000 =
            // 2.067.
            t.ppq = pos * t.bpm / (kRate * 60.0);
            const auto t0 = Clock::now();
            engine->setParams (run.params);
            engine->process (l.data(), r.data(), kBlock, nullptr, 0, t);
            const double d = std::chrono::duration<double> (Clock::now() - t0).count();
            fastest[(size_t) b] = std::min (fastest[(size_t) b], d);
            all.push_back (d);
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
        spent += threadSeconds() - cpu0;
        benchmark::ClobberMemory();
    }
    const double budget = kBlock / kRate;
    std::sort (all.begin(), all.end());
    state.counters["realtime%"] = 100.0 * spent / ((double) run.seconds * (double) state.iterations());
    state.counters["worstBlock%"] = 100.0 * *std::max_element (fastest.begin(), fastest.end()) / budget;
    // Needs the sorted list. The index rounds down: one iteration of 1500 blocks reads entry 1497,
    // the third slowest.
    state.counters["p999Block%"] = 100.0 * all[(size_t) ((double) (all.size() - 1) * 0.999)] / budget;
}

//==============================================================================

namespace
{
// Replaces the whole cell: defaults first, then the overrides in reals, pairs of value index and
// real number that realToValue converts by that value's format. A nonzero modSource goes on the
// first five values, except those without a format.
void setCell (nib::SlicePattern& p, int track, int step, int type, std::initializer_list<std::pair<int, double>> reals = {},
              int modSource = 0)
{
    auto& c = p.cell[(size_t) track][(size_t) step];
    c = nib::Cell {};
    c.type = (uint8_t) type;
    const auto& info = nib::cellInfo (track, type);
    for (size_t k = 0; k < 6; ++k)
        c.value[k] = info.param[k].def;
    for (const auto& [k, r] : reals)
        c.value[(size_t) k] = nib::realToValue (info.param[(size_t) k].fmt, r);
    if (modSource != 0)
        for (size_t k = 0; k < 5; ++k)
            if (info.param[k].fmt != nib::Fmt::None)
            {
                c.modSource[k] = (uint8_t) modSource;
                c.modDepth[k] = 0.3f;
            }
}

// Both ends are included. The ties follow a cell set at the step before from: a head at step 0
// with ties 1 to 15 fills 16 steps.
void tieOver (nib::SlicePattern& p, int track, int from, int to)
{
    for (int s = from; s <= to; ++s)
    {
        p.cell[(size_t) track][(size_t) s] = nib::Cell {};
        p.cell[(size_t) track][(size_t) s].type = nib::kTie;
    }
}

// Starts outside the 16 painted steps are masked off. With 0xffff each step begins a block; with 0
// no start is marked.
void paintAll (nib::Lane& lane, uint32_t starts)
{
    lane.on = 0xffffu;
    lane.start = starts & lane.on;
}
} // namespace

void sliceTypical (nib::SlicePattern& p)
{
    setCell (p, 1, 4, 1);   // Repeat
    setCell (p, 1, 12, 2);  // Roll
    for (int s = 1; s < 16; s += 2)
        setCell (p, 2, s, 1);  // Gate
    setCell (p, 3, 0, 1, { { 2, 2.0 } });  // Low, sweeping up two octaves over the bar
    tieOver (p, 3, 1, 15);
    setCell (p, 4, 0, 1);  // Echo
    tieOver (p, 4, 1, 7);
    setCell (p, 5, 8, 3);  // Drive
    tieOver (p, 5, 9, 11);
}

void sliceWorst (nib::SlicePattern& p)
{
    const int loops[] = { 9, 10, 11, 8 };              // Stretch, Freeze, Buzz, Scratch
    const int shapes[] = { 12, 11 };                   // Clip, Wobble
    const int filters[] = { 8, 7, 6, 1 };              // Ladder, Vowel, Comb, Low
    // Both lists hold the same eight types, ordered so that no position matches: the two racks
    // never get the same type in one step.
    const int fxA[] = { 16, 2, 9, 15, 1, 10, 5, 3 };  // Prism, Space, Pitch, Grain, Echo, Reso, Shift, Drive
    const int fxB[] = { 9, 15, 16, 2, 5, 3, 1, 10 };
    for (int s = 0; s < 16; ++s)
    {
        setCell (p, 0, s, 3);                                 // Random
        setCell (p, 1, s, loops[s % 4], { { 4, 4.0 } }, 9);  // densest grains
        setCell (p, 2, s, shapes[s % 2], {}, 9);
        setCell (p, 3, s, filters[s % 4], { { 1, 0.8 } }, 10);
        setCell (p, 4, s, fxA[s % 8], {}, 9);
        setCell (p, 5, s, fxB[s % 8], {}, 11);
    }
}

void paintTypical (nib::PaintPattern& p)
{
    // Bits 4, 5, 12 and 13 are on and 4 and 12 are starts: two blocks of two steps.
    p.lane[0].on = 0x3030u;
    p.lane[0].start = 0x1010u;
    p.lane[6].on = 0x00ffu;
    p.lane[6].value[1] = 0.5f;
    paintAll (p.lane[7], 0);
    p.lane[7].mod[0] = { 3, 1, 3, 0, 0.4f, {} };
    p.lane[14].on = 0xf0f0u;
}

void paintTimeLanes (nib::PaintPattern& p)
{
    for (int i = 0; i < 5; ++i)
        paintAll (p.lane[(size_t) i], 0xffffu);
    p.lane[2].value[2] = nib::binCentre (nib::Fmt::Grains, 2);    // four grains
    p.lane[4].value[0] = nib::binCentre (nib::Fmt::TapeMode, 4);  // Wow
}

void paintWorst (nib::PaintPattern& p)
{
    for (int i = 0; i < 16; ++i)
    {
        auto& lane = p.lane[(size_t) i];
        paintAll (lane, 0xffffu);
        lane.mod[0] = { 3, 5, 2, 0, 0.3f, {} };
        lane.mod[1] = { 10, 4, 1, 1, 0.5f, {} };
    }
    p.lane[2].value[2] = nib::binCentre (nib::Fmt::Grains, 2);
    p.lane[3].value[3] = 0.5f;  // scratch cut
    p.lane[5].value[3] = 1.0f;  // pitch detune: two granulators
    p.lane[5].value[4] = 0.8f;
    p.lane[6].value[1] = 0.5f;  // gate and compressor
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
}

} // namespace benchkit
