#include <gtest/gtest.h>

#include "engine/fx/Synth.h"
#include "AutoPeriod.h"
#include "kit/Signals.h"

#include <cmath>

namespace
{

nib::Synth makeSynth (int note, double drop, double decay, double morph, double tone, double cellSamples, double level = 1.0)
{
    nib::Synth s;
    s.prepare (48000.0);
    s.note = note;
    s.drop = drop;
    s.decay = decay;
    s.morph = morph;
    s.level = level;
    s.setTone (tone);
    s.restart (cellSamples);
    return s;
}

kit::Stereo play (nib::Synth& s, int n)
{
    kit::Stereo io (n);
    kit::processInPieces (s, io);
    return io;
}

} // namespace

// With no drop the voice plays the note at once; with a drop it starts that many octaves away and glides to
// the note with the time constant 0.22 T, T = (0.9 decay + 0.06) x the cell length.
TEST (Synth, PitchDropsToTheNote)
{
    const double fs = 48000.0;
    auto plain = makeSynth (69, 0.0, 0.5, 0.0, 1.0, 48000.0);
    const auto a = play (plain, 4800);
    EXPECT_NEAR (kit::period (std::span<const float> (a.left).subspan (100)), fs / 440.0, 0.02);

    // T = 9600, time constant 2112: at first about two octaves up, after 5 time constants 0.7 % above.
    auto dropped = makeSynth (45, 2.0, 1.0, 0.0, 1.0, 10000.0);
    const auto b = play (dropped, 13000);
    const double early = fs / kit::period (std::span<const float> (b.left).subspan (40, 400));
    EXPECT_NEAR (early / 110.0, std::exp2 (2.0 * std::exp (-220.0 / 2112.0)), 0.05);
    const double late = fs / kit::period (std::span<const float> (b.left).subspan (10560, 2000));
    EXPECT_NEAR (late / 110.0, std::exp2 (2.0 * std::exp (-11560.0 / 2112.0)), 0.01);

    auto below = makeSynth (69, -1.0, 1.0, 0.0, 1.0, 100000.0);
    const auto c = play (below, 2400);
    EXPECT_NEAR (fs / kit::period (std::span<const float> (c.left).subspan (100, 1000)), 220.0, 8.0);
}

// The envelope falls by e^-4 (34.7 dB) over T: Decay 0 on a 12000-sample cell gives T = 720 samples; the
// voice ends after about 2.88 T and then adds nothing.
TEST (Synth, DecayFollowsTheCellLength)
{
    auto s = makeSynth (93, 0.0, 0.0, 0.0, 1.0, 12000.0);  // 1760 Hz: 11 periods in 300 samples
    const auto io = play (s, 4000);
    const auto x = std::span<const float> (io.left);
    EXPECT_NEAR (kit::rmsDb (x.subspan (100, 300)) - kit::rmsDb (x.subspan (820, 300)), 20.0 * 4.0 / std::log (10.0), 0.3);

    int last = -1;
    for (int i = 0; i < (int) x.size(); ++i)
        if (x[(size_t) i] != 0.0f)
            last = i;
    EXPECT_NEAR (last, 720.0 * std::log (1e5) / 4.0, 3.0);
    EXPECT_EQ (s.env, 0.0);
    EXPECT_FALSE (s.sounding());
}

// The voice adds to both channels; the first 0.8 ms rise linearly from 0 and the level is the cell's Mix x 0.9.
TEST (Synth, AddsToBothChannelsWithAShortAttack)
{
    auto s = makeSynth (57, 0.0, 1.0, 0.0, 1.0, 480000.0, 0.5);
    auto io = kit::dual (kit::dc (2400, 0.25f));
    kit::processInPieces (s, io);
    EXPECT_EQ (io.left[0], 0.25f);  // nothing at age 0
    EXPECT_TRUE (kit::samplesEqual (io.left, io.right));
    std::vector<float> voice (io.left.size());
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = io.left[i] - 0.25f;
    EXPECT_NEAR (kit::peak (std::span<const float> (voice).subspan (200, 1000)), 0.45, 0.01);
    // Half-way through the attack the ramp is at one half.
    const float mid = voice[19];
    const double expectedMid = 19.0 / 38.4 * std::sin (2.0 * M_PI * 220.0 * 20.0 / 48000.0) * 0.45;
    EXPECT_NEAR (mid, expectedMid, 0.01);
}

// Wave morphs from a pure sine to a band-limited saw (second harmonic 6 dB under the first); Tone 0 is a
// 250 Hz one-pole low-pass, Tone 1 opens it to 18 kHz.
TEST (Synth, WaveAndTone)
{
    const double fs = 48000.0;
    auto harmonicGap = [&] (double morph) {
        auto s = makeSynth (69, 0.0, 1.0, morph, 1.0, 4800000.0);
        const auto io = play (s, 9600);
        const auto x = std::span<const float> (io.left).subspan (480);
        return kit::toneDb (x, 880.0, fs) - kit::toneDb (x, 440.0, fs);
    };
    EXPECT_LT (harmonicGap (0.0), -60.0);
    EXPECT_NEAR (harmonicGap (1.0), -6.02, 0.4);

    auto level = [&] (double tone) {
        auto s = makeSynth (81, 0.0, 1.0, 0.0, tone, 4800000.0);  // 880 Hz
        const auto io = play (s, 9600);
        return kit::toneDb (std::span<const float> (io.left).subspan (480), 880.0, fs);
    };
    // One pole at 250 Hz: 1 / sqrt (1 + (880 / 250)^2) = -11.3 dB.
    EXPECT_NEAR (level (0.0) - level (1.0), -11.3, 0.5);
}

// A restart during a decaying note begins the new note from the top at once.
TEST (Synth, RestartBeginsAgain)
{
    auto s = makeSynth (60, 1.0, 0.2, 0.0, 1.0, 2000.0);
    play (s, 3000);
    EXPECT_LT (s.env, 0.01);
    s.restart (40.0);  // a 40-sample cell counts as 64
    EXPECT_EQ (s.env, 1.0);
    EXPECT_EQ (s.age, 0.0);
    EXPECT_EQ (s.phase, 0.0);
    EXPECT_EQ (s.cellLength, 64.0);
}
