#pragma once

// Runs work(i) for i in 0..count-1 on up to `jobs` threads, each taking the next index as it finishes
// one: for test tools that render many independent things (every preset, every pattern).

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kit
{

template <typename Work>
void forEachParallel (int count, int jobs, Work&& work)
{
    std::atomic<int> next { 0 };
    auto run = [&]
    {
        for (int i = next++; i < count; i = next++)
            work (i);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::clamp (jobs, 1, std::max (count, 1)); ++t)
        threads.emplace_back (run);
    run();
    for (auto& t : threads)
        t.join();
}

// Four threads, or fewer on a smaller machine: the tools share the machine with the build and other tests.
inline int defaultJobs() { return (int) std::clamp (std::thread::hardware_concurrency(), 1u, 4u); }

} // namespace kit
