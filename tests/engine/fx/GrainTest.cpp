#include <gtest/gtest.h>

#include "engine/fx/Grain.h"
#include "kit/Clicks.h"
#include "kit/Signals.h"

#include <cmath>
#include <memory>

namespace
{

std::unique_ptr<nib::Grain> makeGrain (double sizeMs, int density, double semitones, double jitter, double spread)
{
    auto g = std::make_unique<nib::Grain>();
    g->prepare (48000.0);
    g->set (sizeMs, density, semitones, jitter, spread);
    return g;
}

// A held chord on each side (A major left, E major right, every harmonic below 5.5 kHz) through a Grain whose
// size changes from `fromMs` to `toMs` half way, set every 16 samples as the rack does. On so dull a chord a
// click reads far above 3 on the click measure and a tick far above 20 dB in the band above 12 kHz.
struct SizeChange
{
    double fromMs, toMs;
    int density;
    double jitter;
};

constexpr int kChangeAt = 24000;

kit::Stereo playSizeChange (const SizeChange& c)
{
    const double fs = 48000.0;
    const int n = 2 * kChangeAt;
    kit::Stereo io (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, fs, n, 0.4f, 5500.0),
                    kit::sawChord ({ 164.81, 207.65, 246.94, 329.63 }, fs, n, 0.4f, 5500.0));
    auto g = makeGrain (c.fromMs, c.density, 0.0, c.jitter, 0.8);
    for (int pos = 0; pos < n; pos += 16)
    {
        g->set (pos < kChangeAt ? c.fromMs : c.toMs, c.density, 0.0, c.jitter, 0.8);
        g->process (io.left.data() + pos, io.right.data() + pos, 16);
    }
    return io;
}

void expectSmoothAfterTheChange (const SizeChange& c)
{
    const auto out = playSizeChange (c);
    for (const auto* side : { &out.left, &out.right })
    {
        const auto click = kit::worst (kit::clickProfile (*side), kChangeAt, out.size());
        const auto burst = kit::worst (kit::burstProfile (*side, 48000.0), kChangeAt, out.size());
        EXPECT_LT (click.measure, 3.0) << c.fromMs << " ms > " << c.toMs << " ms, " << c.density << " grains, sample " << click.at;
        EXPECT_LT (burst.measure, 20.0) << c.fromMs << " ms > " << c.toMs << " ms, " << c.density << " grains, sample " << burst.at;
    }
}

} // namespace

// Longer grains overlap less for a while: the window sum dips, and the level follows it down and back up
// smoothly instead of stepping between the normalised and the bare sum.
TEST (Grain, LongerGrainsTakeOverWithoutAJump)
{
    for (const SizeChange c : { SizeChange { 20.0, 150.0, 3, 0.6 }, SizeChange { 20.0, 150.0, 2, 0.0 } })
        expectSmoothAfterTheChange (c);
}

// Shorter grains start faster than the long ones end: a new grain waits for a voice instead of cutting one
// that still sounds out of the sum.
TEST (Grain, ShorterGrainsWaitForAVoice)
{
    for (const SizeChange c : { SizeChange { 150.0, 20.0, 3, 0.6 }, SizeChange { 150.0, 20.0, 4, 0.0 } })
        expectSmoothAfterTheChange (c);
}

// Pitch 0 and jitter 0 play the input back 12 samples plus a third of a grain late, at most 12 ms.
TEST (Grain, PlainGrainsAreALateCopy)
{
    struct Case
    {
        double sizeMs;
        int lag;
    };
    for (const Case c : { Case { 12.5, 212 }, Case { 50.0, 588 } })
    {
        SCOPED_TRACE (c.sizeMs);
        auto g = makeGrain (c.sizeMs, 3, 0.0, 0.0, 0.0);
        const auto in = kit::noise (16000, 11, 0.5f);
        auto io = kit::dual (in);
        kit::processInPieces (*g, io);
        EXPECT_EQ (kit::bestLag (in, io.left, c.lag - 60, c.lag + 60, 4000), c.lag);
    }
}

// Grains read at 2^(pitch / 12) of the recording speed.
TEST (Grain, PitchTransposes)
{
    const double fs = 48000.0;
    for (double semitones : { 12.0, -7.0 })
    {
        SCOPED_TRACE (semitones);
        auto g = makeGrain (60.0, 4, semitones, 0.0, 0.0);
        auto io = kit::dual (kit::sine (400.0, fs, 48000, 0.5f));
        kit::processInPieces (*g, io);
        const double expected = 400.0 * std::exp2 (semitones / 12.0);
        EXPECT_NEAR (fs / kit::period (std::span<const float> (io.left).subspan (9600)), expected, expected * 0.005);
    }
}

// Spread pans alternate grains apart, so a mono input turns stereo; without spread the sides stay equal.
// Jitter scatters the grains; on noise the four overlapping grains no longer add coherently, and the window
// normalisation leaves about sqrt (sum v^2) / sum v = sqrt (1.5) / 2 of the level (-4.3 dB).
TEST (Grain, SpreadAndJitter)
{
    const auto in = kit::noise (48000, 4, 0.5f);
    auto mono = makeGrain (40.0, 4, 0.0, 0.6, 0.0);
    auto a = kit::dual (in);
    kit::processInPieces (*mono, a);
    EXPECT_TRUE (kit::samplesEqual (a.left, a.right));
    EXPECT_NEAR (kit::rmsDb (std::span<const float> (a.left).subspan (9600)) - kit::rmsDb (in), -4.3, 1.0);

    auto wide = makeGrain (40.0, 4, 0.0, 0.6, 1.0);
    auto b = kit::dual (in);
    kit::processInPieces (*wide, b);
    EXPECT_FALSE (kit::samplesEqual (b.left, b.right, 1e-3f));
}

// Waking keeps the recording: the granulator starts over on audio recorded before.
TEST (Grain, WakeKeepsTheRecording)
{
    auto g = makeGrain (30.0, 2, 0.0, 0.0, 0.0);
    auto io = kit::dual (kit::sine (300.0, 48000.0, 4800, 0.5f));
    kit::processInPieces (*g, io);
    g->wake();
    kit::Stereo silent (64);
    kit::processInPieces (*g, silent);
    EXPECT_GT (kit::peak (silent.left), 0.1);

    g->reset();
    kit::Stereo after (64);
    kit::processInPieces (*g, after);
    EXPECT_EQ (kit::peak (after.left), 0.0);
}
