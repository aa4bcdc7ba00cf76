#include <gtest/gtest.h>

#include "engine/fx/Dust.h"
#include "kit/Signals.h"

#include <cmath>
#include <memory>

namespace
{

std::unique_ptr<nib::Dust> makeDust (double crackle, double hiss, double wow, double age, double fs = 48000.0)
{
    auto d = std::make_unique<nib::Dust>();
    d->prepare (fs);
    d->set (crackle, hiss, wow, age);
    return d;
}

double gainDb (double f, double age)
{
    const double fs = 48000.0;
    auto d = makeDust (0.0, 0.0, 0.0, age);
    auto io = kit::dual (kit::sine (f, fs, 96000, 0.5f));
    kit::processInPieces (*d, io);
    return kit::toneDb (std::span<const float> (io.left).subspan (48000), f, fs) - kit::toDb (0.5);
}

} // namespace

// Age band-limits the signal between a high-pass at 20 x 21^age Hz and a low-pass at 19000 x 0.1368^age Hz,
// both with k = 4/3: at either corner the level is 1/k (-2.5 dB), well inside it the signal passes.
TEST (Dust, AgeBandLimits)
{
    const double atCorner = 20.0 * std::log10 (0.75);
    struct Case
    {
        double age, hz, db, tolerance;
    };
    const Case cases[] = {
        { 0.0, 1000.0, 0.0, 0.05 },
        { 0.0, 19000.0, atCorner, 0.1 },
        { 0.0, 20.0, atCorner, 0.1 },
        { 1.0, 19000.0 * 0.1368421052631579, atCorner, 0.1 },
        { 1.0, 420.0, atCorner, 0.1 },
        { 1.0, 1045.0, -0.3, 0.6 },  // the geometric middle of 420 Hz and 2.6 kHz
        // Bilinear: 12 kHz sits at tan (pi 12000 / fs) / tan (pi 2600 / fs) = 5.82 times the corner.
        { 1.0, 12000.0, -30.6, 0.2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "age " << c.age << " at " << c.hz << " Hz");
        EXPECT_NEAR (gainDb (c.hz, c.age), c.db, c.tolerance);
    }
}

// Hiss is white noise at 0.05 x Hiss^2, uniform in -1..1 (rms 1/sqrt 3), independent on the two sides.
TEST (Dust, HissLevel)
{
    auto d = makeDust (0.0, 1.0, 0.0, 0.0);
    kit::Stereo io (48000);
    kit::processInPieces (*d, io);
    EXPECT_NEAR (kit::rms (io.left), 0.05 / std::sqrt (3.0), 0.05 * 0.03);
    EXPECT_NEAR (kit::rms (io.right), 0.05 / std::sqrt (3.0), 0.05 * 0.03);
    EXPECT_FALSE (kit::samplesEqual (io.left, io.right, 1e-3f));

    auto half = makeDust (0.0, 0.5, 0.0, 0.0);
    kit::Stereo quiet (48000);
    kit::processInPieces (*half, quiet);
    EXPECT_NEAR (kit::rmsDb (quiet.left) - kit::rmsDb (io.left), -12.04, 0.3);
}

// About 45 x Crackle^2 crackles fall per second, each panned anew; without crackle or hiss a silent input
// stays silent.
TEST (Dust, CrackleRate)
{
    const double fs = 48000.0;
    for (double crackle : { 1.0, 0.5 })
    {
        SCOPED_TRACE (crackle);
        auto d = makeDust (crackle, 0.0, 0.0, 0.0);
        const int seconds = 4;
        int crackles = 0;
        double lastPan = d->pan;
        float buf[2][16] {};
        for (int i = 0; i < seconds * (int) fs / 16; ++i)
        {
            std::fill (buf[0], buf[0] + 16, 0.0f);
            std::fill (buf[1], buf[1] + 16, 0.0f);
            for (int k = 0; k < 16; ++k)
            {
                d->process (buf[0] + k, buf[1] + k, 1);
                if (d->pan != lastPan)
                {
                    ++crackles;
                    lastPan = d->pan;
                }
            }
        }
        const double expected = 45.0 * crackle * crackle * seconds;
        EXPECT_NEAR (crackles, expected, 4.0 * std::sqrt (expected));
    }

    auto d = makeDust (0.0, 0.0, 0.0, 0.5);
    kit::Stereo io (9600);
    kit::processInPieces (*d, io);
    EXPECT_EQ (kit::peak (io.left), 0.0);
}

// Wow swings the delay with a 0.55 Hz raised cosine up to 4.5 ms plus up to 0.44 ms of 6.3 Hz flutter: half a
// wow cycle in, a click comes out 218 to 239 samples late; without wow it is not delayed at all.
TEST (Dust, WowDelaysAtTheTopOfItsCycle)
{
    const double fs = 48000.0;
    const int at = (int) (0.5 / 0.55 * fs) - 228;
    for (double wow : { 1.0, 0.0 })
    {
        SCOPED_TRACE (wow);
        auto d = makeDust (0.0, 0.0, wow, 0.0);
        auto io = kit::dual (kit::impulse (at + 600, at));
        kit::processInPieces (*d, io);
        int best = at;
        for (int i = at; i < (int) io.left.size(); ++i)
            if (std::abs (io.left[(size_t) i]) > std::abs (io.left[(size_t) best]))
                best = i;
        if (wow > 0.0)
        {
            EXPECT_GE (best - at, 217);
            EXPECT_LE (best - at, 240);
        }
        else
        {
            EXPECT_EQ (best, at);
        }
    }
}

// Reset clears the lines and filter states and restarts the generator, so the noise repeats.
TEST (Dust, ResetRepeatsTheTexture)
{
    auto d = makeDust (1.0, 1.0, 0.5, 0.3);
    kit::Stereo first (4800);
    kit::processInPieces (*d, first);
    d->reset();
    kit::Stereo second (4800);
    kit::processInPieces (*d, second);
    EXPECT_TRUE (kit::samplesEqual (first, second));
}
