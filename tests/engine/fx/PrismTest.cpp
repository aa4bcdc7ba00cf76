#include <gtest/gtest.h>

#include "engine/fx/Prism.h"
#include "kit/Clicks.h"
#include "kit/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

namespace
{

std::unique_ptr<nib::Prism> makePrism (double fs)
{
    auto p = std::make_unique<nib::Prism>();
    p->prepare (fs);
    return p;
}

// The settings of a Prism as its owner writes them, every 16 samples.
struct PrismSettings
{
    double time, spread, feedback, tilt, scatter;
};

// A held chord on each side (A major left, E major right, every harmonic below 5.5 kHz) through a Prism set
// to `before`, then from `at` (a multiple of 16) on to `after`, with new voice offsets drawn there and every
// `redraw` samples after it when that is not 0 (as each new Prism cell or block does); with `flip`, the
// settings go back and forth between the two every `flip` samples from `at` on (as a stepped modulator
// moves them). The chord with the echoes added, as a send at half mix plays them.
kit::Stereo prismChange (const PrismSettings& before, const PrismSettings& after, int at, int redraw, int n, int flip = 0)
{
    const double fs = 48000.0;
    auto p = makePrism (fs);
    p->drawOffsets();
    const kit::Stereo dry (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, fs, n, 0.4f, 5500.0),
                           kit::sawChord ({ 164.81, 207.65, 246.94, 329.63 }, fs, n, 0.4f, 5500.0));
    kit::Stereo io = dry;
    for (int pos = 0; pos < n; pos += 16)
    {
        if (redraw > 0 && pos >= at && (pos - at) % redraw == 0)
            p->drawOffsets();
        const bool changed = pos >= at && (flip == 0 || ((pos - at) / flip) % 2 == 0);
        const auto& s = changed ? after : before;
        p->set (s.time, s.spread, s.feedback, s.tilt, s.scatter);
        p->process (io.left.data() + pos, io.right.data() + pos, 16);
    }
    for (int i = 0; i < n; ++i)
    {
        io.left[(size_t) i] += dry.left[(size_t) i];
        io.right[(size_t) i] += dry.right[(size_t) i];
    }
    return io;
}

// No click (3x the local scale) and no burst (20 dB above 12 kHz) on either side from `at` on.
void expectNoTick (const kit::Stereo& out, int at, const char* what)
{
    const int n = static_cast<int> (out.left.size());
    for (const auto* side : { &out.left, &out.right })
    {
        const auto click = kit::worst (kit::clickProfile (*side), at, n);
        const auto burst = kit::worst (kit::burstProfile (*side, 48000.0), at, n);
        EXPECT_LT (click.measure, 3.0) << what << ", sample " << click.at;
        EXPECT_LT (burst.measure, 20.0) << what << ", sample " << burst.at;
    }
}

} // namespace

// Spread 0: every voice at the set time, so an impulse comes back exactly that many samples later on the
// left (the right is 1.3 % later). Times below 2 ms act as 2 ms, above 2.9 s as 2.9 s.
TEST (Prism, EchoArrivesAtTheClampedTime)
{
    struct Case
    {
        double fs, time, expected;
    };
    const Case cases[] = {
        { 48000.0, 0.01, 480.0 },
        { 48000.0, 0.0001, 96.0 },  // 2 ms
        { 8000.0, 10.0, 23200.0 },  // 2.9 s
        { 44100.0, 0.25, 11025.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        auto p = makePrism (c.fs);
        p->set (c.time, 0.0, 0.0, 0.0, 0.0);
        const int n = (int) (c.expected * 1.013) + 200;
        auto io = kit::dual (kit::impulse (n, 0));
        kit::processInPieces (*p, io);
        EXPECT_EQ (kit::onset (io.left, 1e-9f), (int) c.expected);
        // The cubic read starts one sample ahead of the fractional right distance.
        EXPECT_NEAR (kit::onset (io.right, 1e-9f), c.expected * 1.013, 2.0);
    }
}

// Spread +1 halves the delay of the lowest band and doubles that of the highest; -1 the opposite. The first
// echo to come back is the lowest band (150 Hz) with +1 and the highest (10 kHz) with -1.
TEST (Prism, SpreadOrdersTheBandsInTime)
{
    const double fs = 48000.0, time = 0.5;
    for (double spread : { 1.0, -1.0 })
    {
        SCOPED_TRACE (spread);
        auto p = makePrism (fs);
        p->set (time, spread, 0.0, 0.0, 0.0);
        const int n = (int) (2.1 * time * 1.013 * fs);
        auto io = kit::dual (kit::impulse (n, 0));
        kit::processInPieces (*p, io);

        const int first = (int) (0.5 * time * fs);
        EXPECT_EQ (kit::onset (io.left, 1e-9f), first);
        // Only the earliest voice is heard until the next one arrives at 2^(-9/11) x time.
        const int next = (int) (std::exp2 (-9.0 / 11.0) * time * fs);
        const auto alone = std::span<const float> (io.left).subspan ((size_t) first, (size_t) (next - first));
        const double expectedHz = spread > 0.0 ? 150.0 : 10000.0;
        EXPECT_NEAR (fs / kit::period (alone), expectedHz, expectedHz * 0.03);
        // The last voice arrives at twice the time.
        const auto before = std::span<const float> (io.left).subspan (0, (size_t) (2.0 * time * fs) - 1);
        EXPECT_LT (kit::peak (before.subspan (before.size() - 2000)), kit::peak (std::span<const float> (io.left).subspan ((size_t) (2.0 * time * fs), 2000)));
    }
}

// Tilt leans the band levels: 0.55 x 2^(2 tilt x) with x from -0.5 (lowest band) to +0.5 (highest). With
// every band at one delay, a steady tone comes back at the complex sum of the twelve band-passes (centres
// 150 x (200/3)^(i/11) Hz, k = 0.3125, bilinear) times their levels.
TEST (Prism, BandsAndTiltShapeTheSpectrum)
{
    const double fs = 48000.0, k = 0.3125;
    auto expectedDb = [&] (double f, double tilt) {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < 12; ++i)
        {
            const double g = std::tan (M_PI * 150.0 * std::pow (200.0 / 3.0, i / 11.0) / fs);
            const double o = std::tan (M_PI * f / fs) / g;
            const std::complex<double> h = std::complex<double> (0.0, k * o) / std::complex<double> (1.0 - o * o, k * o);
            sum += 0.55 * std::exp2 (2.0 * tilt * (i / 11.0 - 0.5)) * h;
        }
        return 20.0 * std::log10 (std::abs (sum));
    };
    for (double tilt : { -1.0, 0.0, 0.4, 1.0 })
        for (double f : { 150.0, 1000.0, 3000.0, 10000.0, 40.0 })
        {
            SCOPED_TRACE (testing::Message() << "tilt " << tilt << " at " << f << " Hz");
            auto p = makePrism (fs);
            p->set (0.01, 0.0, 0.0, tilt, 0.0);
            auto io = kit::dual (kit::sine (f, fs, 24000));
            kit::processInPieces (*p, io);
            EXPECT_NEAR (kit::toneDb (std::span<const float> (io.left).subspan (4800), f, fs), expectedDb (f, tilt), 0.3);
        }
}

// The loop gain must stay at or below 0.95 at every setting: after the input stops, the repeats die away
// even at feedback 1, full tilt and with every band at one delay; the line never holds more than 1.
TEST (Prism, FullFeedbackDecaysAtEverySetting)
{
    const double fs = 48000.0;
    for (double tilt : { -1.0, 0.0, 0.6, 1.0 })
        for (double spread : { 0.0, 0.8 })
        {
            SCOPED_TRACE (testing::Message() << "tilt " << tilt << " spread " << spread);
            auto p = makePrism (fs);
            p->set (0.004, spread, 1.0, tilt, 0.0);
            const int burst = 9600, total = 2 * 48000;
            kit::Stereo io (kit::noise (total, 7), kit::noise (total, 9));
            std::fill (io.left.begin() + burst, io.left.end(), 0.0f);
            std::fill (io.right.begin() + burst, io.right.end(), 0.0f);
            kit::processInPieces (*p, io);
            // 2 s fit in the 3 s line: every sample ever written is still there.
            EXPECT_LE (kit::peak (p->lineL.buffer), 1.0);
            EXPECT_LE (kit::peak (p->lineR.buffer), 1.0);
            ASSERT_TRUE (kit::allFinite (io.left));
            const auto tail = std::span<const float> (io.left);
            double previous = 1e9;
            for (int w = 1; w < 8; ++w)
            {
                const double level = kit::rms (tail.subspan ((size_t) (w * fs / 4), (size_t) (fs / 4)));
                EXPECT_LE (level, previous * 1.01) << "window " << w;
                previous = level;
            }
            EXPECT_LT (kit::rmsDb (tail.subspan ((size_t) (1.5 * fs))), -80.0);
        }
}

// Feedback sends the sum around again: repeats at every multiple of the time, each quieter than the last.
TEST (Prism, FeedbackRepeatsAtTheTime)
{
    const double fs = 48000.0;
    const int D = 2400;  // 50 ms
    auto p = makePrism (fs);
    p->set (D / fs, 0.0, 1.0, 0.0, 0.0);
    auto io = kit::dual (kit::impulse (5 * D, 0));
    kit::processInPieces (*p, io);
    const auto out = std::span<const float> (io.left);
    EXPECT_EQ (kit::onset (out, 1e-12f), D);
    double previous = 0.0;
    for (int r = 1; r <= 3; ++r)
    {
        SCOPED_TRACE (r);
        // Each repeat starts with a jump above what the one before still rings.
        const double before = kit::peak (out.subspan ((size_t) (r * D - 100), 100));
        const double level = kit::peak (out.subspan ((size_t) (r * D), 100));
        EXPECT_GT (level, 2.0 * before);
        if (r > 1)
        {
            EXPECT_LT (level, previous);
            EXPECT_GT (level, 0.05 * previous);
        }
        previous = level;
    }
}

// Scatter moves each voice by up to 45 % of its delay, by offsets drawn at every Prism start; before the
// first draw it changes nothing. A freshly prepared Prism draws the same sequence again.
TEST (Prism, ScatterFollowsTheDrawnOffsets)
{
    const double fs = 48000.0;
    auto run = [&] (nib::Prism& p, double scatter) {
        p.set (0.02, 0.3, 0.5, 0.0, scatter);
        auto io = kit::dual (kit::impulse (4000, 0));
        kit::processInPieces (p, io);
        return io;
    };

    auto a = makePrism (fs), b = makePrism (fs);
    EXPECT_TRUE (kit::samplesEqual (run (*a, 0.0), run (*b, 1.0)));

    auto c = makePrism (fs), d = makePrism (fs);
    c->drawOffsets();
    d->drawOffsets();
    const auto first = run (*c, 1.0);
    EXPECT_TRUE (kit::samplesEqual (first, run (*d, 1.0)));
    for (int i = 0; i < 12; ++i)
    {
        const double plain = 0.02 * std::exp2 (0.6 * (i / 11.0 - 0.5)) * fs;
        EXPECT_LE (std::abs (c->target[i] / plain - 1.0), 0.45 + 1e-12);
    }
    double moved = 0.0;
    for (int i = 0; i < 12; ++i)
        moved = std::max (moved, std::abs (c->target[i] / (0.02 * std::exp2 (0.6 * (i / 11.0 - 0.5)) * fs) - 1.0));
    EXPECT_GT (moved, 0.2);  // twelve draws from -1..1 leave some voice far from its place

    auto e = makePrism (fs);
    e->drawOffsets();
    e->drawOffsets();
    EXPECT_FALSE (kit::samplesEqual (first, run (*e, 1.0)));
}

// Reset silences the lines and makes the next set jump to its delays again.
TEST (Prism, ResetSilencesAndSnaps)
{
    const double fs = 48000.0;
    auto p = makePrism (fs);
    p->set (0.01, 0.0, 0.9, 0.0, 0.0);
    auto noise = kit::dual (kit::noise (4800));
    kit::processInPieces (*p, noise);
    p->reset();
    p->set (0.02, 0.0, 0.0, 0.0, 0.0);
    auto io = kit::dual (kit::impulse (2000, 0));
    kit::processInPieces (*p, io);
    EXPECT_EQ (kit::onset (io.left, 1e-12f), 960);
}

// Each side has its own line, bands and feedback: what enters on one side comes out on that side only,
// with feedback, spread, tilt and scatter at work. The other tests feed both sides the same signal, where
// one side leaking into the other cannot show.
TEST (Prism, DifferentSignalsLeftAndRightStayApart)
{
    const double fs = 48000.0;
    const int n = 24000;
    const auto left = kit::sine (300.0, fs, n, 0.5f), right = kit::noise (n, 5, 0.5f), silence = kit::Buffer ((size_t) n, 0.0f);
    auto run = [&] (const kit::Buffer& l, const kit::Buffer& r)
    {
        auto p = makePrism (fs);
        p->drawOffsets();
        p->set (0.05, 0.6, 0.7, 0.4, 0.8);
        kit::Stereo io (l, r);
        kit::processInPieces (*p, io);
        return io;
    };
    const auto both = run (left, right), leftAlone = run (left, silence), rightAlone = run (silence, right);
    EXPECT_GT (kit::peak (leftAlone.left), 0.05);
    EXPECT_GT (kit::peak (rightAlone.right), 0.05);
    EXPECT_EQ (kit::peak (leftAlone.right), 0.0);
    EXPECT_EQ (kit::peak (rightAlone.left), 0.0);
    EXPECT_TRUE (kit::samplesEqual (leftAlone.left, both.left));
    EXPECT_TRUE (kit::samplesEqual (rightAlone.right, both.right));
}

// A new scatter (drawn at every Prism start) or a new time moves the delays by thousands of samples. Gliding
// there would sweep the read heads through the line at several times the recording speed, a chirp of the
// echoes up to the top of the band; the echoes fade from the old delays to the new ones instead. On the
// held chords a click reads far above 3 and a chirp far above 20 dB in the band above 12 kHz.
TEST (Prism, NewScatterOrTimeFadesWithoutAChirp)
{
    const PrismSettings lane { 0.125, 0.9, 0.6, 0.6, 0.8 };  // a 1/16 Prism at 120 BPM, widely scattered
    struct Case
    {
        const char* what;
        PrismSettings after;
        int redraw;
    };
    const Case cases[] = {
        { "new offsets every 1/8", lane, 12000 },
        { "time 1/16 to 1/8", { 0.25, 0.9, 0.6, 0.6, 0.8 }, 0 },
        { "spread +90 % to -90 %", { 0.125, -0.9, 0.6, 0.6, 0.8 }, 0 },
    };
    const int at = 48000, n = 144000;
    for (const auto& c : cases)
    {
        expectNoTick (prismChange (lane, c.after, at, c.redraw, n), at, c.what);
    }

    // Once the 30 ms fade is over the echoes come back at the new time, not somewhere on the way to it.
    auto p = makePrism (48000.0);
    p->set (0.01, 0.0, 0.0, 0.0, 0.0);
    kit::Stereo quiet (1440);
    kit::processInPieces (*p, quiet);
    for (int i = 0; i < 90; ++i)
    {
        p->set (0.02, 0.0, 0.0, 0.0, 0.0);
        kit::Stereo piece (16);
        kit::processInPieces (*p, piece);
    }
    auto io = kit::dual (kit::impulse (2000, 0));
    kit::processInPieces (*p, io);
    EXPECT_EQ (kit::onset (io.left, 1e-9f), 960);
}

// A new tilt (a random modulator steps it every 1/16) changes the level of every band: stepped, the echoes
// jump. They glide over 20 ms instead.
TEST (Prism, NewTiltGlides)
{
    struct Case
    {
        const char* what;
        PrismSettings before, after;
    };
    const Case cases[] = {
        { "tilt +60 % and -60 %", { 0.125, 0.9, 0.6, 0.6, 0.0 }, { 0.125, 0.9, 0.6, -0.6, 0.0 } },
        { "tilt 0 and +100 %, short echoes", { 0.02, 0.3, 0.8, 0.0, 0.0 }, { 0.02, 0.3, 0.8, 1.0, 0.0 } },
    };
    const int at = 48000, n = 144000;
    for (const auto& c : cases)
    {
        expectNoTick (prismChange (c.before, c.after, at, 0, n, 6000), at, c.what);
    }

    // While the levels glide, the loop gain stays below 1: at full feedback, with the tilt flipping between
    // its ends every 1/16, the repeats still die away once the input stops.
    auto p = makePrism (48000.0);
    const int burstEnd = 9600, total = 96000;
    kit::Stereo io (kit::noise (total, 7), kit::noise (total, 9));
    std::fill (io.left.begin() + burstEnd, io.left.end(), 0.0f);
    std::fill (io.right.begin() + burstEnd, io.right.end(), 0.0f);
    for (int pos = 0; pos < total; pos += 16)
    {
        p->set (0.004, 0.0, 1.0, (pos / 6000) % 2 == 0 ? -1.0 : 1.0, 0.0);
        p->process (io.left.data() + pos, io.right.data() + pos, 16);
    }
    EXPECT_LT (kit::rmsDb (std::span<const float> (io.left).subspan (72000)), -80.0);
}
