// The test kit measures what the engine tests rely on; these pin the measures themselves.

#include "kit/AllocTrap.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

TEST (Kit, MeasuresReadKnownSignals)
{
    const double fs = 48000.0;
    const auto s = kit::sine (1000.0, fs, 4800, 0.5f);
    EXPECT_NEAR (kit::toneDb (s, 1000.0, fs), -6.0206, 0.01);
    EXPECT_LT (kit::toneDb (s, 3000.0, fs), -80.0);
    EXPECT_NEAR (kit::rmsDb (s), -6.0206 - 3.0103, 0.01);
    EXPECT_NEAR (kit::peakDb (s), -6.0206, 0.01);
    EXPECT_NEAR (kit::period (kit::sine (480.0, fs, 4800)), 100.0, 1e-3);
    EXPECT_NEAR (kit::toneDb (kit::sine (27.3, fs, 24000), 27.3, fs), 0.0, 0.01);  // fractional cycles
    EXPECT_EQ (kit::rmsDb (kit::dc (10, 0.0f)), -300.0);

    auto clicks = kit::impulse (1000, 100);
    clicks[500] = -1.0f;
    clicks[501] = 1.0f;
    EXPECT_EQ (kit::onset (clicks, 0.5f), 100);
    EXPECT_EQ (kit::onset (clicks, 0.5f, 101), 500);
    EXPECT_EQ (kit::onsets (clicks, 0.5f, 10), (std::vector<int> { 100, 500 }));
    EXPECT_FALSE (kit::allFinite (kit::Buffer { 0.0f, std::numeric_limits<float>::infinity() }));

    const auto n = kit::noise (64, 9);
    EXPECT_TRUE (kit::samplesEqual (n, kit::noise (64, 9)));
    auto off = n;
    off[17] += 1e-3f;
    const auto r = kit::samplesEqual (n, off);
    EXPECT_FALSE (r);
    EXPECT_NE (std::string (r.message()).find ("sample 17"), std::string::npos);
    EXPECT_TRUE (kit::samplesEqual (n, off, 2e-3f));
    EXPECT_GT (kit::peak (n), 0.9);
    EXPECT_LE (kit::peak (n), 1.0);
}

TEST (Kit, ClickRatioFindsAStepThatItsSurroundingsDoNotExplain)
{
    // The dry chord reads about 1.5 (its own wave shape); a one-sample step of a tenth of its peak, well
    // inside a window, reads far above 3 and is placed where it happens.
    const double fs = 48000.0;
    auto chord = kit::sawChord ({ 110.0, 130.81, 164.81 }, fs, 48000, 0.5f, 3000.0);
    const auto dry = kit::clickRatio (chord);
    EXPECT_GT (dry.ratio, 1.0);
    EXPECT_LT (dry.ratio, 2.0);
    for (size_t i = 20000; i < chord.size(); ++i)
        chord[i] += 0.05f;
    const auto step = kit::clickRatio (chord);
    EXPECT_GT (step.ratio, 3.0);
    EXPECT_NEAR (step.at, 20000, 2);
    EXPECT_EQ (kit::clickRatio (kit::dc (8192, 0.0f)).ratio, 0.0) << "silence has no clicks";
}

namespace
{
void* volatile sink = nullptr;  // keeps the compiler from eliding allocations
}

TEST (Kit, AllocTrapCountsOnlyItsThreadWhileArmed)
{
    auto before = std::make_unique<int> (1);  // outside any trap: not counted
    {
        kit::AllocTrap trap;
        EXPECT_EQ (trap.allocations(), 0);
        auto v = std::make_unique<std::vector<int>> (100);
        sink = v->data();
        EXPECT_EQ (trap.allocations(), 2);
        {
            kit::AllocTrap inner;
            before.reset();
            EXPECT_EQ (inner.allocations(), 0);
            EXPECT_EQ (inner.frees(), 1);
        }
        EXPECT_EQ (trap.frees(), 1);

        const auto beforeThread = trap.allocations();
        std::thread other ([] {
            for (int i = 0; i < 100; ++i)
            {
                auto p = std::make_unique<double[]> (64);
                sink = p.get();
            }
        });
        other.join();
        // Starting the thread costs this thread a few allocations; the thread's own are never counted.
        EXPECT_LT (trap.allocations() - beforeThread, 10);

        if (kit::AllocTrap::watchesMalloc())
        {
            const auto start = trap.allocations();
            sink = std::malloc (32);
            EXPECT_EQ (trap.allocations(), start + 1);
            std::free (sink);
        }
    }
    kit::AllocTrap after;
    EXPECT_EQ (after.allocations(), 0);
}
