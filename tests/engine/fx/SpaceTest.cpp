#include "engine/fx/Space.h"
#include "engine/Slot.h"

#include "engine/fx/FxProbe.h"
#include "kit/Clicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

struct SpaceSetting
{
    double size = 0.5, decay = 2.0, tone = 0.0, predelayMs = 0.0, width = 1.0;
};

kit::Stereo reverbed (const SpaceSetting& s, const kit::Stereo& input, double fs = kFs)
{
    return fxprobe::render<Space> (fs, input, [&] (Space& sp) { sp.set (s.size, s.decay, s.tone, s.predelayMs, s.width); });
}

kit::Stereo burst (int total, int length)
{
    kit::Stereo io (kit::noise (total, 3, 0.5f), kit::noise (total, 4, 0.5f));
    for (int i = length; i < total; ++i)
        io.left[(size_t) i] = io.right[(size_t) i] = 0.0f;
    return io;
}

// Time for the level to fall by 60 dB, fitted from the -5 to -35 dB part of the decay after a burst.
double measuredDecay (const kit::Stereo& out, int from)
{
    const int window = 480;
    std::vector<double> db;
    for (int i = from; i + window <= out.size(); i += window)
        db.push_back (kit::toDb (kit::rms (std::span<const float> (out.left).subspan ((size_t) i, window))));
    const double top = db.front();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (size_t k = 0; k < db.size(); ++k)
    {
        if (db[k] > top - 5.0 || db[k] < top - 35.0)
            continue;
        const double t = (double) k * window / kFs;
        sx += t; sy += db[k]; sxx += t * t; sxy += t * db[k];
        ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope;
}

} // namespace

TEST (Space, SilentUntilFed)
{
    const auto out = reverbed ({}, kit::Stereo (9600));
    EXPECT_EQ (kit::peak (out.left), 0.0);
    EXPECT_EQ (kit::peak (out.right), 0.0);
}

TEST (Space, FirstReflectionComesAfterPredelayAndTheShortestLine)
{
    // Predelay p samples delays by p - 1; the shortest line (29.7 ms x size factor) modulates by up to
    // 0.6 x 0.00022 fs = 6.3 samples.
    struct Case { double size, predelayMs, factor; };
    for (const Case c : { Case { 0.0, 0.0, 0.35 }, Case { 1.0, 0.0, 1.7 }, Case { 0.0, 100.0, 0.35 } })
    {
        const auto out = reverbed ({ c.size, 2.0, 0.0, c.predelayMs, 1.0 }, kit::dual (kit::impulse (9600, 0, 1.0f)));
        const double pre = std::max (2.0, c.predelayMs * 0.001 * kFs) - 1.0;
        const double expected = pre + 0.0297 * kFs * c.factor;
        const int first = std::min (kit::onset (out.left, 1e-7f), kit::onset (out.right, 1e-7f));
        EXPECT_NEAR (first, expected, 9.0) << "size " << c.size << " predelay " << c.predelayMs;
    }
}

TEST (Space, DecayFollowsTheSetting)
{
    // The lines fall by 60 dB in the Decay time; the damping and low-cut filters take a little more, so
    // the measured decay comes out somewhat shorter than the setting.
    for (double decay : { 1.0, 3.0 })
    {
        const auto out = reverbed ({ 0.5, decay, 0.0, 0.0, 1.0 }, burst ((int) (kFs * (decay * 1.2 + 0.4)), 4800));
        const double t = measuredDecay (out, 9600);
        EXPECT_GT (t, 0.65 * decay) << decay;  // measured 0.87 and 0.77 of the setting
        EXPECT_LT (t, 1.0 * decay) << decay;
    }
}

TEST (Space, DecayBelowFiftyMillisecondsActsAsFifty)
{
    const auto in = burst (9600, 2000);
    EXPECT_TRUE (kit::samplesEqual (reverbed ({ 0.5, 0.05 }, in), reverbed ({ 0.5, 0.001 }, in)));
}

TEST (Space, WidthZeroIsMono)
{
    const auto out = reverbed ({ 0.7, 2.0, 0.0, 0.0, 0.0 }, burst (24000, 4800));
    EXPECT_TRUE (kit::samplesEqual (out.left, out.right));
    const auto wide = reverbed ({ 0.7, 2.0, 0.0, 0.0, 1.0 }, burst (24000, 4800));
    EXPECT_FALSE (kit::samplesEqual (wide.left, wide.right));
}

TEST (Space, ToneDarkensOrBrightensTheTail)
{
    auto tilt = [] (double tone)
    {
        const auto out = reverbed ({ 0.5, 2.0, tone, 0.0, 1.0 }, burst (48000, 4800));
        const auto x = std::span<const float> (out.left).subspan (14400, 16384);
        return fxprobe::amplitudeDb (x, 6000, kFs) - fxprobe::amplitudeDb (x, 300, kFs);
    };
    const double dark = tilt (-1.0), neutral = tilt (0.0), bright = tilt (1.0);
    EXPECT_LT (dark, neutral - 10.0);
    EXPECT_GT (bright, neutral + 6.0);
}

TEST (Space, TailDiesAndResetClears)
{
    const auto out = reverbed ({ 0.5, 1.0, 0.0, 0.0, 1.0 }, burst (48000 * 4, 4800));
    EXPECT_LT (kit::peak (fxprobe::tail (out.left, 4800)), 3e-6);

    Space sp;
    sp.prepare (kFs);
    kit::Stereo io = burst (9600, 9600);
    fxprobe::run (sp, io, [&] (int) { sp.set (0.9, 10.0, 0.0, 50.0, 1.0); });
    sp.reset();
    kit::Stereo silence (4800);
    fxprobe::run (sp, silence, [&] (int) { sp.set (0.9, 10.0, 0.0, 50.0, 1.0); });
    EXPECT_EQ (kit::peak (silence.left), 0.0);
}

// Each line answers an impulse with the same diffused burst (the input all-passes' response, damped in
// the line), delayed by the line's length and scaled by its gain. The left input feeds the even lines and
// the right input the odd ones; the mid of the two outputs carries lines 0, 3 and 6 and the side the other
// five, with the signs of the output matrix. So a left impulse's mid holds line 0 alone until line 0's own
// second pass, and a right impulse's mid line 3 alone until line 1 comes back through line 0. Taken as a
// template, that burst finds every other line of the same input at its own delay (a matched filter: the
// all-passes keep the burst from resembling itself shifted), with its sign and its share of the gain.
// Lines reading at another line's delay leave their places empty.
TEST (Space, EachOfTheEightLinesAnswersAtItsOwnDelay)
{
    constexpr double kLineMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 71.3, 79.9 };
    const double sizeFactor = 1.7, decay = 1.0;  // size 1
    // Delay of line j for a sample arriving at n (modulation phase 0.47 n / fs), and its feedback gain.
    auto delayOf = [&] (int j, double n)
    {
        const double m = (j % 2 == 0 ? 0.6 : 1.0) * 0.00022 * kFs;
        return kLineMs[j] * 0.001 * kFs * sizeFactor + std::sin (2.0 * M_PI * (0.47 * n / kFs + j / 8.0)) * m;
    };
    // Predelay 0 acts as 2 samples: 1 sample through its line, then the line.
    auto arrivalOf = [&] (int j) { return 1.0 + delayOf (j, 1.0 + kLineMs[j] * 0.001 * kFs * sizeFactor); };
    auto gainOf = [&] (int j) { return std::pow (0.001, kLineMs[j] * 0.001 * kFs * sizeFactor / (decay * kFs)); };
    // Mid (left + right) / 2 and side (left - right) / 2 signs of each line.
    constexpr int kMid[8] = { 1, 0, 0, 1, 0, 0, -1, 0 };
    constexpr int kSide[8] = { 0, -1, 1, 0, -1, 1, 0, -1 };

    struct Input
    {
        bool left;
        int reference;                // the line alone in the mid at first
        std::vector<int> others;
        double templateEnd;           // [samples after the reference's arrival] before anything else joins the mid
    };
    const double a0 = arrivalOf (0), a1 = arrivalOf (1), a3 = arrivalOf (3);
    const Input inputs[] = { { true, 0, { 2, 4, 6 }, a0 - 16.0 }, { false, 3, { 1, 5, 7 }, a0 + a1 - a3 - 16.0 } };
    for (const auto& in : inputs)
    {
        SCOPED_TRACE (in.left ? "left impulse" : "right impulse");
        const int n = 12000;
        kit::Stereo io (n);
        (in.left ? io.left : io.right)[0] = 1.0f;
        const auto out = reverbed ({ 1.0, decay, 0.0, 0.0, 1.0 }, io);
        std::vector<double> mid ((size_t) n), side ((size_t) n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            mid[i] = 0.5 * (out.left[i] + out.right[i]);
            side[i] = 0.5 * (out.left[i] - out.right[i]);
        }

        const double arrival = arrivalOf (in.reference);
        const int first = kit::onset (std::vector<float> (mid.begin(), mid.end()), 1e-6f);
        EXPECT_NEAR (first, arrival, 3.0);

        const int k0 = (int) arrival - 8, length = (int) in.templateEnd;
        double energy = 0.0;
        for (int i = 0; i < length; ++i)
            energy += mid[(size_t) (k0 + i)] * mid[(size_t) (k0 + i)];
        auto shareAt = [&] (const std::vector<double>& x, int lag)
        {
            double s = 0.0;
            for (int i = 0; i < length && k0 + lag + i < n; ++i)
                s += x[(size_t) (k0 + lag + i)] * mid[(size_t) (k0 + i)];
            return s / energy;
        };
        for (int j : in.others)
        {
            SCOPED_TRACE (testing::Message() << "line " << j);
            const double lag = arrivalOf (j) - arrival;
            const auto& x = kMid[j] != 0 ? mid : side;
            const int sign = kMid[j] != 0 ? kMid[j] : kSide[j];
            double best = 0.0;
            for (int l = (int) std::round (lag) - 3; l <= (int) std::round (lag) + 3; ++l)
                if (std::abs (shareAt (x, l)) > std::abs (best))
                    best = shareAt (x, l);
            const double expected = sign * gainOf (j) / gainOf (in.reference);
            EXPECT_GT (best / expected, 0.6) << "found " << best << " where " << expected << " was expected";
            EXPECT_LT (best / expected, 1.15) << "found " << best << " where " << expected << " was expected";
        }
    }
}

// A send that rang out and fell asleep is woken by its next cell or block. Where, within the owner's
// piece, it fell asleep must not show in what it plays after the wake: the owner cuts pieces at the host's
// block boundaries, and the host's block size is no part of the sound.
TEST (Space, WokenSendSoundsTheSameWhateverThePiecesWere)
{
    constexpr int kTail = 28800;              // 0.6 s, as its owners give
    constexpr int kWake = 48000 * 4;          // a sample where every piece size below starts a piece
    const int total = kWake + 24000;
    kit::Stereo input (total);
    const auto burst = kit::noise (4800, 7, 0.5f);
    std::copy (burst.begin(), burst.end(), input.left.begin());
    std::copy (burst.begin(), burst.end(), input.right.begin());
    const auto toneL = kit::sine (2500.0, kFs, total - kWake, 0.5f), toneR = kit::sine (3100.0, kFs, total - kWake, 0.5f);
    std::copy (toneL.begin(), toneL.end(), input.left.begin() + kWake);
    std::copy (toneR.begin(), toneR.end(), input.right.begin() + kWake);

    auto play = [&] (int piece)
    {
        Space space;
        space.prepare (kFs);
        Slot slot;
        slot.prepare (kFs);
        slot.setMix (1.0);
        kit::Stereo io = input;
        bool slept = false;
        for (int pos = 0; pos < total; pos += piece)
        {
            const int n = std::min (piece, total - pos);
            slot.setOpen (pos < 4800 || pos >= kWake);
            space.set (0.8, 1.0, -0.1, 0.0, 1.0);
            slot.send (space, io.left.data() + pos, io.right.data() + pos, n, kTail);
            slept = slept || slot.asleep;
        }
        EXPECT_TRUE (slept) << "pieces of " << piece;
        return io;
    };
    const auto reference = play (16);
    for (int piece : { 1, 5, 15 })
    {
        const auto out = play (piece);
        // Before the sleep they agree exactly; the tail's last traces, below 3e-6, end a piece later or
        // sooner.
        EXPECT_TRUE (kit::samplesEqual (reference.slice (0, kWake), out.slice (0, kWake), 3e-6f)) << "pieces of " << piece;
        EXPECT_TRUE (kit::samplesEqual (reference.slice (kWake, total - kWake), out.slice (kWake, total - kWake), 1e-6f))
            << "pieces of " << piece;
    }
}

// A block that starts again sets its Decay back from where its modulator took it: the tail must fade to
// its new length, not drop in level at once. Held tones, different left and right, decay 12 s -> 4 s: the
// lines' gains fall by up to 5 %, so a gain that steps writes a step of a few hundredths into the tail.
TEST (Space, ANewDecayFadesTheTailInsteadOfSteppingIt)
{
    constexpr int kChange = 48000 * 3;
    const int total = kChange + 48000;
    const kit::Stereo input (kit::sine (220.0, kFs, total, 0.5f), kit::sine (329.63, kFs, total, 0.5f));
    Space space;
    space.prepare (kFs);
    kit::Stereo out = input;
    fxprobe::run (space, out, [&] (int pos) { space.set (0.8, pos >= kChange ? 4.0 : 12.0, 0.0, 0.0, 1.0); });

    // The measure hears a step of 0.01 planted in this very tail.
    auto planted = out.left;
    for (int i = kChange - 24000; i < total; ++i)
        planted[(size_t) i] += 0.01f;
    const auto plantedReading = kit::worst (kit::smoothClickProfile (planted), kChange - 25024, kChange - 22976);
    ASSERT_GT (plantedReading.measure, 5.0);

    for (const auto* channel : { &out.left, &out.right })
    {
        const auto profile = kit::smoothClickProfile (*channel);
        const auto atChange = kit::worst (profile, kChange - 1024, kChange + 2048);
        const auto before = kit::worst (profile, 48000, kChange - 4096);
        EXPECT_LT (atChange.size, 0.002) << "departure " << atChange.measure << "x at sample " << atChange.at;
        EXPECT_LT (atChange.measure, 3.0) << "before it: " << before.measure << "x";
    }
}
