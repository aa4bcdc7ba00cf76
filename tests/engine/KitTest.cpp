// The test kit measures what the engine tests rely on; these pin the measures themselves.

#include "kit/AllocTrap.h"
#include "kit/ClickScan.h"
#include "kit/Clicks.h"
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

// The scan's chord reads low on both measures; a one-sample jump and a short burst above 12 kHz, each
// far quieter than the chord, read far above the limits (3 times the envelope, 20 dB) at their place;
// a gain change over 3 ms, as an effect's gate makes, is no click.
TEST (Kit, ClickAndBurstMeasuresFindPlantedFaultsOnTheChord)
{
    const double fs = 48000.0;
    const int n = 2 * 48000, at = 30000;
    const auto chord = kit::scanChord (fs, n);
    auto settled = [&] (const kit::Buffer& x) { return std::span<const float> (x).subspan (4800); };  // past the fade-in
    auto near = [&] (const kit::Spike& s, int where) { return std::abs (4800 + s.at - where) <= 64; };

    EXPECT_LT (kit::worst (kit::clickProfile (settled (chord))).measure, 2.0);
    EXPECT_LT (kit::worst (kit::burstProfile (settled (chord), fs)).measure, 6.0);

    auto step = chord;
    for (int i = at; i < n; ++i)
        step[(size_t) i] += 0.1f;  // a quarter of the chord's peak
    const auto clicks = kit::above (kit::clickProfile (settled (step)), 3.0);
    ASSERT_EQ (clicks.size(), 1u);
    EXPECT_TRUE (near (clicks[0], at)) << clicks[0].at;
    EXPECT_GT (clicks[0].measure, 6.0);
    const auto stepBursts = kit::above (kit::burstProfile (settled (step), fs), 20.0);
    ASSERT_EQ (stepBursts.size(), 1u);
    EXPECT_TRUE (near (stepBursts[0], at));

    auto burst = chord;
    for (int i = 0; i < 64; ++i)  // 1.3 ms of 15 kHz at -32 dB under the chord's peak
        burst[(size_t) (at + i)] += 0.01f * (float) (std::sin (2.0 * M_PI * 15000.0 * i / fs) * (0.5 - 0.5 * std::cos (2.0 * M_PI * i / 63.0)));
    const auto bursts = kit::above (kit::burstProfile (settled (burst), fs), 20.0);
    ASSERT_EQ (bursts.size(), 1u);
    EXPECT_TRUE (near (bursts[0], at + 32));
    EXPECT_GT (bursts[0].measure, 30.0);

    auto ramp = chord;
    for (int i = at; i < n; ++i)
        ramp[(size_t) i] *= (float) (1.0 - 0.75 * std::min (1.0, (i - at) / (0.003 * fs)));
    EXPECT_LT (kit::worst (kit::clickProfile (settled (ramp))).measure, 2.0);
    EXPECT_TRUE (kit::above (kit::burstProfile (settled (ramp), fs), 20.0).empty());
}
