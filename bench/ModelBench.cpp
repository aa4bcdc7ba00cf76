#include <benchmark/benchmark.h>

#include "model/Formats.h"
#include "model/Validation.h"

#include <memory>

namespace
{

// The machines map every value of every evaluated cell and lane block on the audio thread.
void BM_MapValue (benchmark::State& state)
{
    const auto fmt = static_cast<nib::Fmt> (state.range (0));
    double x = 0.0, sum = 0.0;
    for (auto _ : state)
    {
        sum += nib::mapValue (fmt, x);
        x += 0.0078125;
        if (x > 1.0)
            x -= 1.0;
    }
    benchmark::DoNotOptimize (sum);
}
BENCHMARK (BM_MapValue)->Arg ((int) nib::Fmt::Percent)->Arg ((int) nib::Fmt::Hz)->Arg ((int) nib::Fmt::Note)->Arg ((int) nib::Fmt::ShiftHz);

// Every small edit validates the whole pattern it touched.
void BM_SanitiseSlicePattern (benchmark::State& state)
{
    auto p = std::make_unique<nib::SlicePattern>();
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 32; s += 2)
            p->cell[(size_t) t][(size_t) s].type = 1;
    for (auto _ : state)
    {
        nib::sanitise (*p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_SanitiseSlicePattern);

void BM_SanitisePaintPattern (benchmark::State& state)
{
    auto p = std::make_unique<nib::PaintPattern>();
    nib::resetPattern (*p);
    for (auto& lane : p->lane)
        lane.on = lane.start = 0x0F0F0F0F;
    for (auto _ : state)
    {
        nib::sanitise (*p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_SanitisePaintPattern);

// The store compares a pattern with its snapshot at the end of every gesture.
void BM_SlicePatternEquality (benchmark::State& state)
{
    auto a = std::make_unique<nib::SlicePattern>();
    auto b = std::make_unique<nib::SlicePattern>(*a);
    for (auto _ : state)
        benchmark::DoNotOptimize (*a == *b);
}
BENCHMARK (BM_SlicePatternEquality);

void BM_BankDefaultConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto bank = std::make_unique<nib::Bank>();
        benchmark::DoNotOptimize (bank.get());
    }
}
BENCHMARK (BM_BankDefaultConstruction);

} // namespace
