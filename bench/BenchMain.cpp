// The one main of frayloom_bench; each bench/*.cpp registers its benchmarks, statically or from here.
#include <benchmark/benchmark.h>

void registerPresetBenchmarks();

int main (int argc, char** argv)
{
    registerPresetBenchmarks();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
