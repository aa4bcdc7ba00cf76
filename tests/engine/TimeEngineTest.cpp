#include <gtest/gtest.h>

#include "engine/TimeEngine.h"
#include "model/Rng.h"

#include <cmath>
#include <vector>

using nib::TimeMode;
using nib::TimeSpec;

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kScale = 1e-4;  // the left channel of frame n holds n * kScale: the output tells where a head read
constexpr float kDc = 0.5f;      // the right channel holds a constant: the output tells the gain

double smoothstep (double x) { return (3.0 - 2.0 * x) * x * x; }

// A ring fed with a position ramp on the left and a constant on the right, and one player reading it.
// Each tick writes the next input frame first, as the owners do.
struct Rig
{
    nib::Ring ring;
    nib::TimePlayer player;

    Rig()
    {
        ring.prepare (1 << 18);
        player.prepare (48000.0);
    }

    float leftOf (int64_t n) const { return static_cast<float> (static_cast<double> (n) * kScale); }

    void prefill (int64_t n)
    {
        while (ring.written < n)
            ring.write (leftOf (ring.written), kDc);
    }

    struct Frame
    {
        float l, r;        // output
        float inL, inR;    // input of that frame
        int64_t newest;    // newest frame of the ring during the tick
        double gain() const { return r / kDc; }
        double pos() const { return l / kScale / gain(); }
    };

    Frame tick()
    {
        Frame f {};
        f.inL = leftOf (ring.written);
        f.inR = kDc;
        ring.write (f.inL, f.inR);
        f.newest = ring.written - 1;
        player.tick (ring, f.inL, f.inR, f.l, f.r);
        return f;
    }

    std::vector<Frame> run (int n)
    {
        std::vector<Frame> out;
        out.reserve (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
            out.push_back (tick());
        return out;
    }

    // A spec for material recorded at `start`, or live material starting at the write head.
    TimeSpec spec (TimeMode mode, bool live, double start = 0.0) const
    {
        TimeSpec s;
        s.mode = static_cast<uint8_t> (mode);
        s.live = live;
        s.start = live ? static_cast<double> (ring.written) : start;
        s.crossfade = 0;
        return s;
    }
};

} // namespace

TEST (TimePlayer, ThroughLiveIsBitExactWithNoLatency)
{
    Rig rig;
    nib::Rng rng (3);
    rig.player.start (TimeSpec {});
    for (int n = 0; n < 1000; ++n)
    {
        const auto l = static_cast<float> (rng.bipolar());
        const auto r = static_cast<float> (rng.bipolar());
        rig.ring.write (l, r);
        float ol, orr;
        rig.player.tick (rig.ring, l, r, ol, orr);
        ASSERT_EQ (ol, l);
        ASSERT_EQ (orr, r);
    }
    EXPECT_EQ (rig.player.elapsed, 1000);
}

TEST (TimePlayer, ThroughRecordedPlaysFromStartAtItsRate)
{
    for (double rate : { 1.0, 0.5, 1.5 })
    {
        Rig rig;
        rig.prefill (20000);
        auto s = rig.spec (TimeMode::Through, false, 5000.0);
        s.rate = rate;
        rig.player.start (s);
        const auto out = rig.run (4000);
        for (int e = 0; e < 4000; e += 37)
            EXPECT_NEAR (out[e].pos(), 5000.0 + rate * e, 0.05) << rate << " " << e;
    }
}

TEST (TimePlayer, RepeatLiveReplaysTheFirstPassWithFades)
{
    Rig rig;
    rig.prefill (20000);
    auto s = rig.spec (TimeMode::Repeat, true);
    const double start = s.start;
    s.length = 12000;
    s.repeatLength = s.repeatEnd = 3000;
    s.fade = 0.2;  // 300-sample edge fades
    s.crossfade = 128;
    rig.player.start (s);
    const auto out = rig.run (12000);

    for (int e = 0; e < 2700; ++e)
    {
        // First pass of live material: the input itself, no fade-in.
        ASSERT_EQ (out[e].l, out[e].inL) << e;
        ASSERT_EQ (out[e].r, out[e].inR) << e;
    }
    for (int e = 2700; e < 3000; e += 13)
        EXPECT_NEAR (out[e].gain(), smoothstep ((3000.0 - e) / 300.0), 1e-5) << e;
    for (int k = 1; k < 4; ++k)
    {
        for (int o = 300; o < 2700; o += 50)
        {
            const auto& f = out[k * 3000 + o];
            EXPECT_NEAR (f.gain(), 1.0, 1e-6);
            EXPECT_NEAR (f.pos(), start + o, 0.02) << "repeat " << k << " offset " << o;
        }
        // Fade-in from the repeat's head.
        EXPECT_NEAR (out[k * 3000 + 150].gain(), smoothstep (0.5), 1e-5);
    }
    EXPECT_EQ (rig.player.repeats, 3);
}

TEST (TimePlayer, RepeatDecayLosesTwelveDbTimesDecayPerRepeat)
{
    Rig rig;
    rig.prefill (20000);
    auto s = rig.spec (TimeMode::Repeat, true);
    s.length = 8000;
    s.repeatLength = s.repeatEnd = 2000;
    s.decay = 0.5;
    rig.player.start (s);
    const auto out = rig.run (8000);
    for (int k = 0; k < 4; ++k)
        for (int o : { 10, 1000, 1990 })
            EXPECT_NEAR (20.0 * std::log10 (out[k * 2000 + o].gain()), -6.0 * k, 1e-3) << k << " " << o;

    // Over the cell instead: -48 x decay dB at the cell's end.
    Rig rig2;
    rig2.prefill (20000);
    s = rig2.spec (TimeMode::Repeat, true);
    s.length = 8000;
    s.repeatLength = s.repeatEnd = 2000;
    s.decay = 0.25;
    s.decayOverCell = true;
    rig2.player.start (s);
    const auto out2 = rig2.run (8000);
    for (int e : { 0, 2000, 4000, 7999 })
        EXPECT_NEAR (20.0 * std::log10 (out2[e].gain()), -12.0 * e / 8000.0, 1e-3) << e;
}

TEST (TimePlayer, RepeatLengthGlidesWithThePositionInTheCell)
{
    for (double curve : { 0.0, 0.5 })
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Repeat, false, 10000.0);
        s.length = 12000;
        s.repeatLength = 3000;
        s.repeatEnd = 750;
        s.repeatCurve = curve;
        rig.player.start (s);
        const auto out = rig.run (12000);

        // Expected repeat heads: each new length is R (End/R)^(u^(2^(-2 curve))), u = head / cell length.
        std::vector<int> heads;
        double head = 0.0, seg = 3000.0;
        while (true)
        {
            head += seg;
            if (head >= 12000.0)
                break;
            heads.push_back (static_cast<int> (std::ceil (head)));
            seg = std::max (3000.0 * std::pow (0.25, std::pow (head / 12000.0, std::pow (2.0, -2.0 * curve))), 4.0);
        }
        std::vector<int> found;
        for (int e = 1; e < 12000; ++e)
            if (out[e].pos() < out[e - 1].pos() - 2.0)
                found.push_back (e);
        EXPECT_EQ (found, heads) << curve;
        for (int h : heads)
            EXPECT_NEAR (out[h].pos(), 10000.0, 0.02);
    }
}

TEST (TimePlayer, RepeatPitchGlidesOverTheCellAndKeepPhaseKeepsTheOvershoot)
{
    Rig rig;
    rig.prefill (60000);
    auto s = rig.spec (TimeMode::Repeat, false, 10000.0);
    s.length = 10000;
    s.repeatLength = s.repeatEnd = 40000;
    s.pitch = 12.0;
    rig.player.start (s);
    const auto out = rig.run (10000);
    // Rate 2^(pitch t / 12), refreshed every 16 samples: sqrt 2 half way through the cell.
    EXPECT_NEAR ((out[5016].pos() - out[5000].pos()) / 16.0, std::pow (2.0, 5000.0 / 10000.0), 0.01);
    EXPECT_NEAR ((out[16].pos() - out[0].pos()) / 16.0, 1.0, 0.01);

    // keepPhase: each repeat restarts at the part of a sample by which the boundary was overshot.
    Rig rig2;
    rig2.prefill (30000);
    s = rig2.spec (TimeMode::Repeat, false, 10000.0);
    s.length = 48000;
    s.repeatLength = s.repeatEnd = 100.25;
    s.keepPhase = true;
    rig2.player.start (s);
    const auto out2 = rig2.run (1000);
    for (int k = 1; k < 9; ++k)
    {
        const double boundary = 100.25 * k;
        const int e = static_cast<int> (std::ceil (boundary));
        EXPECT_NEAR (out2[e].pos(), 10000.0 + (e - boundary), 0.02) << k;
    }
}

TEST (TimePlayer, RepeatPanAlternatesAfterTheFirstRepeat)
{
    Rig rig;
    rig.prefill (20000);
    auto s = rig.spec (TimeMode::Repeat, true);
    s.length = 8000;
    s.repeatLength = s.repeatEnd = 1000;
    s.pan = 1.0;
    rig.player.start (s);
    const auto out = rig.run (4000);
    EXPECT_EQ (out[500].l, out[500].inL);  // first pass centred
    EXPECT_EQ (out[500].r, kDc);
    EXPECT_EQ (out[1500].l, 0.0f);         // odd repeats to the right
    EXPECT_EQ (out[1500].r, kDc);
    EXPECT_GT (out[2500].l, 1.0f);         // even repeats to the left
    EXPECT_EQ (out[2500].r, 0.0f);
}

TEST (TimePlayer, RepeatPanChangesSidesAlongTheJumpCrossfade)
{
    // Without edge fades the boundary is heard through the jump crossfade alone: the right channel goes
    // from the odd repeat's full level to the even repeat's 0.4 along the crossfade, not in one sample.
    Rig rig;
    rig.prefill (20000);
    auto s = rig.spec (TimeMode::Repeat, false, 5000.0);
    s.length = 8000;
    s.repeatLength = s.repeatEnd = 1000;
    s.pan = 0.6;
    s.crossfade = 128;
    rig.player.start (s);
    const auto out = rig.run (2500);
    EXPECT_NEAR (out[1999].gain(), 1.0, 1e-5);
    for (int k = 0; k <= 128; ++k)
    {
        const double v = smoothstep (static_cast<double> (128 - k) / 129.0);
        EXPECT_NEAR (out[2000 + k].gain(), (1.0 - v) * 0.4 + v * 1.0, 1e-5) << k;
    }
    EXPECT_NEAR (out[2200].gain(), 0.4, 1e-5);
}

TEST (TimePlayer, RepeatJumpCrossfadeIsLimitedToThirtyPercentOfTheRepeat)
{
    for (double seg : { 3000.0, 100.0 })
    {
        Rig rig;
        rig.prefill (20000);
        auto s = rig.spec (TimeMode::Repeat, true);
        const double start = s.start;
        s.length = 48000;
        s.repeatLength = s.repeatEnd = seg;
        s.crossfade = 128;
        rig.player.start (s);
        const auto out = rig.run (static_cast<int> (seg) + 200);
        const int n = std::min (128, static_cast<int> (std::floor (0.3 * seg)));
        const int b = static_cast<int> (seg);
        for (int k = 0; k < n; ++k)
        {
            // The old head runs on from where it was; the new one restarts at the repeat's head.
            const double v = smoothstep (static_cast<double> (n - k) / (n + 1));
            const double expected = (1.0 - v) * (start + k) + v * (start + seg + k);
            EXPECT_NEAR (out[b + k].l / kScale, expected, 0.05) << seg << " " << k;
        }
        EXPECT_NEAR (out[b + n].pos(), start + n, 0.02);
    }
}

TEST (TimePlayer, AJumpDuringACrossfadeFadesOutWhatSounded)
{
    // A repeat read faster than real time wraps inside the repeat: at 1.1 the wrap comes 90 samples
    // before the repeat's end, at 3.5 a wrap comes 142 samples before it, and at 12 every wrap falls
    // within the crossfade of the one before. The left channel reads out a blend of positions: a head
    // dropped while it still sounds steps it by its weight times its distance (hundreds of frames). Each
    // head's crossfade moves the blend by at most 1.5 / (crossfade + 1) of the distance per sample (the
    // steepest slope of the smoothstep), and heads are at most a repeat plus four crossfades at rate 4 apart.
    for (double rate : { 1.1, 3.5, 12.0 })
    {
        Rig rig;
        rig.prefill (20000);
        auto s = rig.spec (TimeMode::Repeat, false, 5000.0);
        s.length = 48000;
        s.repeatLength = s.repeatEnd = 1000;
        s.rate = rate;
        s.crossfade = 192;
        rig.player.start (s);
        const auto out = rig.run (5000);
        const double limit = 4 * 1.5 * (1000 + 4 * 4 * 192) / 193.0 + rate;
        double worst = 0.0;
        int at = 0;
        for (int e = 1; e < 5000; ++e)
        {
            const double step = std::abs (out[e].l - out[e - 1].l) / kScale;
            if (step > worst)
            {
                worst = step;
                at = e;
            }
        }
        EXPECT_LT (worst, limit) << "rate " << rate << ", at sample " << at;
    }
}

TEST (TimePlayer, AWrapInsideARepeatsEdgeFadeLeavesTheFadeSmooth)
{
    // A recorded repeat of 1000 frames read at 1.06 wraps its read offset after 944 samples, inside the
    // fade-out of its last 75 samples (Smooth 0.15). Sines in, left and right apart: on the way out, the
    // heads before and after the wrap both sit under that fade, so the output stays a blend of sines
    // under smooth envelopes. Its third difference is then at most 2A (w + 2.45/F + 2.45/N)^3, w the
    // read sine's radians per sample, F the fade and N the crossfade (2.45/x bounds the first three
    // derivatives of a smoothstep over x samples): 1.3e-3 here. A head caught mid-fade at a frozen gain
    // bends the fade by its slope times the signal: 5e-3 to 7e-3; a planted step of 0.01 reads 0.01.
    constexpr double fs = 48000.0, rate = 1.06, A = 0.5;
    constexpr double freq[2] { 300.0, 450.0 };
    nib::Ring ring;
    ring.prepare (1 << 16);
    const auto frame = [&] (int64_t n, int c) { return static_cast<float> (A * std::sin (2.0 * kPi * freq[c] * n / fs)); };
    while (ring.written < 20000)
        ring.write (frame (ring.written, 0), frame (ring.written, 1));

    nib::TimePlayer player;
    player.prepare (fs);
    TimeSpec s;
    s.mode = static_cast<uint8_t> (TimeMode::Repeat);
    s.live = false;
    s.start = 5040.0;  // the head that runs on past the wrap reads both sines near their peaks
    s.length = 48000.0;
    s.repeatLength = s.repeatEnd = 1000.0;
    s.rate = rate;
    s.fade = 0.15;
    s.crossfade = 192;
    player.start (s);

    std::vector<double> out[2];
    for (int i = 0; i < 3000; ++i)
    {
        ring.write (frame (ring.written, 0), frame (ring.written, 1));
        float l, r;
        player.tick (ring, 0.0f, 0.0f, l, r);
        out[0].push_back (l);
        out[1].push_back (r);
    }

    const auto worstThirdDifference = [] (const std::vector<double>& y, int from, int to) {
        double worst = 0.0;
        for (int n = from; n < to; ++n)
            worst = std::max (worst, std::abs (y[(size_t) n] - 3.0 * y[(size_t) n - 1] + 3.0 * y[(size_t) n - 2] - y[(size_t) n - 3]));
        return worst;
    };
    for (int c = 0; c < 2; ++c)
    {
        const double w = 2.0 * kPi * freq[c] * rate / fs;
        const double limit = 2.0 * A * std::pow (w + 2.45 / 75.0 + 2.45 / 192.0, 3.0);
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            // From before the wrap to just before the repeat's end, where the fade reaches silence.
            const int from = repeat * 1000 + 900, to = repeat * 1000 + 996;
            EXPECT_LT (worstThirdDifference (out[c], from, to), limit) << "channel " << c << ", repeat " << repeat;
        }

        auto planted = out[c];
        for (int n = 950; n < 3000; ++n)
            planted[(size_t) n] += 0.01;
        EXPECT_GT (worstThirdDifference (planted, 900, 996), limit) << "a planted step of 0.01 must read";
    }
}

TEST (TimePlayer, ReverseReadsSegmentsBackwards)
{
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Reverse, false, 10000.0);
        s.length = 4000;
        s.repeatLength = 1000;
        s.decay = 0.5;
        rig.player.start (s);
        const auto out = rig.run (3000);
        for (int e = 0; e < 3000; e += 17)
        {
            const int k = e / 1000;
            EXPECT_NEAR (out[e].pos(), 10000.0 + (k + 1) * 1000.0 - 1.0 - (e - k * 1000), 0.02) << e;
            EXPECT_NEAR (20.0 * std::log10 (out[e].gain()), -6.0 * k, 1e-3);
        }
    }
    {
        // Live: backwards from just before the trigger, then each segment from the newest frame back.
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Reverse, true);
        const double w = s.start;
        s.length = 4000;
        s.repeatLength = 1000;
        rig.player.start (s);
        const auto out = rig.run (2000);
        for (int e = 0; e < 1000; e += 17)
            EXPECT_NEAR (out[e].pos(), w - 1.0 - e, 0.02) << e;
        for (int e = 1000; e < 2000; e += 17)
            EXPECT_NEAR (out[e].pos(), w + 999.0 - (e - 1000), 0.02) << e;
    }
}

TEST (TimePlayer, PingPongBouncesAndDecaysEveryPair)
{
    Rig rig;
    rig.prefill (30000);
    auto s = rig.spec (TimeMode::PingPong, false, 10000.0);
    s.length = 4000;
    s.repeatLength = 500;
    s.decay = 0.5;
    rig.player.start (s);
    const auto out = rig.run (2000);
    const double coef = 1.0 - std::exp (-1.0 / (0.0012 * 48000.0));
    double gain = 1.0;
    for (int e = 0; e < 2000; ++e)
    {
        const int k = e / 500, o = e % 500;
        const double expected = (k & 1) ? 10000.0 + 499 - o : 10000.0 + o;
        // The level drops by 6 dB every second repeat and is followed with a 1.2 ms one-pole.
        const double level = std::pow (10.0, -0.3 * (k / 2));
        const double x = gain + (level - gain) * coef;
        gain = std::abs (level - x) < 1e-6 ? level : x;
        EXPECT_NEAR (out[e].gain(), gain, 1e-6) << e;
        EXPECT_NEAR (out[e].l / kScale, expected * gain, 0.05) << e;
    }
    EXPECT_NEAR (gain, std::pow (10.0, -0.3), 1e-4);
}

TEST (TimePlayer, SpeedChangesRateAndLiveCatchesTheWriteHead)
{
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Speed, false, 10000.0);
        s.length = 4000;
        s.rate = 2.0;
        s.loopLength = 1000;
        rig.player.start (s);
        const auto out = rig.run (2000);
        for (int e = 0; e < 2000; e += 7)
        {
            const double off = std::fmod (2.0 * e, 1000.0);
            if (off < 996.0)
            {
                EXPECT_NEAR (out[e].pos(), 10000.0 + off, 0.05) << e;
            }
        }
    }
    {
        // Live, faster: starts behind by what it gains over the cell and meets the write head at its end.
        for (double curve : { 0.0, 0.5 })
        {
            Rig rig;
            rig.prefill (30000);
            auto s = rig.spec (TimeMode::Speed, true);
            const double w = s.start;
            s.length = 4000;
            s.rate = 2.0;
            s.curve = curve;
            rig.player.start (s);
            const double g = curve * 4000;
            EXPECT_DOUBLE_EQ (rig.player.offset, 4000 - ((4000 - g) * 2.0 + 3.0 * g / 2.0));
            const auto out = rig.run (4000);
            double expected = w + (4000 - ((4000 - g) * 2.0 + 3.0 * g / 2.0));
            for (int e = 0; e < 4000; ++e)
            {
                if (e % 50 == 0)
                {
                    EXPECT_NEAR (out[e].pos(), expected, 0.05) << curve << " " << e;
                }
                EXPECT_LE (out[e].pos(), out[e].newest + 0.05);
                expected += e < g ? 1.0 + e / g : 2.0;
            }
            EXPECT_NEAR (out[3999].pos(), static_cast<double> (out[3999].newest), 2.0);
        }
    }
    {
        // Live, slower: falls behind the input.
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Speed, true);
        const double w = s.start;
        s.length = 4000;
        s.rate = 0.5;
        rig.player.start (s);
        const auto out = rig.run (4000);
        EXPECT_NEAR (out[3000].pos(), w + 1500.0, 0.05);
    }
}

TEST (TimePlayer, TapeStopSlowsToSilence)
{
    for (double curve : { 0.0, 1.0 })
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::TapeStop, false, 10000.0);
        s.tapeLength = 4000;
        s.curve = curve;
        rig.player.start (s);
        const auto out = rig.run (6000);
        const double e = std::pow (2.0, -2.0 * curve);
        double pos = 10000.0;
        for (int n = 0; n < 4000; ++n)
        {
            const double rate = std::pow (1.0 - n / 4000.0, e);
            EXPECT_NEAR (out[n].gain(), smoothstep (std::min (16.0 * rate, 1.0)), 1e-5) << n;
            if (n % 25 == 0 && rate >= 1.0 / 16.0)
            {
                EXPECT_NEAR (out[n].pos(), pos, 0.05) << curve << " " << n;
            }
            pos += rate;
        }
        for (int n = 4000; n < 6000; ++n)
        {
            ASSERT_EQ (out[n].l, 0.0f);
            ASSERT_EQ (out[n].r, 0.0f);
        }
    }
}

TEST (TimePlayer, TapeStartOnLiveInputEndsOnTheInput)
{
    Rig rig;
    rig.prefill (30000);
    auto s = rig.spec (TimeMode::TapeStart, true);
    const double w = s.start;
    s.tapeLength = 2000;
    s.crossfade = 128;
    rig.player.start (s);
    const auto out = rig.run (3000);
    EXPECT_EQ (out[0].r, 0.0f) << "starts from standstill";
    double pos = w;
    for (int n = 0; n < 2000; ++n)
    {
        const double rate = n / 2000.0;
        if (n % 25 == 0 && rate >= 1.0 / 16.0)
        {
            EXPECT_NEAR (out[n].pos(), pos, 0.05) << n;
        }
        pos += rate;
    }
    EXPECT_TRUE (rig.player.held);
    // One crossfade of 128 samples from the tape head to the input, then the input exactly.
    EXPECT_GT (std::abs (out[2000].l - out[2000].inL), 10.0f * kScale);
    for (int n = 2128; n < 3000; ++n)
    {
        ASSERT_EQ (out[n].l, out[n].inL) << n;
        ASSERT_EQ (out[n].r, out[n].inR) << n;
    }
}

TEST (TimePlayer, StopGoSlowsDownAndComesBack)
{
    Rig rig;
    rig.prefill (30000);
    auto s = rig.spec (TimeMode::StopGo, false, 10000.0);
    s.tapeLength = 4000;
    rig.player.start (s);
    const auto out = rig.run (5000);
    double pos = 10000.0;
    for (int n = 0; n < 5000; ++n)
    {
        const double rate = n < 2000 ? 1.0 - n / 2000.0 : (n < 4000 ? (n - 2000) / 2000.0 : 1.0);
        EXPECT_NEAR (out[n].gain(), smoothstep (std::min (16.0 * rate, 1.0)), 1e-5) << n;
        if (n % 25 == 0 && rate >= 1.0 / 16.0)
        {
            EXPECT_NEAR (out[n].pos(), pos, 0.05) << n;
        }
        pos += rate;
    }
}

TEST (TimePlayer, WowDelaysByUpToEightPercentOfAPeriodOverPi)
{
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Wow, true);
        s.period = 4800;
        rig.player.start (s);
        for (const auto& f : rig.run (5000))
        {
            ASSERT_EQ (f.l, f.inL);
            ASSERT_EQ (f.r, f.inR);
        }
    }
    Rig rig;
    rig.prefill (30000);
    auto s = rig.spec (TimeMode::Wow, true);
    s.period = 4800;
    s.depth = 1.0;
    rig.player.start (s);
    const auto out = rig.run (12000);
    const double A = 0.08 * 4800 / kPi;
    double maxDelay = 0.0;
    for (int n = 0; n < 12000; ++n)
    {
        const double delay = out[n].newest - out[n].pos();
        EXPECT_GT (delay, -0.05) << "never ahead of the input " << n;
        maxDelay = std::max (maxDelay, delay);
        if (n >= 1200 && n % 100 == 0 && delay > 10.0)  // near the write head held frames bend the ramp
        {
            EXPECT_NEAR (delay, A * (0.5 - 0.5 * std::cos (2 * kPi * n / 4800.0)), 0.05) << n;
        }
    }
    EXPECT_NEAR (maxDelay, A, 0.05);
}

TEST (TimePlayer, ScratchStrokesAndDips)
{
    for (bool live : { false, true })
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Scratch, live, 15000.0);
        const double start = s.start;
        s.depth = 1.0;
        s.period = 4800;
        s.dip = 0.5;
        rig.player.start (s);
        const auto out = rig.run (9600);
        const double E = (live ? -1.0 : 1.0) * 2.0 * 0.5 * 4800 * 1.27;
        for (int n = 0; n < 9600; n += 50)
        {
            const double w = std::fmod (n / 4800.0, 1.0);
            const double sv = w < 0.5 ? 1.0 - (0.5 + 0.5 * std::cos (kPi * 2 * w)) : 0.5 + 0.5 * std::cos (kPi * (2 * w - 1));
            EXPECT_NEAR (out[n].pos(), std::min (start + E * sv, static_cast<double> (out[n].newest)), 0.1) << live << " " << n;
        }
        // The backward stroke is cut by dip: the second stroke for recorded material, the first for live.
        const double back = 1.0 - 0.5, fwd = 1.0;
        EXPECT_NEAR (out[2000].gain(), live ? back : fwd, 1e-3);
        EXPECT_NEAR (out[4500].gain(), live ? fwd : back, 1e-3);
    }
}

TEST (TimePlayer, GranularFreezeHoldsLevelAndFadesOut)
{
    Rig rig;
    rig.prefill (60000);
    auto s = rig.spec (TimeMode::Granular, false, 30000.0);
    s.length = 24000;
    s.stretch = 0.0;
    s.grainLength = 2400;
    s.grains = 3;
    s.fadeOut = 0.5;
    rig.player.start (s);
    const auto out = rig.run (24000);
    for (int n : { 100, 6000, 12000, 23999 })
        EXPECT_NEAR (out[n].r, kDc * (1.0 - 0.5 * n / 24000.0), 1e-4) << n;
    EXPECT_DOUBLE_EQ (rig.player.lastPos, 30000.0);

    // Stretch moves the grain centre by its amount per sample.
    s.stretch = 0.5;
    s.fadeOut = 0.0;
    rig.player.start (s);
    const auto out2 = rig.run (10000);
    EXPECT_DOUBLE_EQ (rig.player.lastPos, 30000.0 + 5000.0);
    EXPECT_NEAR (out2[9999].pos(), 35000.0, 0.5 * 2400);  // grains sit near the centre
}

TEST (TimePlayer, RampFollowsItsCurveAndNeverPassesTheInput)
{
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Ramp, false, 10000.0);
        s.tapeLength = 4000;
        s.rampFrom = 1.0;
        s.rampTo = 0.0;
        rig.player.start (s);
        const auto out = rig.run (5000);
        double pos = 10000.0;
        for (int n = 0; n < 5000; ++n)
        {
            const double rate = 1.0 - std::min (n / 4000.0, 1.0);
            EXPECT_NEAR (out[n].gain(), smoothstep (std::min (10.0 * rate, 1.0)), 1e-5) << n;
            if (n % 25 == 0 && rate >= 0.1)
            {
                EXPECT_NEAR (out[n].pos(), pos, 0.05) << n;
            }
            pos += rate;
        }
    }
    {
        Rig rig;
        rig.prefill (30000);
        auto s = rig.spec (TimeMode::Ramp, true);
        s.tapeLength = 4000;
        s.rampFrom = 3.0;
        s.rampTo = 0.5;
        rig.player.start (s);
        for (const auto& f : rig.run (5000))
            ASSERT_LE (f.pos(), f.newest + 0.05);
    }
}

TEST (TimeStage, CrossfadesFromTheOldPlayerAlongASmoothstep)
{
    nib::Ring ring;
    ring.prepare (4096);
    nib::TimeStage stage;
    stage.prepare (48000.0);
    EXPECT_TRUE (stage.isThrough());
    EXPECT_EQ (stage.active, 0);

    // The new player reads silence (recorded Through over nothing); the old one passes the input.
    TimeSpec silent;
    silent.live = false;
    silent.start = -100000.0;
    stage.trigger (silent, 100);
    EXPECT_EQ (stage.active, 1);
    EXPECT_FALSE (stage.isThrough());
    for (int k = 0; k < 110; ++k)
    {
        ring.write (1.0f, 1.0f);
        float l, r;
        stage.tick (ring, 1.0f, 1.0f, l, r);
        const double v = k < 100 ? smoothstep ((100.0 - k) / 101.0) : 0.0;
        EXPECT_FLOAT_EQ (l, static_cast<float> (v)) << k;
    }
    EXPECT_FALSE (stage.isFading());

    stage.reset();
    EXPECT_TRUE (stage.isThrough());
    EXPECT_EQ (stage.active, 0);
    EXPECT_TRUE (stage.player[1].spec.isThroughLive());
}

// A value that a lane or cell moves in steps while it plays (a Pitch or Tune under a modulator, a new
// speed) changes how fast the head reads, never where it stands: on a sine the output bends to the new
// pitch with its phase intact, as a tape sped up would, and the predictor of the click scan reads it as a
// change of frequency rather than a step.
TEST (TimePlayer, ARateStepWhilePlayingBendsThePitchWithoutMovingTheHead)
{
    constexpr double fs = 48000.0;
    constexpr double fl = 1000.0, fr = 1500.0;  // different tones left and right
    constexpr int before = 300, after = 300;    // frames played at the first rate, then at the second

    struct Case
    {
        const char* name;
        TimeMode mode;
        double rate1, rate2;
        double sign;  // +1 reads forwards, -1 backwards
    };
    const Case cases[] = {
        { "Through, recorded, up a semitone", TimeMode::Through, 1.0, std::exp2 (1.0 / 12.0), 1.0 },
        { "Repeat, recorded, up a semitone", TimeMode::Repeat, 1.0, std::exp2 (1.0 / 12.0), 1.0 },
        { "Reverse, down two semitones", TimeMode::Reverse, 1.0, std::exp2 (-2.0 / 12.0), -1.0 },
        { "Speed, from half to two thirds", TimeMode::Speed, 0.5, 2.0 / 3.0, 1.0 },
    };

    // The recorded tones at fractional frame x.
    auto toneL = [] (double x) { return 0.5 * std::sin (2.0 * kPi * fl * x / fs); };
    auto toneR = [] (double x) { return 0.4 * std::sin (2.0 * kPi * fr * x / fs); };

    for (const auto& c : cases)
    {
        for (const double planted : { 0.0, 0.01 })
        {
            nib::Ring ring;
            ring.prepare (1 << 16);
            nib::TimePlayer player;
            player.prepare (fs);
            const int64_t start = 20000;
            while (ring.written < 40000)
                ring.write (static_cast<float> (toneL ((double) ring.written)), static_cast<float> (toneR ((double) ring.written)));

            TimeSpec s;
            s.mode = static_cast<uint8_t> (c.mode);
            s.live = false;
            s.start = (double) start;
            s.length = 48000;
            s.repeatLength = s.repeatEnd = 8000;  // no repeat or segment ends in the stretch heard
            s.rate = c.rate1;
            s.crossfade = 0;
            player.start (s);

            // Where the head stands: ahead from the start, or backwards from the frame before the
            // segment's end.
            double head = c.sign > 0 ? (double) start : (double) start + 8000.0 - 1.0;
            double worst = 0.0;
            for (int n = 0; n < before + after; ++n)
            {
                if (n == before)
                    player.spec.rate = c.rate2;  // as a lane's or cell's new value reaches the playing spec
                const double rate = n < before ? c.rate1 : c.rate2;
                ring.write (0.0f, 0.0f);  // what arrives now lies far ahead of the head
                float l, r;
                player.tick (ring, 0.0f, 0.0f, l, r);
                if (n >= before)
                    l += static_cast<float> (planted);
                worst = std::max ({ worst, std::abs (l - toneL (head)), std::abs (r - toneR (head)) });
                head += c.sign * rate;
            }
            if (planted == 0.0)
                EXPECT_LT (worst, 2e-3) << c.name;
            else
                EXPECT_GT (worst, 5e-3) << c.name << ": a planted step of 0.01 must show";
        }
    }
}
