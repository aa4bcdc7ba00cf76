#include "engine/fx/Echo.h"

#include "engine/fx/FxProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

struct EchoSetting
{
    double time, feedback, tone = 0.0, cross = 0.0, spread = 0.0;
};

kit::Stereo echoed (const EchoSetting& s, const kit::Stereo& input)
{
    return fxprobe::render<Echo> (kFs, input, [&] (Echo& e) { e.set (s.time, s.feedback, s.tone, s.cross, s.spread); });
}

std::vector<int> repeats (const kit::Buffer& x)
{
    return kit::onsets (x, 1e-3f, 100);
}

} // namespace

TEST (Echo, FirstRepeatLandsOnTheDivisionAndFeedbackSetsTheRatio)
{
    // A dotted eighth at 120 BPM: 0.375 s = 18000 samples. Wet only: nothing before the first repeat.
    const auto out = echoed ({ 0.375, 0.5 }, kit::dual (kit::impulse (60000, 0, 0.5f)));
    EXPECT_EQ (kit::onset (out.left, 0.0f), 18000);
    EXPECT_EQ (out.left[18000], 0.5f);
    EXPECT_EQ (out.right[18000], 0.5f);
    // Each pass scales by feedback x 1.02.
    EXPECT_NEAR (out.left[36000] / out.left[18000], 0.51, 1e-6);
    EXPECT_NEAR (out.left[54000] / out.left[36000], 0.51, 1e-6);
    EXPECT_EQ (repeats (out.left), (std::vector<int> { 18000, 36000, 54000 }));
}

TEST (Echo, SpreadLengthensTheRightDelayUpToThreeSeconds)
{
    auto out = echoed ({ 0.25, 0.0, 0.0, 0.0, 1.0 }, kit::dual (kit::impulse (24000, 0, 0.5f)));
    EXPECT_EQ (kit::onset (out.left, 0.0f), 12000);
    EXPECT_EQ (kit::onset (out.right, 0.0f), 18000);

    // 3 s is the limit of both sides; beyond it and below 1 ms the time is held.
    out = echoed ({ 5.0, 0.0, 0.0, 0.0, 1.0 }, kit::dual (kit::impulse (150000, 0, 0.5f)));
    EXPECT_EQ (kit::onset (out.left, 0.0f), 144000);
    EXPECT_EQ (kit::onset (out.right, 0.0f), 144000);
    out = echoed ({ 0.0002, 0.0 }, kit::dual (kit::impulse (200, 0, 0.5f)));
    EXPECT_EQ (kit::onset (out.left, 0.0f), 48);
}

TEST (Echo, FullCrossPingPongs)
{
    // Cross 1: the input enters A as a mono sum (x 0.7071) and the repeats alternate A, B, A.
    const auto out = echoed ({ 0.1, 0.5, 0.0, 1.0 }, kit::Stereo (kit::impulse (20000, 0, 0.5f), kit::Buffer (20000, 0.0f)));
    EXPECT_EQ (repeats (out.left), (std::vector<int> { 4800, 14400 }));
    EXPECT_EQ (repeats (out.right), (std::vector<int> { 9600, 19200 }));
    EXPECT_NEAR (out.left[4800], 0.5 * 0.5 * 1.4142, 1e-6);
    EXPECT_NEAR (out.right[9600], out.left[4800] * 0.51, 1e-6);
}

TEST (Echo, ToneFiltersTheRepeatsButNeverTheFirstEcho)
{
    const auto dark = echoed ({ 0.1, 0.7, -1.0 }, kit::dual (kit::impulse (20000, 0, 0.5f)));
    EXPECT_EQ (dark.left[4800], 0.5f);
    EXPECT_LT (dark.left[9600], 0.1f);  // smeared by the ~770 Hz low-pass
    // |0.8 x tone| below 0.01: unfiltered.
    const auto plain = echoed ({ 0.1, 0.7, 0.01 }, kit::dual (kit::impulse (20000, 0, 0.5f)));
    EXPECT_NEAR (plain.left[9600], 0.5 * 0.714, 1e-6);
}

TEST (Echo, FeedbackAtOneRepeatsForeverHeldByTheSoftLimit)
{
    kit::Stereo io (kit::noise (48000 * 8, 5, 0.9f), kit::noise (48000 * 8, 6, 0.9f));
    for (size_t i = 4800; i < io.left.size(); ++i)
        io.left[i] = io.right[i] = 0.0f;
    const auto out = echoed ({ 0.2, 1.0 }, io);
    const auto last = fxprobe::tail (out.left, 48000);
    EXPECT_GT (kit::rms (last), 0.1);
    EXPECT_LE (kit::peak (out.left), 1.3);
    EXPECT_LE (kit::peak (out.right), 1.3);
}

TEST (Echo, TimeChangesFadeOneAtATime)
{
    Echo e;
    e.prepare (kFs);
    e.set (0.1, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ (e.delay, 4800.0);
    EXPECT_EQ (e.fadePosition, 1.0);

    e.set (0.1 + 0.4 / kFs, 0.0, 0.0, 0.0, 0.0);  // within half a sample: ignored
    EXPECT_EQ (e.delay, 4800.0);

    e.set (0.2, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ (e.delay, 9600.0);
    EXPECT_EQ (e.previousDelay, 4800.0);
    EXPECT_EQ (e.fadePosition, 0.0);

    e.set (0.3, 0.0, 0.0, 0.0, 0.0);  // during the fade: not taken
    EXPECT_EQ (e.delay, 9600.0);

    kit::Stereo io (1424);
    kit::processInPieces (e, io);
    EXPECT_LT (e.fadePosition, 1.0);
    kit::Stereo rest (32);
    kit::processInPieces (e, rest);
    EXPECT_EQ (e.fadePosition, 1.0);  // 30 ms
    e.set (0.3, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ (e.delay, 14400.0);
}

TEST (Echo, TimeChangeCrossfadesTheTwoTaps)
{
    // A steady tone written long ago is read at both delays; halfway through the fade both taps weigh
    // the same (smoothstep at 0.5).
    Echo e;
    e.prepare (kFs);
    kit::Stereo io = kit::dual (kit::sine (375, kFs, 48000, 0.5f));
    fxprobe::run (e, io, [&] (int) { e.set (0.1, 0.0, 0.0, 0.0, 0.0); });
    e.set (0.1 + 64.0 / kFs, 0.0, 0.0, 0.0, 0.0);  // 375 Hz has a 128-sample period: the taps are opposite
    kit::Stereo more = kit::dual (kit::sine (375, kFs, 48000, 0.5f));
    kit::processInPieces (e, more);
    EXPECT_NEAR (std::abs (more.left[720]), 0.0, 1e-3);
    EXPECT_GT (kit::peak (std::span<const float> (more.left).subspan (1500, 400)), 0.49);
}

TEST (Echo, TimeChangeFadesAlongASmoothstep)
{
    // The same opposite taps: sample k of the fade is old + (new - old) x smoothstep (k / 1440), so the
    // steady tone dips as 1 - 2 smoothstep. A quarter of the way in it keeps 0.6875 of its level (a
    // straight fade would keep 0.5), three quarters in it is back at 0.6875 with the sign turned.
    Echo e;
    e.prepare (kFs);
    kit::Stereo io = kit::dual (kit::sine (375, kFs, 48000, 0.5f));
    fxprobe::run (e, io, [&] (int) { e.set (0.1, 0.0, 0.0, 0.0, 0.0); });
    e.set (0.1 + 64.0 / kFs, 0.0, 0.0, 0.0, 0.0);
    kit::Stereo more = kit::dual (kit::sine (375, kFs, 48000, 0.5f));
    kit::processInPieces (e, more);

    constexpr double kFade = 0.03 * kFs;  // 1440 samples
    const auto tone = [] (int k) { return 0.5 * std::sin (6.283185307179586 * k / 128.0); };
    for (double at : { 0.25, 0.75, 0.125, 0.875 })
    {
        // One period of the tone around the point, sample by sample.
        const int centre = (int) (at * kFade);
        for (int k = centre - 64; k < centre + 64; ++k)
        {
            const double w = k / kFade;
            const double weight = w * w * (3.0 - 2.0 * w);
            const double older = tone (k - 4800), newer = tone (k - 4864);
            ASSERT_NEAR (more.left[(size_t) k], older + (newer - older) * weight, 1e-5) << at << " of the fade, sample " << k;
            ASSERT_NEAR (more.right[(size_t) k], more.left[(size_t) k], 1e-7);
        }
    }
    // Done after 30 ms: only the new tap.
    for (int k = 1440; k < 1700; ++k)
        ASSERT_NEAR (more.left[(size_t) k], tone (k - 4864), 1e-5) << "sample " << k;
}

TEST (Echo, ResetSilencesTheLines)
{
    Echo e;
    e.prepare (kFs);
    kit::Stereo io = kit::dual (kit::noise (9600, 5, 0.5f));
    fxprobe::run (e, io, [&] (int) { e.set (0.05, 0.9, 0.3, 0.5, 0.5); });
    e.reset();
    kit::Stereo silence (9600);
    fxprobe::run (e, silence, [&] (int) { e.set (0.05, 0.9, 0.3, 0.5, 0.5); });
    EXPECT_EQ (kit::peak (silence.left), 0.0);
    EXPECT_EQ (kit::peak (silence.right), 0.0);
}

TEST (Echo, NonFiniteSettingsFallToTheLowerLimits)
{
    const double nan = std::nan ("");
    const auto out = echoed ({ nan, nan, 0.0, nan, nan }, kit::dual (kit::impulse (200, 0, 0.5f)));
    EXPECT_TRUE (kit::allFinite (out.left));
    EXPECT_EQ (kit::onset (out.left, 0.0f), 48);  // 1 ms
}

TEST (Echo, ToneModeChangeOnRunningRepeatsLeavesNoStep)
{
    // A bass tone under repeats that a cell or block keeps running while its tone moves into or out of
    // the dead band, or across it: the repeats written from then on reach the output one delay later,
    // and must join the earlier ones without a step. The sample-to-sample curvature (third difference)
    // of a 61 Hz tone is tiny, so a step shows at once (the level stays below the soft limit).
    struct Case { double from, to; };
    for (const Case c : { Case { 0.15, 0.0 }, Case { 0.0, 0.15 }, Case { -0.5, 0.5 }, Case { 0.3, -0.3 } })
    {
        SCOPED_TRACE (testing::Message() << "tone " << c.from << " to " << c.to);
        constexpr int kDelay = 4800, kChange = 48000;
        Echo e;
        e.prepare (kFs);
        kit::Stereo io (kit::sine (61.0, kFs, 72000, 0.1f), kit::sine (77.0, kFs, 72000, 0.1f));
        for (int i = 0; i < 2400; ++i)  // faded in, so that no edge of its own start comes round again
        {
            const auto w = (float) (0.5 - 0.5 * std::cos (M_PI * i / 2400.0));
            io.left[(size_t) i] *= w;
            io.right[(size_t) i] *= w;
        }
        fxprobe::run (e, io, [&] (int pos) { e.set (0.1, 0.6, pos < kChange ? c.from : c.to, 0.0, 0.0); });
        auto curvature = [&] (int from, int to)
        {
            double m = 0.0;
            for (const auto* side : { &io.left, &io.right })
                for (int i = from; i < to; ++i)
                {
                    const auto& x = *side;
                    m = std::max (m, std::abs ((double) x[(size_t) i] - 3.0 * x[(size_t) i - 1] + 3.0 * x[(size_t) i - 2] - x[(size_t) i - 3]));
                }
            return m;
        };
        // Steady, it reads about 1e-7 (single-precision rounding); a switch of the filter reads 5e-4 to 0.2.
        EXPECT_LT (curvature (kChange, kChange + 3 * kDelay), 1e-5) << "steady: " << curvature (kChange - 2 * kDelay, kChange);
    }
}

TEST (Echo, HeldToneBuildsToTheLoopsSteadyState)
{
    // A held tone meets its own repeats every trip round the loop, whose gain is 1.02 x Feedback: on
    // the comb's peaks (a whole number of periods per trip) it builds to 1/(1 - g) times what enters
    // the line, between them to 1/(1 + g). With full cross feed the input enters A alone as the mono
    // sum (x 1.4142) and a trip runs through both lines, so its gain is g^2 and the peaks lie twice as
    // close: 1.4142/(1 - g^2) and 1.4142/(1 + g^2). Delay 0.1 s, Feedback 0.5: g = 0.51.
    struct Case
    {
        double cross, freq, expected;
    };
    const double g = 0.51;
    for (const Case c : { Case { 0.0, 300.0, 1.0 / (1.0 - g) }, Case { 0.0, 305.0, 1.0 / (1.0 + g) },
                          Case { 1.0, 305.0, 1.4142 / (1.0 - g * g) }, Case { 1.0, 302.5, 1.4142 / (1.0 + g * g) } })
    {
        const auto out = echoed ({ 0.1, 0.5, 0.0, c.cross }, kit::dual (kit::sine (c.freq, kFs, 48000 * 3, 0.1f)));
        const double gain = fxprobe::amplitude (fxprobe::tail (out.left, 24000), c.freq, kFs) / 0.1;
        EXPECT_NEAR (gain, c.expected, 0.01 * c.expected) << "cross " << c.cross << ", " << c.freq << " Hz";
    }
}
