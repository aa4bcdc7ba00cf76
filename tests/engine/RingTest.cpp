#include <gtest/gtest.h>

#include "engine/Ring.h"
#include "model/Rng.h"

#include <cmath>
#include <vector>

namespace
{

constexpr double kPi = 3.141592653589793;

// Tap of the interpolation table worked out from its definition with the standard library's Bessel function.
double referenceTap (double speed, int phase, int k)
{
    const double fc = 1.0 / speed;
    const double c = phase / 256.0;
    auto raw = [&] (int kk) {
        const double e = (kk - 7) - c;
        const double r = e / 8.0;
        const double w = std::abs (r) >= 1.0 ? 0.0 : std::cyl_bessel_i (0.0, 7.5 * std::sqrt (1.0 - r * r)) / std::cyl_bessel_i (0.0, 7.5);
        const double s = std::abs (e) < 1e-12 ? fc : std::sin (kPi * fc * e) / (kPi * e);
        return w * s;
    };
    double sum = 0.0;
    for (int kk = 0; kk < 16; ++kk)
        sum += raw (kk);
    return raw (k) / sum;
}

nib::Ring makeRing (double frames)
{
    nib::Ring r;
    r.prepare (frames);
    return r;
}

// Reference read: the sum over the 16 frames around the position with taps interpolated between phases,
// silence before the oldest frame, the newest frame held after the write head.
void referenceRead (const nib::Ring& ring, double pos, int table, double& l, double& r)
{
    const auto& T = nib::SincTable::get();
    const auto i = static_cast<int64_t> (std::floor (pos));
    const double x = (pos - std::floor (pos)) * 256.0;
    const int ph = std::min (static_cast<int> (x), 255);
    const double w = x - ph;
    l = r = 0.0;
    if (ring.written == 0 || i < ring.oldest() - 1)
        return;
    for (int k = 0; k < 16; ++k)
    {
        const double tap = T.taps[table][ph][k] + (T.taps[table][ph + 1][k] - T.taps[table][ph][k]) * w;
        int64_t n = i - 7 + k;
        if (n < ring.oldest())
            continue;
        n = std::min (n, ring.written - 1);
        l += tap * ring.data[static_cast<size_t> ((n & ring.mask) * 2)];
        r += tap * ring.data[static_cast<size_t> ((n & ring.mask) * 2 + 1)];
    }
}

double rms (const std::vector<float>& x, size_t from = 0)
{
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        s += static_cast<double> (x[i]) * x[i];
    return std::sqrt (s / static_cast<double> (x.size() - from));
}

} // namespace

TEST (SincTable, TapsFollowTheKaiserWindowedSinc)
{
    const auto& T = nib::SincTable::get();
    const double speeds[6] = { 1.0, 1.4142, 2.0, 2.8284, 4.0, 5.6568 };
    for (int s = 0; s < 6; ++s)
        for (int ph : { 0, 1, 77, 128, 200, 255, 256 })
        {
            double sum = 0.0;
            for (int k = 0; k < 16; ++k)
            {
                EXPECT_NEAR (T.taps[s][ph][k], referenceTap (speeds[s], ph, k), 2e-7) << s << " " << ph << " " << k;
                sum += T.taps[s][ph][k];
            }
            EXPECT_NEAR (sum, 1.0, 1e-6);
        }
    // Full speed at phase 0 and 256 is an impulse at the integer frame.
    EXPECT_NEAR (T.taps[0][0][7], 1.0, 1e-6);
    EXPECT_NEAR (T.taps[0][256][8], 1.0, 1e-6);
    EXPECT_EQ (&T, &nib::SincTable::get());
}

TEST (SincTable, TableForRate)
{
    const struct { double rate; int table; } cases[] = {
        { 0.0, 0 }, { 1.0001, 0 }, { 1.00011, 1 }, { 1.4143, 1 }, { 1.4144, 2 }, { 2.0001, 2 },
        { 2.0002, 3 }, { 2.8285, 3 }, { 2.8286, 4 }, { 4.0001, 4 }, { 4.0002, 5 }, { 100.0, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nib::SincTable::forRate (c.rate), c.table) << c.rate;
}

TEST (Ring, SizesArePowersOfTwo)
{
    EXPECT_EQ (makeRing (10.5 * 48000).frames(), 524288);
    EXPECT_EQ (makeRing (10.5 * 44100).frames(), 524288);
    EXPECT_EQ (makeRing (43.0 * 48000).frames(), 2097152);
    EXPECT_EQ (makeRing (10).frames(), 1024);
    EXPECT_EQ (makeRing (1025).frames(), 2048);

    nib::Ring fresh;
    EXPECT_EQ (fresh.mask, 1023);
    EXPECT_EQ (fresh.written, 0);
    EXPECT_EQ (fresh.sinc, nullptr);
    float l = 1, r = 1;
    fresh.write (1.0f, 1.0f);  // unprepared: ignored
    fresh.read (3.0, 1, l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST (Ring, ReadsStoredFramesAndEdges)
{
    auto ring = makeRing (4096);
    float l = 1, r = 1;
    ring.read (0.0, 0, l, r);
    EXPECT_EQ (l, 0.0f) << "nothing written";
    ring.read (12.3, 3, l, r);
    EXPECT_EQ (l, 0.0f);

    nib::Rng rng (7);
    for (int n = 0; n < 3000; ++n)
        ring.write (static_cast<float> (rng.bipolar()), static_cast<float> (rng.bipolar()));

    // Integer positions with table 0 return the stored frame exactly.
    for (int n : { 0, 1, 1500, 2999 })
    {
        ring.read (n, 0, l, r);
        EXPECT_EQ (l, ring.data[static_cast<size_t> (n * 2)]);
        EXPECT_EQ (r, ring.data[static_cast<size_t> (n * 2 + 1)]);
    }
    // Table 1 at an integer position is a filtered value.
    ring.read (1500.0, 1, l, r);
    double el, er;
    referenceRead (ring, 1500.0, 1, el, er);
    EXPECT_NE (l, ring.data[3000]);
    EXPECT_NEAR (l, el, 1e-5);

    // Far ahead of the newest frame: the newest frame times the sum of the taps.
    ring.read (3099.0, 0, l, r);
    EXPECT_EQ (l, ring.data[2 * 2999]);
    ring.read (3099.37, 2, l, r);
    EXPECT_NEAR (l, ring.data[2 * 2999], 1e-5);
    EXPECT_NEAR (r, ring.data[2 * 2999 + 1], 1e-5);

    // Before the recording: silence.
    ring.read (-1.0, 0, l, r);
    EXPECT_EQ (l, 0.0f);
    ring.read (-2.5, 1, l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);

    // Fractional reads everywhere agree with the reference sum, edges included.
    for (double pos : { -1.9, -0.5, 0.25, 3.75, 777.123, 2990.5, 2998.01, 2999.99, 3004.2 })
        for (int t = 0; t < 6; ++t)
        {
            ring.read (pos, t, l, r);
            referenceRead (ring, pos, t, el, er);
            EXPECT_NEAR (l, el, 2e-5) << pos << " table " << t;
            EXPECT_NEAR (r, er, 2e-5) << pos << " table " << t;
        }
}

TEST (Ring, WrapAroundAndOldestFrame)
{
    auto ring = makeRing (1024);
    nib::Rng rng (11);
    for (int n = 0; n < 5000; ++n)
        ring.write (static_cast<float> (rng.bipolar()), static_cast<float> (rng.bipolar()));

    EXPECT_EQ (ring.oldest(), 5000 - 1023);
    float l, r;
    double el, er;
    ring.read (static_cast<double> (ring.oldest() - 1), 0, l, r);
    EXPECT_EQ (l, 0.0f) << "older than the ring holds";
    ring.read (static_cast<double> (ring.oldest()), 0, l, r);
    EXPECT_EQ (l, ring.data[static_cast<size_t> ((ring.oldest() & ring.mask) * 2)]);
    ring.read (static_cast<double> (ring.oldest()) - 2.5, 1, l, r);
    EXPECT_EQ (l, 0.0f);

    // Reads straddling the buffer's wrap point (frames 4095/4096 sit at indexes 1023/0).
    for (double pos = 4085.0; pos < 4105.0; pos += 0.73)
    {
        ring.read (pos, 1, l, r);
        referenceRead (ring, pos, 1, el, er);
        EXPECT_NEAR (l, el, 2e-5) << pos;
        EXPECT_NEAR (r, er, 2e-5) << pos;
    }
    // Near the oldest frame only the recorded frames count.
    for (double pos = static_cast<double> (ring.oldest()) - 1.0; pos < ring.oldest() + 10; pos += 0.61)
    {
        ring.read (pos, 4, l, r);
        referenceRead (ring, pos, 4, el, er);
        EXPECT_NEAR (l, el, 2e-5) << pos;
    }
}

TEST (Ring, PositionJustBelowAnIntegerStaysInTheTable)
{
    auto ring = makeRing (1024);
    for (int n = 0; n < 40; ++n)
        ring.write (0.25f * static_cast<float> (n % 5), -0.5f);
    // A tiny negative position has floor -1 and a fraction that rounds to 1: the read is that of position 0.
    float l0, r0, l1, r1;
    for (int t = 1; t < 6; ++t)
    {
        ring.read (0.0, t, l0, r0);
        ring.read (-1e-18, t, l1, r1);
        EXPECT_NEAR (l1, l0, 1e-6) << t;
        EXPECT_NEAR (r1, r0, 1e-6) << t;
    }
    ring.read (std::nextafter (20.0, 0.0), 2, l1, r1);
    ring.read (20.0, 2, l0, r0);
    EXPECT_NEAR (l1, l0, 1e-5);
}

TEST (Ring, InterpolatesASineAtFractionalPositions)
{
    auto ring = makeRing (8192);
    const double f = 1000.0 / 48000.0;
    for (int n = 0; n < 6000; ++n)
        ring.write (static_cast<float> (std::sin (2 * kPi * f * n)), static_cast<float> (std::cos (2 * kPi * f * n)));
    double worst = 0.0;
    for (double pos = 1000.0; pos < 2000.0; pos += 0.377)
    {
        float l, r;
        ring.read (pos, 0, l, r);
        worst = std::max (worst, std::abs (l - std::sin (2 * kPi * f * pos)));
        worst = std::max (worst, std::abs (r - std::cos (2 * kPi * f * pos)));
    }
    EXPECT_LT (worst, 1e-4);
}

TEST (Ring, CutoffFollowsTheReadSpeed)
{
    // A tone at 0.35 of the sample rate passes the full-speed table and is removed by the tables for
    // twice the speed and more (their cutoff lies at half the band or lower).
    auto ring = makeRing (16384);
    for (int n = 0; n < 12000; ++n)
    {
        const auto x = static_cast<float> (std::sin (2 * kPi * 0.35 * n));
        ring.write (x, x);
    }
    auto level = [&] (int table) {
        std::vector<float> out;
        for (double pos = 2000.3; pos < 10000.0; pos += 1.0)
        {
            float l, r;
            ring.read (pos, table, l, r);
            out.push_back (l);
        }
        return 20.0 * std::log10 (rms (out) / std::sqrt (0.5));
    };
    EXPECT_GT (level (0), -1.0);
    EXPECT_LT (level (2), -30.0);
    EXPECT_LT (level (5), -40.0);
}

TEST (Ring, ClearIsLazyAndSoundsLikeAFreshRing)
{
    // A cleared ring keeps its old storage, but no read reaches it: the output matches a fresh ring.
    auto used = makeRing (1024);
    auto fresh = makeRing (1024);
    for (int n = 0; n < 3000; ++n)
        used.write (0.9f, -0.9f);
    used.clear();
    EXPECT_EQ (used.written, 0);
    float l, r;
    used.read (5.0, 0, l, r);
    EXPECT_EQ (l, 0.0f);

    for (int n = 0; n < 30; ++n)
    {
        const float x = 0.01f * static_cast<float> (n + 1);
        used.write (x, -x);
        fresh.write (x, -x);
    }
    for (double pos = -10.0; pos < 60.0; pos += 0.37)
        for (int t = 0; t < 6; ++t)
        {
            float a, b, c, d;
            used.read (pos, t, a, b);
            fresh.read (pos, t, c, d);
            EXPECT_EQ (a, c) << pos << " " << t;
            EXPECT_EQ (b, d) << pos << " " << t;
        }
    for (int64_t n = -5; n < 40; ++n)
        EXPECT_EQ (used.mono (n), fresh.mono (n)) << n;
}

//==============================================================================
namespace
{

struct GranFixture
{
    nib::Ring ring;
    nib::Granulator gran;

    explicit GranFixture (double frames = 1 << 17)
    {
        ring.prepare (frames);
        gran.prepare (48000.0);
    }

    template <typename F>
    void fill (int n, F&& f)
    {
        for (int k = 0; k < n; ++k)
        {
            const auto x = static_cast<float> (f (ring.written));
            ring.write (x, x);
        }
    }
};

} // namespace

TEST (Granulator, PreparationAndRest)
{
    nib::Granulator g;
    EXPECT_EQ (g.seed, 0x9e3779b9u);
    EXPECT_EQ (g.decimation, 4);
    g.prepare (44100.0);
    EXPECT_EQ (g.seed, 0x51f15eedu);
    EXPECT_EQ (g.decimation, 4);
    g.prepare (18000.0);
    EXPECT_EQ (g.decimation, 2);  // 1.5 rounds away from zero
    g.prepare (96000.0);
    EXPECT_EQ (g.decimation, 8);
    g.prepare (8000.0);
    EXPECT_EQ (g.decimation, 1);

    g.countdown = 17;
    g.sign = -1.0f;
    g.started = true;
    g.last = 2;
    g.grain[1].on = true;
    g.rest();
    EXPECT_FALSE (g.started);
    EXPECT_EQ (g.last, 0);
    EXPECT_FALSE (g.grain[1].on);
    EXPECT_EQ (g.countdown, 17);
    EXPECT_EQ (g.sign, -1.0f);
}

TEST (Granulator, InitialLayoutStaggersGrains)
{
    for (int grains : { 1, 2, 3, 4, 7 })
    {
        GranFixture f;
        f.fill (20000, [] (int64_t) { return 0.5; });
        float l, r;
        f.gran.process (f.ring, 10000.0, 1.0, 3000.0, 0.0, 0.0, l, r, grains);
        const int h = grains >= 3 ? std::min (grains, 4) : 2;
        // Ages after the first frame: staggered by L/h, plus the frame just played.
        for (int k = 0; k < 4; ++k)
        {
            const bool on = k < 2 || grains > k;
            EXPECT_EQ (f.gran.grain[k].on, on) << grains << " " << k;
            if (on)
            {
                const int age = k == 3 ? 0 : (h - 1 - k) * 3000 / h;
                EXPECT_EQ (f.gran.grain[k].age, age + 1) << grains << " " << k;
                EXPECT_DOUBLE_EQ (f.gran.grain[k].pos, 10001.0);
            }
        }
        EXPECT_EQ (f.gran.last, h - 1);
        EXPECT_EQ (f.gran.countdown, 3000 / h - 1);
        EXPECT_NEAR (l, 0.5f, 1e-5) << "normalised by the window sum";
    }
}

TEST (Granulator, LevelStaysThatOfOneGrain)
{
    // Three staggered grains over a sine hold the input level (window-sum normalisation), whether frozen
    // or moving along at the original speed.
    for (double stretch : { 0.0, 1.0 })
    {
        GranFixture f;
        const double w = 2 * kPi * 220.0 / 48000.0;
        f.fill (48000, [w] (int64_t n) { return 0.5 * std::sin (w * static_cast<double> (n)); });
        std::vector<float> out;
        double centre = 20000.0;
        for (int n = 0; n < 24000; ++n)
        {
            float l, r;
            f.gran.process (f.ring, centre, 1.0, 2400.0, 0.0, 0.0, l, r, 3);
            centre += stretch;
            out.push_back (l);
        }
        const double db = 20.0 * std::log10 (rms (out, 2400) / (0.5 / std::sqrt (2.0)));
        EXPECT_NEAR (db, 0.0, 1.0) << stretch;
    }
}

TEST (Granulator, NewGrainsAlignWithThePreviousGrain)
{
    // Without jitter a new grain starts where the material matches what the last grain plays,
    // so a periodic signal keeps its phase across grains.
    GranFixture f;
    const double period = 100.7;
    f.fill (60000, [&] (int64_t n) { return 0.5 * std::sin (2 * kPi * static_cast<double> (n) / period); });
    double centre = 30000.0;
    int checked = 0;
    for (int n = 0; n < 20000; ++n)
    {
        const int lastBefore = f.gran.last;
        const double prevPos = f.gran.grain[lastBefore].pos;
        const bool willStart = f.gran.started && f.gran.countdown == 0;
        float l, r;
        f.gran.process (f.ring, centre, 1.0, 3000.0, 0.0, 0.0, l, r, 2);
        centre += 0.37;
        if (willStart)
        {
            const double newPos = f.gran.grain[f.gran.last].pos - 1.0;  // before this frame's advance
            double d = std::fmod (newPos - prevPos, period);
            if (d > period / 2) d -= period;
            if (d < -period / 2) d += period;
            EXPECT_LT (std::abs (d), 1.0) << "phase offset at grain start " << n;
            EXPECT_NEAR (newPos, centre - 0.37, 0.012 * 48000 + 4.0) << "searched near the centre";
            ++checked;
        }
    }
    EXPECT_GT (checked, 5);
}

TEST (Granulator, JitterFollowsTheSeededSequence)
{
    GranFixture f;
    f.fill (100000, [] (int64_t) { return 0.25; });
    nib::Rng rng (0x51f15eedu);
    const double centre = 50000.0;
    const double jitter = 0.5;
    const int L = 2000;
    int starts = 0;
    for (int n = 0; n < 10000; ++n)
    {
        const bool willStart = f.gran.started && f.gran.countdown == 0;
        float l, r;
        f.gran.process (f.ring, centre, 1.0, L, jitter, 0.0, l, r, 2);
        if (willStart)
        {
            const double expected = centre + static_cast<int32_t> (rng.next()) * (1.0 / 2147483648.0) * L * jitter;
            EXPECT_DOUBLE_EQ (f.gran.grain[f.gran.last].pos, expected + 1.0);
            ++starts;
        }
    }
    EXPECT_EQ (starts, 10000 / 1000 - 1);  // every L/h samples after the initial layout
}

TEST (Granulator, SpreadAlternatesSidesAndNewGrainsWaitForAVoice)
{
    GranFixture f;
    f.fill (100000, [] (int64_t) { return 0.25; });
    float l, r;
    f.gran.process (f.ring, 50000.0, 1.0, 400.0, 0.5, 1.0, l, r, 4);
    float side = 1.0f;
    for (int n = 1; n < 2000; ++n)
    {
        const bool willStart = f.gran.countdown == 0;
        int expectedSlot = -1;
        if (willStart)
        {
            for (int k = 0; k < 4 && expectedSlot < 0; ++k)
                if (! f.gran.grain[k].on)
                    expectedSlot = k;
            ASSERT_GE (expectedSlot, 0) << "a grain has ended by the time the next starts";
        }
        f.gran.process (f.ring, 50000.0, 1.0, 400.0, 0.5, 1.0, l, r, 4);
        if (willStart)
        {
            EXPECT_EQ (f.gran.last, expectedSlot);
            const auto& g = f.gran.grain[f.gran.last];
            const float D = static_cast<float> (-0.85) * side;
            EXPECT_FLOAT_EQ (g.gainL, 1.0f - std::max (D, 0.0f));
            EXPECT_FLOAT_EQ (g.gainR, 1.0f + std::min (D, 0.0f));
            side = -side;
        }
    }

    // With every grain on, a new one is due but none is cut short: it waits until the grain closest to its
    // end (the lower index on a tie) is within its last 3 samples (fewer than the 4 grains), then takes it.
    f.gran.started = true;
    f.gran.countdown = 0;
    f.gran.last = 0;
    const int ages[4] = { 10, 300, 300, 5 };
    for (int k = 0; k < 4; ++k)
    {
        f.gran.grain[k].on = true;
        f.gran.grain[k].age = ages[k];
        f.gran.grain[k].length = 400;
    }
    for (int n = 0; n < 97; ++n)
    {
        f.gran.process (f.ring, 50000.0, 1.0, 400.0, 0.5, 1.0, l, r, 4);
        ASSERT_EQ (f.gran.grain[1].age, 301 + n) << "no grain starts while all four sound";
        ASSERT_EQ (f.gran.last, 0);
    }
    f.gran.process (f.ring, 50000.0, 1.0, 400.0, 0.5, 1.0, l, r, 4);
    EXPECT_EQ (f.gran.last, 1);
    EXPECT_EQ (f.gran.grain[1].age, 1);
    EXPECT_EQ (f.gran.grain[2].age, 398);
}

TEST (Granulator, StartsStayInsideTheRecording)
{
    GranFixture f (1 << 16);  // 65536 frames: grains up to 13107 frames
    f.fill (100000, [] (int64_t) { return 0.25; });
    const int64_t written = f.ring.written;
    float l, r;
    // Ahead of the write head at rate 2: the grain must not overtake it over its life.
    f.gran.process (f.ring, 1e9, 2.0, 1000.0, 0.0, 0.0, l, r, 2);
    EXPECT_DOUBLE_EQ (f.gran.grain[0].pos, static_cast<double> (written - 1 - 1000 - 9) + 2.0);
    // Older than the ring holds: oldest + 16.
    f.gran.rest();
    f.gran.process (f.ring, -5.0, 1.0, 1000.0, 0.0, 0.0, l, r, 2);
    EXPECT_DOUBLE_EQ (f.gran.grain[0].pos, static_cast<double> (f.ring.oldest() + 16) + 1.0);
    // Length and rate limits.
    f.gran.rest();
    f.gran.process (f.ring, 90000.0, 100.0, 1e9, 0.0, 0.0, l, r, 2);
    EXPECT_EQ (f.gran.grain[0].length, 13107);
    EXPECT_EQ (f.gran.grain[0].rate, 8.0);
    f.gran.rest();
    f.gran.process (f.ring, 90000.0, 0.01, 5.0, 0.0, 0.0, l, r, 2);
    EXPECT_EQ (f.gran.grain[0].length, 64);
    EXPECT_EQ (f.gran.grain[0].rate, 0.125);
}

TEST (Granulator, PitchRaisesTheFrequency)
{
    GranFixture f;
    const double w = 2 * kPi * 300.0 / 48000.0;
    f.fill (48000, [w] (int64_t n) { return 0.5 * std::sin (w * static_cast<double> (n)); });
    std::vector<float> out;
    for (int n = 0; n < 24000; ++n)
    {
        float l, r;
        f.gran.process (f.ring, 10000.0, 2.0, 2400.0, 0.0, 0.0, l, r, 3);
        out.push_back (l);
    }
    int crossings = 0;
    for (size_t i = 4800; i + 1 < out.size(); ++i)
        if (out[i] <= 0.0f && out[i + 1] > 0.0f)
            ++crossings;
    const double hz = crossings / ((out.size() - 4801) / 48000.0);
    EXPECT_NEAR (hz, 600.0, 15.0);
}
