// The scan's smooth material and the click measure made for it: the sources are as loud as a mastered
// track and have no edge of their own, and a step of 0.01 on any of them stands out where it lies.

#include "kit/ClickScan.h"
#include "kit/Clicks.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr double kFs = 48000.0;

// The largest reading of a stretch of one channel, away from its first and last 0.1 s.
kit::Spike worstInside (const kit::Buffer& x)
{
    const int margin = (int) (0.1 * kFs);
    const auto profile = kit::smoothClickProfile (x);
    return kit::worst (profile, margin, (int) x.size() - margin);
}

} // namespace

TEST (SmoothMaterial, SourcesAreLoudSmoothAndApartLeftAndRight)
{
    const int n = 4 * (int) kFs;
    const auto sweep = kit::scanMaterial (kit::Material::sweep, kFs, n);
    const auto tones = kit::scanMaterial (kit::Material::tones, kFs, n);
    const auto bass = kit::scanMaterial (kit::Material::bass, kFs, n);

    EXPECT_NEAR (kit::peakDb (sweep.left), -6.0, 0.1);
    EXPECT_NEAR (kit::peakDb (tones.left), -6.0, 0.1);
    EXPECT_NEAR (kit::peakDb (tones.right), -6.0, 0.1);
    EXPECT_NEAR (kit::peakDb (bass.left), -3.0, 0.1);

    // The sweep glides from 40 Hz to 16 kHz: a tenth of the way through it is at 40 * 400^0.1 = 73 Hz.
    const auto early = std::span<const float> (sweep.left).subspan ((size_t) (0.4 * kFs), 2400);
    EXPECT_NEAR (kFs / kit::period (early), 73.0, 3.0);
    // Different notes left and right: A3 and E4 on the left, C#4 and A4 on the right.
    const auto held = std::span<const float> (tones.left).subspan ((size_t) kFs, (size_t) kFs);
    const auto heldRight = std::span<const float> (tones.right).subspan ((size_t) kFs, (size_t) kFs);
    EXPECT_GT (kit::toneDb (held, 220.0, kFs), -16.0);
    EXPECT_LT (kit::toneDb (held, 440.0, kFs), -60.0);
    EXPECT_GT (kit::toneDb (heldRight, 440.0, kFs), -16.0);
    EXPECT_LT (kit::toneDb (heldRight, 220.0, kFs), -60.0);
    // The tones end in a fade at three quarters of the material and stay silent after it.
    EXPECT_EQ (kit::peak (std::span<const float> (tones.left).subspan ((size_t) (3 * n / 4))), 0.0);
    // The bass line is sub-heavy: its first note, A1, holds far more at 55 Hz than at 1 kHz.
    const auto firstNote = std::span<const float> (bass.left).subspan ((size_t) (0.06 * kFs), (size_t) (0.18 * kFs));
    EXPECT_GT (kit::toneDb (firstNote, 55.0, kFs), -8.0);
    EXPECT_LT (kit::toneDb (firstNote, 990.0, kFs), -50.0);
}

TEST (SmoothMaterial, PredictorMeasureCatchesAStepOfOneHundredthOnEverySource)
{
    const int n = 4 * (int) kFs;
    struct Case
    {
        kit::Material material;
        double at;  // [s] where the step goes: on the tones and the bass line, and on the sweep low and high
    };
    const Case cases[] = { { kit::Material::sweep, 0.7 }, { kit::Material::sweep, 3.85 },  // 113 Hz and 12.5 kHz
                           { kit::Material::tones, 1.3 }, { kit::Material::bass, 1.3 }, { kit::Material::bass, 2.1 } };
    for (const auto& c : cases)
    {
        const auto clean = kit::scanMaterial (c.material, kFs, n).left;
        const std::string what = std::string (kit::materialName (c.material)) + " at " + std::to_string (c.at) + " s";
        EXPECT_LT (worstInside (clean).measure, 1.5) << what;

        auto stepped = clean;
        const int at = (int) (c.at * kFs);
        for (int i = at; i < n; ++i)
            stepped[(size_t) i] += 0.01f;
        const auto events = kit::above (kit::smoothClickProfile (stepped), 3.0);
        ASSERT_EQ (events.size(), 1u) << what;
        EXPECT_NEAR (events[0].at, at, 2) << what;
        EXPECT_GT (events[0].measure, 8.0) << what;
        // At least the step; on a high sine the predictor's own swing adds up to twice as much again.
        EXPECT_GT (events[0].size, 0.009) << what;
        EXPECT_LT (events[0].size, 0.03) << what;
    }
}

// Where the third difference reads a high sine as its own edge, the predictor still finds the step.
TEST (SmoothMaterial, ThirdDifferenceMissesWhatThePredictorFindsOnAHighSine)
{
    const int n = (int) kFs, at = n / 2;
    auto x = kit::sine (12000.0, kFs, n, 0.5f);
    for (int i = at; i < n; ++i)
        x[(size_t) i] += 0.01f;
    EXPECT_LT (kit::worst (kit::clickProfile (x)).measure, 1.5);
    const auto found = kit::worst (kit::smoothClickProfile (x));
    EXPECT_GT (found.measure, 8.0);
    EXPECT_NEAR (found.at, at, 2);
}
