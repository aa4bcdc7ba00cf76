/*
 * Measures what a pattern store costs on each side: taking changes into an engine's bank, and
 * editing, replacing or converting a bank on the other. The three store benchmarks each build
 * their own undo manager and store, so no edits carry over between them. The two XML benchmarks
 * need no store and work through its static functions. busyBank supplies the heavy data for the
 * whole-bank and XML cases.
 */
#include <benchmark/benchmark.h>

#include "model/Catalogue.h"
#include "model/PatternStore.h"
#include "model/Rng.h"
#include "model/Validation.h"

#include <memory>

namespace
{

// Every step and every lane in use: the largest saved form a bank can have.
std::unique_ptr<nib::Bank> busyBank()
{
    // The fixed seed makes each call build the same bank, so timings of different runs compare
    // like with like.
    nib::Rng r (7);
    auto b = std::make_unique<nib::Bank>();
    for (auto& p : b->slice)
    {
        p.swing = 0.3f;
        for (int t = 0; t < nib::kNumTracks; ++t)
        {
            for (auto& c : p.cell[(size_t) t])
            {
                // Adding 1 to the draw keeps type 0 out, so no cell stays at the zero type.
                c.type = static_cast<uint8_t> (1 + r.below ((uint32_t) nib::numCellTypes (t) - 1));
                for (auto& v : c.value)
                    v = static_cast<float> (r.uniform());
                c.modSource[0] = 3;
                c.modDepth[0] = 0.5f;
            }
        }
    }
    for (auto& p : b->paint)
    {
        for (auto& lane : p.lane)
        {
            lane.on = r.next();
            for (auto& v : lane.value)
                v = static_cast<float> (r.uniform());
            for (auto& m : lane.mod)
            {
                m.src = 1;
                for (auto& v : m.v)
                    v = static_cast<float> (r.uniform());
            }
        }
    }
    // The loops above store raw draws, so the bank is sanitised once, after the last of them and
    // before anything is timed on it.
    nib::sanitise (*b);
    return b;
}

// The audio thread's cost per block when nothing was edited: two loads.
void BM_TakeChangesIdle (benchmark::State& state)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<nib::PatternStore> (undo);
    auto engine = std::make_unique<nib::Bank>();
    // Takes whatever a new store may still have to hand over, so that the loop times only calls
    // with nothing new.
    store->takeChanges (*engine);

    for (auto _ : state)
    {
        store->takeChanges (*engine);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_TakeChangesIdle);

// The audio thread's cost in the block after a whole bank was replaced: all 32 patterns.
void BM_TakeChangesWholeBank (benchmark::State& state)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<nib::PatternStore> (undo);
    auto engine = std::make_unique<nib::Bank>();
    const auto bank = busyBank();

    for (auto _ : state)
    {
        // Each pass needs a fresh replacement, or the second takeChanges would already be the idle
        // case; the pause keeps its cost out of the result.
        state.PauseTiming();
        store->replaceBank (*bank, false);
        state.ResumeTiming();
        store->takeChanges (*engine);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_TakeChangesWholeBank);

// One drag move on the message thread: edit, validate and publish one SLICE pattern.
void BM_ChangeSlice (benchmark::State& state)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<nib::PatternStore> (undo);
    float swing = 0.0f;

    for (auto _ : state)
    {
        // Climbs in steps of 0.01 and restarts at 0 once past 0.9, so each edit differs from the
        // one before.
        swing = swing > 0.9f ? 0.0f : swing + 0.01f;
        store->changeSlice (0, [swing] (nib::SlicePattern& p) { p.swing = swing; });
    }
}
BENCHMARK (BM_ChangeSlice);

void BM_BankToXml (benchmark::State& state)
{
    const auto bank = busyBank();
    for (auto _ : state)
        benchmark::DoNotOptimize (nib::PatternStore::toXml (*bank));
}
BENCHMARK (BM_BankToXml)->Unit (benchmark::kMillisecond);

void BM_BankFromXml (benchmark::State& state)
{
    // The temporary bank lives until the end of this statement, long enough for toXml to read it.
    const auto xml = nib::PatternStore::toXml (*busyBank());
    auto bank = std::make_unique<nib::Bank>();
    for (auto _ : state)
    {
        nib::PatternStore::fromXml (*xml, *bank);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_BankFromXml)->Unit (benchmark::kMillisecond);

} // namespace
