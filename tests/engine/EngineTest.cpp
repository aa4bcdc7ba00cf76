// The engine around the machines: gains, mix laws, limiter, guards, MIDI pattern keys, clock and
// chunking. The machines here pass audio through, so whatever the output shows is the engine's own work.

#include "engine/Engine.h"
#include "kit/AllocTrap.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

namespace
{

constexpr double fs = 48000.0;
constexpr float T = 0.8912509f;  // limiter threshold, -1 dBFS

float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

nib::MidiEvent noteOn (int offset, int note, int channel = 0)
{
    return { offset, (uint8_t) (0x90 | channel), (uint8_t) note, 100 };
}

nib::MidiEvent noteOff (int offset, int note, int channel = 0)
{
    return { offset, (uint8_t) (0x80 | channel), (uint8_t) note, 0 };
}

nib::MidiEvent controller (int offset, int number, int value = 0)
{
    return { offset, 0xB0, (uint8_t) number, (uint8_t) value };
}

kit::BlockSpec block (int size, std::vector<nib::MidiEvent> events = {}, bool playing = true)
{
    kit::BlockSpec b;
    b.size = size;
    b.events = std::move (events);
    b.playing = playing;
    return b;
}

// Expected limiter output for one sample, from the limiter's formula.
float limited (float x)
{
    const float a = std::abs (x);
    if (a <= T)
        return x;
    const float t = (a - T) / (1.0f - T);
    const double t2 = (double) t * t;
    double y = t2 > 25.0 ? 1.0 : t * (135135.0 + t2 * (17325.0 + t2 * (378.0 + t2))) / (135135.0 + t2 * (62370.0 + t2 * (3150.0 + 28.0 * t2)));
    y = std::min (y, 1.0);
    const auto out = (float) (T + (1.0f - T) * y);
    return x < 0 ? -out : out;
}

} // namespace

TEST (Engine, GainsAndMixLaws)
{
    const double c = std::cos (0.25 * nib::kPi), s = std::sin (0.25 * nib::kPi);
    struct Case
    {
        const char* what;
        float inDb, outDb, mix;
        int32_t mode;
        std::function<double (double)> expected;  // output for one input sample, once settled
    };
    const float g6 = dbToGain (6.0), gm6 = dbToGain (-6.0);
    const std::vector<Case> cases {
        { "unity", 0.0f, 0.0f, 1.0f, nib::mixLinear, [] (double x) { return x; } },
        { "mix 1 is the wet signal", 6.0f, -6.0f, 1.0f, nib::mixLinear, [=] (double x) { return x * g6 * gm6; } },
        { "mix 0 skips the input gain", 6.0f, -6.0f, 0.0f, nib::mixLinear, [=] (double x) { return x * gm6; } },
        { "mix 0 in equal power too", 6.0f, 0.0f, 0.0f, nib::mixEqualPower, [=] (double x) { return x; } },
        { "linear half", 6.0f, 0.0f, 0.5f, nib::mixLinear, [=] (double x) { return x + (x * g6 - x) * 0.5; } },
        { "equal power, nothing changed: unity", 0.0f, 0.0f, 0.5f, nib::mixEqualPower, [] (double x) { return x; } },
        { "equal power with input gain", 6.0f, 0.0f, 0.5f, nib::mixEqualPower, [=] (double x) { return x * c + x * g6 * s; } },
        { "equal power, output gain", 6.0f, -6.0f, 0.3f, nib::mixEqualPower,
          [=] (double x) { return (x * std::cos (0.3f * nib::kPi / 2) + x * g6 * std::sin (0.3f * nib::kPi / 2)) * gm6; } },
    };
    const auto input = kit::Stereo (kit::noise (4096, 11, 0.2f), kit::noise (4096, 12, 0.2f));
    for (const auto& k : cases)
    {
        kit::EngineHarness h;
        h.params.inGain = k.inDb;
        h.params.outGain = k.outDb;
        h.params.mix = k.mix;
        h.params.mixMode = k.mode;
        h.params.safety = false;
        const auto rec = h.run (input, kit::EngineHarness::blocks (4096, 512));
        // Gains and mix start at their values on the first block; only the equal-power activity ramps
        // in over 5 ms, so compare from sample 240 on.
        for (int i = 240; i < 4096; ++i)
        {
            ASSERT_NEAR (rec.out.left[(size_t) i], k.expected (input.left[(size_t) i]), 2e-6) << k.what << " at " << i;
            ASSERT_NEAR (rec.out.right[(size_t) i], k.expected (input.right[(size_t) i]), 2e-6) << k.what << " at " << i;
        }
        if (k.mode == nib::mixLinear)
        {
            EXPECT_NEAR (rec.out.left[0], k.expected (input.left[0]), 2e-6) << k.what << ": no glide from 0";
        }
    }
}

TEST (Engine, GainChangesGlideOver10ms)
{
    kit::EngineHarness h;
    h.params.safety = false;
    const auto input = kit::dual (kit::dc (4096, 0.5f));
    auto plan = kit::EngineHarness::blocks (4096, 512);
    plan[1].edit = [] (nib::EngineParams& p) { p.outGain = -20.0f; };
    const auto rec = h.run (input, plan);
    EXPECT_EQ (rec.out.left[511], 0.5f);
    const double target = 0.05;
    // One time constant (480 samples) after the change: 63 % of the way.
    EXPECT_NEAR (rec.out.left[512 + 479], 0.5 + (target - 0.5) * (1.0 - std::exp (-1.0)), 1e-3);
    EXPECT_GT (rec.out.left[512], 0.49f);  // no jump
    EXPECT_NEAR (rec.out.left[4095], target + (0.5 - target) * std::exp (-3584.0 / 480.0), 1e-5);
}

TEST (Engine, SoftLimiterAndNonFiniteInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in;
        float out;
    };
    const std::vector<Case> cases { { 2.0f, 1.0f }, { -2.0f, -1.0f }, { 0.85f, 0.85f }, { T, T }, { 1e6f, 1.0f },
                                    { 0.95f, limited (0.95f) }, { -0.95f, -limited (0.95f) }, { 1.0f, limited (1.0f) },
                                    { nan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f }, { 0.0f, 0.0f } };
    kit::EngineHarness h;
    h.params.mix = 0.0f;
    kit::Stereo input ((int) cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        input.left[i] = input.right[i] = cases[i].in;
    const auto rec = h.run (input, { block ((int) cases.size()) });
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ (rec.out.left[i], cases[i].out) << "input " << cases[i].in;
        EXPECT_EQ (rec.out.right[i], cases[i].out) << "input " << cases[i].in;
    }
    EXPECT_GT (limited (0.95f), T);
    EXPECT_LT (limited (0.95f), 0.95f);
    EXPECT_LT (limited (1.0f), 1.0f);

    // Without safety nothing is limited; non-finite input is still replaced.
    h.params.safety = false;
    const auto raw = h.run (input, { block ((int) cases.size()) });
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (raw.out.left[i], std::isfinite (cases[i].in) ? cases[i].in : 0.0f) << "input " << cases[i].in;
}

TEST (Engine, SoftLimiterBendsBlocksThatPeakBelowFullScale)
{
    // Each host block holds one pair of sines and nothing louder: a block that stays between -1 and
    // 0 dBFS is limited as much as one holding overs, and each channel by its own samples only.
    struct Case
    {
        float leftPeak, rightPeak;
    };
    const std::vector<Case> cases { { 0.95f, 0.85f }, { 0.85f, 0.95f }, { 0.999f, 0.9f }, { 1.0f, 0.5f }, { 0.89f, 0.8f } };
    constexpr int n = 480;  // 11 periods of 1100 Hz, 8.25 of 825 Hz: both reach their peaks
    kit::Stereo input (n * (int) cases.size());
    for (size_t c = 0; c < cases.size(); ++c)
    {
        const auto l = kit::sine (1100.0, fs, n, cases[c].leftPeak, 0.25);
        const auto r = kit::sine (825.0, fs, n, cases[c].rightPeak, 0.25);
        std::copy (l.begin(), l.end(), input.left.begin() + (long) (c * n));
        std::copy (r.begin(), r.end(), input.right.begin() + (long) (c * n));
    }
    kit::EngineHarness h;
    h.params.mix = 0.0f;
    const auto rec = h.run (input, kit::EngineHarness::blocks (input.size(), n));
    for (size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE (::testing::Message() << "block peaking at " << cases[c].leftPeak << " left, " << cases[c].rightPeak << " right");
        for (size_t i = c * n; i < (c + 1) * n; ++i)
        {
            ASSERT_EQ (rec.out.left[i], limited (input.left[i])) << "left sample " << i;
            ASSERT_EQ (rec.out.right[i], limited (input.right[i])) << "right sample " << i;
        }
        const auto out = rec.out.slice ((int) (c * n), n);
        const float want = cases[c].leftPeak > T ? limited (cases[c].leftPeak) : cases[c].leftPeak;
        EXPECT_NEAR (kit::peak (out.left), want, 1e-6);
    }
    // By hand: 0.95 is 0.540 of the knee in, tanh 0.493, so its crest comes out at 0.9449; full scale at 0.9741.
    EXPECT_NEAR (limited (0.95f), 0.9449, 1e-4);
    EXPECT_NEAR (limited (1.0f), 0.9741, 1e-4);
}

TEST (Engine, NonFiniteOutputSilencesTheChunkAndResetsTheMachines)
{
    for (bool safety : { true, false })
    {
        kit::EngineHarness h;
        h.params.outGain = 24.0f;
        h.params.safety = safety;
        h.params.midiMode = nib::midiOff;
        auto input = kit::dual (kit::dc (1024, 0.01f));
        input.left[300] = 1e38f;  // finite, but 24 dB louder it is not
        // A key event (ignored in "Off" mode) still cuts the block at 256; a second cut at 512.
        const auto rec = h.run (input, { block (1024, { noteOn (256, 36), noteOn (512, 37) }) });
        const float passed = 0.01f * dbToGain (24.0);
        for (int i = 0; i < 1024; ++i)
        {
            const float want = (i >= 256 && i < 512) ? 0.0f : passed;
            ASSERT_NEAR (rec.out.left[(size_t) i], want, 1e-6) << "safety " << safety << " at " << i;
            ASSERT_NEAR (rec.out.right[(size_t) i], want, 1e-6) << "safety " << safety << " at " << i;
        }
        // Both machines restarted from their reset state at sample 512.
        EXPECT_EQ (rec.blocks[0].slice.sampleClock, 512);
        EXPECT_EQ (rec.blocks[0].paint.sampleClock, 512);
        EXPECT_TRUE (rec.blocks[0].slice.playing);
        EXPECT_EQ (rec.blocks[0].heldSlice, 0);
        EXPECT_EQ (h.engine->silencedChunks, 1u);
    }
}

TEST (Engine, ParallelRoutingOfUnchangedSignalsIsTheInput)
{
    for (int routing : { 0, 1, 2 })
    {
        kit::EngineHarness h;
        h.params.routing = routing;
        const auto input = kit::Stereo (kit::noise (2000, 5, 0.5f), kit::noise (2000, 6, 0.5f));
        const auto rec = h.run (input, kit::EngineHarness::blocks (2000, 300));
        EXPECT_TRUE (kit::samplesEqual (input, rec.out)) << "routing " << routing;
    }
}

TEST (Engine, PatternKeysInEachMidiMode)
{
    struct Case
    {
        int32_t mode;
        std::vector<nib::MidiEvent> events;
        int slicePattern, paintPattern;  // playing after the block (switch "Now")
        int heldSlice, heldPaint;
    };
    const std::vector<Case> cases {
        { nib::midiLatch, { noteOn (10, 40) }, 4, 0, 1, 0 },
        { nib::midiLatch, { noteOn (10, 36), noteOn (20, 51, 5) }, 15, 0, 2, 0 },        // any channel
        { nib::midiLatch, { noteOn (10, 75), noteOn (20, 60) }, 0, 0, 0, 2 },            // last key wins
        { nib::midiLatch, { noteOn (10, 35), noteOn (20, 52), noteOn (30, 59), noteOn (40, 76) }, 0, 0, 0, 0 },
        { nib::midiLatch, { noteOn (10, 38), noteOn (20, 38) }, 2, 0, 1, 0 },            // twice counts once
        { nib::midiLatch, { noteOff (10, 38) }, 0, 0, 0, 0 },                            // off without on
        { nib::midiLatch, { noteOn (10, 38), { 20, 0x93, 38, 0 } }, 2, 0, 0, 0 },        // velocity 0 is an off
        { nib::midiLatch, { noteOn (10, 38), noteOn (11, 62), controller (20, 123) }, 2, 2, 0, 0 },
        { nib::midiLatch, { noteOn (10, 38), controller (20, 120) }, 2, 0, 0, 0 },
        { nib::midiLatch, { noteOn (10, 38), controller (20, 7, 127) }, 2, 0, 1, 0 },
        { nib::midiOff, { noteOn (10, 40), noteOn (20, 65) }, 0, 0, 0, 0 },
        { nib::midiHold, { noteOn (10, 41) }, 5, 0, 1, 0 },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        kit::EngineHarness h;
        h.params.midiMode = c.mode;
        h.params.switchQuant = nib::switchNow;
        const auto rec = h.run (kit::dual (kit::dc (512, 0.0f)), { block (512, c.events) });
        const auto& b = rec.blocks[0];
        EXPECT_EQ (b.slice.playPattern, c.slicePattern) << "case " << i;
        EXPECT_EQ (b.paint.playPattern, c.paintPattern) << "case " << i;
        EXPECT_EQ (b.heldSlice, c.heldSlice) << "case " << i;
        EXPECT_EQ (b.heldPaint, c.heldPaint) << "case " << i;
    }
}

TEST (Engine, KeyReleasedWhileMidiIsOffDoesNotStayHeld)
{
    kit::EngineHarness h;
    h.params.midiMode = nib::midiHold;
    auto plan = kit::EngineHarness::blocks (2048, 512);
    plan[0].events = { noteOn (0, 36) };
    plan[1].edit = [] (nib::EngineParams& p) { p.midiMode = nib::midiOff; };
    plan[1].events = { noteOff (100, 36) };
    plan[2].edit = [] (nib::EngineParams& p) { p.midiMode = nib::midiHold; };
    const auto rec = h.run (kit::dual (kit::dc (2048, 0.0f)), plan);
    EXPECT_EQ (rec.blocks[0].heldSlice, 1);
    EXPECT_EQ (rec.blocks[1].heldSlice, 0);
    EXPECT_FALSE (rec.blocks[2].slice.playing);  // back in Hold, no key is held: SLICE is silent
    EXPECT_EQ (rec.blocks[2].slice.playStep, -1);
}

TEST (Engine, HoldModePlaysOnlyWhileAKeyIsHeld)
{
    kit::EngineHarness h;
    h.params.midiMode = nib::midiHold;
    h.params.switchQuant = nib::switchNow;
    auto plan = kit::EngineHarness::blocks (48000, 1000);
    plan[0].events = { noteOn (400, 37) };             // SLICE from sample 400
    plan[5].events = { noteOn (0, 39), noteOff (500, 37) };  // a second key keeps it going
    plan[10].events = { noteOff (200, 39) };           // last key released at 10200
    plan[20].events = { noteOn (0, 36), noteOn (0, 61), controller (300, 123) };  // 123 stops at once
    const auto rec = h.run (kit::dual (kit::dc (48000, 0.0f)), plan);

    const double bps = h.beatsPerSample();
    EXPECT_TRUE (rec.blocks[0].slice.playing);
    EXPECT_NEAR (rec.blocks[0].slice.lastStepPpq, 400 * bps, 1e-9);  // started at the key's sample
    EXPECT_EQ (rec.blocks[0].slice.playPattern, 1);
    for (int b = 1; b < 10; ++b)
        EXPECT_TRUE (rec.blocks[(size_t) b].slice.playing) << b;
    EXPECT_EQ (rec.blocks[9].slice.playPattern, 3);
    EXPECT_FALSE (rec.blocks[10].slice.playing);
    EXPECT_EQ (rec.blocks[10].slice.playStep, -1);
    EXPECT_FALSE (rec.blocks[0].paint.playing);  // no PAINT key held
    EXPECT_FALSE (rec.blocks[20].slice.playing);
    EXPECT_FALSE (rec.blocks[20].paint.playing);
    EXPECT_EQ (rec.blocks[20].heldSlice, 0);
    EXPECT_EQ (rec.blocks[20].slice.sampleClock, rec.blocks[19].slice.sampleClock + 1000);

    // sliceOn off: a held key does not start it.
    kit::EngineHarness off;
    off.params.midiMode = nib::midiHold;
    off.params.sliceOn = false;
    const auto r2 = off.run (kit::dual (kit::dc (512, 0.0f)), { block (512, { noteOn (0, 36) }) });
    EXPECT_FALSE (r2.blocks[0].slice.playing);

    // Latch: machines play without keys; keys only choose.
    kit::EngineHarness latch;
    const auto r3 = latch.run (kit::dual (kit::dc (512, 0.0f)), { block (512) });
    EXPECT_TRUE (r3.blocks[0].slice.playing);
    EXPECT_TRUE (r3.blocks[0].paint.playing);
}

TEST (Engine, KeysTakeEffectAtTheirSample)
{
    for (int offset : { 1, 100, 511, 700 })
    {
        kit::EngineHarness h;
        h.params.switchQuant = nib::switchNow;
        h.hostPpq = 2.0;
        // Prepared for 512: the 1000-sample block is cut at 512 and at the key.
        const auto rec = h.run (kit::dual (kit::dc (1000, 0.0f)), { block (1000, { noteOn (offset, 45) }) });
        const auto& s = rec.blocks[0].slice;
        EXPECT_EQ (s.playPattern, 9) << offset;
        EXPECT_NEAR (s.lastStepPpq, 2.0 + offset * h.beatsPerSample(), 1e-9) << offset;  // the switch's piece
        EXPECT_EQ (s.patternStart, s.globalStep);
    }

    // Events at or after the block's end still count, after the audio.
    kit::EngineHarness late;
    const auto rec = late.run (kit::dual (kit::dc (64, 0.0f)), { block (64, { noteOn (64, 50), noteOn (900, 66) }) });
    EXPECT_EQ (rec.blocks[0].heldSlice, 1);
    EXPECT_EQ (rec.blocks[0].heldPaint, 1);
    EXPECT_EQ (late.engine->slice.requested, 14);
    EXPECT_EQ (late.engine->paint.requested, 6);

    // An empty block applies its events too.
    nib::MidiEvent ev = noteOn (0, 36);
    late.engine->process (nullptr, nullptr, 0, &ev, 1, nib::Transport {});
    EXPECT_EQ (late.engine->heldSlice, 2);
}

TEST (Engine, TempoChoiceAndClamps)
{
    struct Case
    {
        bool hasBpm;
        double hostBpm;
        float tempoParam;
        double used;
    };
    for (auto c : { Case { true, 10.0, 125.0f, 20.0 }, Case { true, 140.0, 125.0f, 140.0 }, Case { true, 5000.0, 125.0f, 999.0 },
                    Case { false, 140.0, 100.0f, 100.0 }, Case { false, 0.0, 10.0f, 20.0 } })
    {
        kit::EngineHarness h;
        h.params.tempo = c.tempoParam;
        h.params.run = 1;
        auto b = block (256, {}, false);
        b.hasBpm = c.hasBpm;
        b.bpm = c.hostBpm;
        const auto rec = h.run (kit::dual (kit::dc (256, 0.0f)), { b });
        EXPECT_DOUBLE_EQ (rec.blocks[0].slice.beatsPerSample, c.used / (fs * 60.0)) << c.hostBpm << " " << c.tempoParam;
        EXPECT_NEAR (rec.blocks[0].clockPpq, 256 * c.used / (fs * 60.0), 1e-12);
    }
}

TEST (Engine, HostClockAndOwnClock)
{
    kit::EngineHarness h;
    const double bps = h.beatsPerSample();

    // Host plays: the clock follows its position.
    h.hostPpq = 8.0;
    auto rec = h.run (kit::dual (kit::dc (1024, 0.0f)), kit::EngineHarness::blocks (1024, 512));
    EXPECT_NEAR (rec.blocks[1].clockPpq, 8.0 + 1024 * bps, 1e-9);
    EXPECT_EQ (rec.blocks[1].slice.playStep, 0);  // quarter note 8 is step 32: step 0 of 16

    // run "Host", host stopped: machines stop, the clock stands.
    rec = h.run (kit::dual (kit::dc (1024, 0.0f)), kit::EngineHarness::blocks (1024, 512, false));
    for (const auto& b : rec.blocks)
    {
        EXPECT_FALSE (b.slice.playing);
        EXPECT_FALSE (b.paint.playing);
        EXPECT_EQ (b.slice.playStep, -1);
        EXPECT_NEAR (b.clockPpq, 8.0 + 1024 * bps, 1e-9);
    }

    // run "Always", host stopped: the own clock runs on from where it stood, at the host tempo.
    h.params.run = 1;
    rec = h.run (kit::dual (kit::dc (1024, 0.0f)), kit::EngineHarness::blocks (1024, 512, false));
    EXPECT_TRUE (rec.blocks[0].slice.playing);
    EXPECT_NEAR (rec.blocks[0].clockPpq, 8.0 + 1536 * bps, 1e-9);
    EXPECT_NEAR (rec.blocks[1].clockPpq, 8.0 + 2048 * bps, 1e-9);

    // A host that plays without a position does not drive the clock either.
    auto b = block (512);
    b.hasPpq = false;
    rec = h.run (kit::dual (kit::dc (512, 0.0f)), { b });
    EXPECT_NEAR (rec.blocks[0].clockPpq, 8.0 + 2560 * bps, 1e-9);
    h.params.run = 0;
    rec = h.run (kit::dual (kit::dc (512, 0.0f)), { b });
    EXPECT_FALSE (rec.blocks[0].slice.playing);
}

TEST (Engine, PatternSwitchAtEachQuantisation)
{
    struct Case
    {
        int32_t quant;
        int firstSample;  // first sample of the block in which the new pattern plays
    };
    // Request at sample 7200 (quarter note 0.3, step 1 of a 1/16 pattern at 120 BPM).
    for (auto c : { Case { nib::switchNow, 7200 }, Case { nib::switchStep, 12000 }, Case { nib::switchBeat, 24000 },
                    Case { nib::switchBar, 96000 } })
    {
        kit::EngineHarness h(fs, 16);
        h.params.switchQuant = c.quant;
        auto plan = kit::EngineHarness::blocks (100000, 16);
        plan[7200 / 16].requestSlice = 6;
        plan[7200 / 16].requestPaint = 7;
        const auto rec = h.run (kit::dual (kit::dc (100000, 0.0f)), plan);
        int switched = -1;
        for (const auto& b : rec.blocks)
            if (b.slice.playPattern == 6)
            {
                switched = b.start;
                break;
            }
        EXPECT_EQ (switched, c.firstSample) << "quant " << c.quant;
        EXPECT_EQ (rec.at (c.firstSample).paint.playPattern, 7);
        if (c.firstSample > 7200)
        {
            EXPECT_EQ (rec.at (c.firstSample - 1).slice.queuedPattern, 6);
        }
        EXPECT_EQ (rec.blocks.back().slice.queuedPattern, -1);
    }
}

TEST (Engine, PatternParametersAndRequests)
{
    kit::EngineHarness h;
    h.params.slicePattern = 0;
    h.params.paintPattern = 0;
    h.engine->slice.requested = 9;  // a stale request: the first block re-applies the parameters
    h.engine->paint.requested = 9;
    auto rec = h.run (kit::dual (kit::dc (512, 0.0f)), { block (512) });
    EXPECT_EQ (rec.blocks[0].slice.playPattern, 0);
    EXPECT_EQ (rec.blocks[0].paint.playPattern, 0);

    // Later, an unchanged parameter does not override a key or editor request.
    h.params.switchQuant = nib::switchNow;
    auto b = block (512);
    b.requestSlice = 4;
    rec = h.run (kit::dual (kit::dc (1024, 0.0f)), { b, block (512) });
    EXPECT_EQ (rec.blocks[1].slice.playPattern, 4);
    // A changed parameter does.
    h.params.slicePattern = 2;
    h.params.paintPattern = 40;  // out of range: clamped
    rec = h.run (kit::dual (kit::dc (512, 0.0f)), { block (512) });
    EXPECT_EQ (rec.blocks[0].slice.playPattern, 2);
    EXPECT_EQ (rec.blocks[0].paint.playPattern, 15);

    h.engine->requestPattern (0, -3);
    EXPECT_EQ (h.engine->slice.requested, 0);
    h.engine->requestPattern (1, 99);
    EXPECT_EQ (h.engine->paint.requested, 15);
    h.engine->requestPattern (2, 5);  // no such machine
    EXPECT_EQ (h.engine->slice.requested, 0);
    EXPECT_EQ (h.engine->paint.requested, 15);

    // reset forgets the last parameter values, so the next intake applies them again.
    h.engine->requestPattern (0, 11);
    h.engine->reset();
    EXPECT_EQ (h.engine->lastSlicePattern, -1);
    h.engine->setParams (h.params);
    EXPECT_EQ (h.engine->slice.requested, 2);
}

TEST (Engine, BlocksLargerThanPreparedAndBeforePrepare)
{
    kit::EngineHarness h (fs, 64);
    EXPECT_EQ (h.engine->maxBlock, 64);
    h.params.run = 1;
    const auto input = kit::Stereo (kit::noise (5000, 1, 0.5f), kit::noise (5000, 2, 0.5f));
    const auto rec = h.run (input, { block (5000, { noteOn (4321, 36) }, false) });
    EXPECT_TRUE (kit::samplesEqual (input, rec.out));
    EXPECT_NEAR (rec.blocks[0].clockPpq, 5000 * h.beatsPerSample(), 1e-9);
    EXPECT_EQ (rec.blocks[0].slice.sampleClock, 5000);

    kit::EngineHarness tiny (fs, 1);
    EXPECT_EQ (tiny.engine->maxBlock, 16);

    // Never prepared: silence, and nothing is touched.
    nib::Engine fresh;
    EXPECT_FALSE (fresh.isPrepared());
    auto io = kit::dual (kit::noise (300));
    fresh.setParams (nib::EngineParams {});
    fresh.process (io.left.data(), io.right.data(), 300, nullptr, 0, nib::Transport {});
    EXPECT_EQ (kit::peak (io.left), 0.0);
    EXPECT_EQ (kit::peak (io.right), 0.0);
}

TEST (Engine, ConstructionAndPrepareDefaults)
{
    nib::Engine e;
    EXPECT_EQ (e.maxBlock, 512);
    EXPECT_EQ (e.sampleRate, 48000.0);
    EXPECT_EQ (e.lastSlicePattern, -1);
    EXPECT_TRUE (e.firstBlock);
    EXPECT_EQ (e.params.tempo, 125.0f);
    EXPECT_EQ (e.params.switchQuant, 2);
    EXPECT_EQ (e.params.midiMode, 1);
    EXPECT_EQ (e.slice.playStep.load(), -1);
    EXPECT_EQ (e.slice.bank, nullptr);

    nib::Bank bank;
    bank.slice[3].steps = 7;
    e.prepare (44100.0, 256, bank);
    EXPECT_EQ (e.bank.slice[3].steps, 7);
    EXPECT_EQ (e.slice.bank, &e.bank);
    EXPECT_EQ (e.paint.bank, &e.bank);
    EXPECT_EQ (e.slice.sampleRate, 44100.0);
    EXPECT_EQ (e.paint.laneStep[0].load(), -1);
    EXPECT_DOUBLE_EQ (e.slice.mixSm.coef, 1.0 - std::exp (-1.0 / 441.0));
    EXPECT_TRUE (e.isPrepared());
}

TEST (Engine, AudioThreadCallsNeverAllocate)
{
    kit::EngineHarness h (fs, 256);
    const auto input = kit::Stereo (kit::noise (256, 3), kit::noise (256, 4));
    auto io = input;
    std::vector<nib::MidiEvent> events { noteOn (10, 36), noteOn (20, 61), noteOff (30, 36), controller (40, 123),
                                         noteOn (300, 40) };
    nib::EngineParams p;
    p.mixMode = nib::mixEqualPower;
    p.mix = 0.7f;
    p.inGain = 3.0f;
    nib::Transport t;
    t.playing = true;
    t.hasPpq = true;
    t.hasBpm = true;

    kit::AllocTrap trap;
    for (int b = 0; b < 200; ++b)
    {
        p.routing = b % 3;
        p.midiMode = (b / 3) % 3;
        p.switchQuant = b % 4;
        p.slicePattern = b % 16;
        p.outGain = (b % 7 == 0) ? 24.0f : 0.0f;
        h.engine->setParams (p);
        h.engine->requestPattern (b % 2, b % 16);
        io = input;  // outside the engine: not counted until the assignment reallocates, which it does not
        if (b % 7 == 0)
            io.left[5] = 1e38f;
        t.ppq = b * 0.01;
        t.playing = b % 5 != 0;
        h.engine->process (io.left.data(), io.right.data(), 256, events.data(), (int) events.size(), t);
    }
    EXPECT_EQ (trap.allocations(), 0);
    EXPECT_EQ (trap.frees(), 0);
}
