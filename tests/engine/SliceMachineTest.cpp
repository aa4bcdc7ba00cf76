#include <gtest/gtest.h>

#include "engine/Hash.h"
#include "engine/SliceMachine.h"
#include "kit/AllocTrap.h"
#include "kit/Clicks.h"
#include "kit/EngineHarness.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <cmath>
#include <functional>
#include <vector>

using nib::Fmt;
using nib::TimeMode;
using Machine = nib::SliceMachine;

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kScale = 1e-4;  // input frame n carries n * kScale on the left: the output tells what is replayed
constexpr float kDc = 0.5f;      // and a constant on the right: the output tells the gain
constexpr int kStep = 6000;      // one 1/16 step at 120 BPM and 48 kHz

// The SLICE machine on its own clock, fed block by block as the engine would.
struct SliceRig
{
    nib::Bank bank;
    Machine m;
    double fs = 48000.0;
    double bpm = 120.0;
    double ppq = 0.0;             // host position
    int64_t n = 0;                // samples fed so far (input frame index)
    float macros[4] {};
    std::function<float (int64_t)> inLeft = [] (int64_t i) { return static_cast<float> (static_cast<double> (i) * kScale); };
    std::function<float (int64_t)> inRight = [] (int64_t) { return kDc; };
    std::vector<float> outL, outR, inL, inR;

    explicit SliceRig (int steps = 16)
    {
        bank.slice[0].steps = steps;
        m.bank = &bank;
        m.prepare (fs);
        m.mixSm.jumpTo (1.0);  // the engine's intake would do this
        m.firstMix = false;
    }

    nib::SlicePattern& pat (int p = 0) { return bank.slice[static_cast<size_t> (p)]; }

    // A cell of `type` with its catalogue defaults.
    nib::Cell& set (int track, int step, int type, int p = 0)
    {
        auto& c = pat (p).cell[static_cast<size_t> (track)][static_cast<size_t> (step)];
        c = nib::Cell {};
        c.type = static_cast<uint8_t> (type);
        const auto& info = nib::cellInfo (track, type);
        for (size_t k = 0; k < 6; ++k)
            c.value[k] = info.param[k].def;
        return c;
    }

    void tie (int track, int step, int p = 0)
    {
        auto& c = pat (p).cell[static_cast<size_t> (track)][static_cast<size_t> (step)];
        c = nib::Cell {};
        c.type = nib::kTie;
    }

    double bps() const { return bpm / (fs * 60.0); }

    void run (int count, bool running = true, int block = 128)
    {
        for (int done = 0; done < count;)
        {
            const int len = std::min (block, count - done);
            std::vector<float> l (static_cast<size_t> (len)), r (static_cast<size_t> (len));
            for (int i = 0; i < len; ++i)
            {
                l[static_cast<size_t> (i)] = inLeft (n + i);
                r[static_cast<size_t> (i)] = inRight (n + i);
            }
            inL.insert (inL.end(), l.begin(), l.end());
            inR.insert (inR.end(), r.begin(), r.end());
            nib::BlockContext ctx;
            ctx.bpm = bpm;
            ctx.ppq = ppq;
            ctx.beatsPerSample = bps();
            ctx.running = running;
            ctx.macros = macros;
            m.process (l.data(), r.data(), len, ctx);
            outL.insert (outL.end(), l.begin(), l.end());
            outR.insert (outR.end(), r.begin(), r.end());
            if (running)
                ppq += len * bps();
            n += len;
            done += len;
        }
    }

    // Runs until the input frame index reaches `index`.
    void runTo (int64_t index, bool running = true) { run (static_cast<int> (index - n), running); }

    double gain (int64_t i) const { return outR[static_cast<size_t> (i)] / kDc; }
    // The input frame the output at i replays (for a gain other than 0).
    double pos (int64_t i) const { return outL[static_cast<size_t> (i)] / kScale / gain (i); }
    bool isInput (int64_t i) const
    {
        return outL[static_cast<size_t> (i)] == inL[static_cast<size_t> (i)] && outR[static_cast<size_t> (i)] == inR[static_cast<size_t> (i)];
    }
};

float bin (Fmt f, int i) { return nib::binCentre (f, i); }

// Chance roll worked out from its definition: fixed hash of pattern, track, head step and pass, 0..100.
double chanceRoll (int pattern, int track, int head, int64_t pass)
{
    const uint32_t x = (static_cast<uint32_t> (pattern + 31 * track) * 0xc2b2ae3du + 0x4823032du)
                     ^ (static_cast<uint32_t> (head) * 0x85ebca77u + 0xc1cf3fc3u)
                     ^ (static_cast<uint32_t> (pass) * 0x9e3779b1u);
    return nib::hash32 (x) / 4294967296.0 * 100.0;
}

} // namespace

//==============================================================================
TEST (SliceMachine, RepeatFourOnOneStepRepeatsEvery1500Samples)
{
    SliceRig rig;
    rig.set (Machine::trackLoop, 0, 1);  // Repeat x4
    rig.run (128);
    EXPECT_EQ (rig.m.track[1].fired, 1);
    EXPECT_DOUBLE_EQ (rig.m.track[1].length, 6000.0) << "a cell lasts to the end of its last step";
    EXPECT_DOUBLE_EQ (rig.m.time.activePlayer().spec.repeatLength, 1500.0);
    EXPECT_EQ (rig.m.activeMask.load(), 2u);
    rig.runTo (2 * kStep);

    for (int t = 0; t <= 1380; ++t)
        ASSERT_TRUE (rig.isInput (t)) << "the first pass is the input itself " << t;
    for (int k = 1; k < 4; ++k)
        for (int o = 200; o <= 1380; o += 20)
            EXPECT_NEAR (rig.pos (k * 1500 + o), o, 0.02) << "repeat " << k;
    // The next step has no cell: back to the input after the 4 ms crossfade.
    for (int t = kStep + 192; t < 2 * kStep; ++t)
        ASSERT_TRUE (rig.isInput (t)) << t;
    EXPECT_EQ (rig.m.track[1].fired, 0);
    EXPECT_EQ (rig.m.activeMask.load(), 0u);
}

TEST (SliceMachine, RepeatOverATiedStepRunsTwelveThousandSamples)
{
    SliceRig rig;
    rig.set (Machine::trackLoop, 4, 1);
    rig.tie (Machine::trackLoop, 5);
    rig.runTo (4 * kStep + 128);
    EXPECT_DOUBLE_EQ (rig.m.track[1].length, 12000.0);
    EXPECT_DOUBLE_EQ (rig.m.time.activePlayer().spec.repeatLength, 3000.0);
    const auto start = rig.m.track[1].start;
    rig.runTo (6 * kStep - 16);
    EXPECT_EQ (rig.m.track[1].start, start) << "the tie continues the running cell";
    rig.runTo (7 * kStep);
    for (int t = 4 * kStep + 3000; t < 6 * kStep; t += 37)
    {
        const int o = (t - 4 * kStep) % 3000;
        if (o >= 200 && o <= 2700)
        {
            EXPECT_NEAR (rig.pos (t), 4 * kStep + o, 0.02) << t;
        }
    }
}

TEST (SliceMachine, TieOverThePatternEndEndsAtTheLastStep)
{
    SliceRig rig;
    rig.set (Machine::trackLoop, 14, 1);
    rig.tie (Machine::trackLoop, 15);
    rig.runTo (14 * kStep + 64);
    EXPECT_DOUBLE_EQ (rig.m.track[1].length, 12000.0) << "covers steps 14 and 15 only";
    rig.runTo (16 * kStep + 64);
    EXPECT_EQ (rig.m.step, 0);
    EXPECT_EQ (rig.m.track[1].fired, 0) << "step 0 of the next pass starts a new evaluation";
    rig.runTo (17 * kStep);
    for (int t = 16 * kStep + 192; t < 17 * kStep; ++t)
        ASSERT_TRUE (rig.isInput (t)) << t;

    // A tie on step 0 does not reach back over the pattern end.
    SliceRig rig2;
    rig2.set (Machine::trackLoop, 15, 1);
    rig2.tie (Machine::trackLoop, 0);
    rig2.runTo (15 * kStep + 64);
    EXPECT_DOUBLE_EQ (rig2.m.track[1].length, 6000.0);
    rig2.runTo (16 * kStep + 64);
    EXPECT_EQ (rig2.m.track[1].fired, 0);
}

TEST (SliceMachine, JumpOntoATieRestartsWithTheRemainingLengthAndTheSameRoll)
{
    for (int chance : { 100, 50, 30 })
    {
        SliceRig rig;
        auto& c = rig.set (Machine::trackLoop, 2, 1);
        c.chance = static_cast<uint8_t> (chance);
        rig.tie (Machine::trackLoop, 3);
        rig.runTo (2 * kStep + 1000);
        const bool expected = chance > 99 || chance > chanceRoll (0, 1, 2, 0);
        EXPECT_EQ (rig.m.track[1].fired != 0, expected) << chance;
        EXPECT_DOUBLE_EQ (rig.m.track[1].length, 12000.0);

        // The host jumps to 0.05 quarter notes into step 3: not aligned, so the cell restarts from its head.
        rig.ppq = 0.80;
        rig.run (128);
        EXPECT_EQ (rig.m.step, 3);
        EXPECT_EQ (rig.m.track[1].head, 2);
        EXPECT_DOUBLE_EQ (rig.m.track[1].length, 4800.0) << "to the end of step 3";
        EXPECT_EQ (rig.m.track[1].fired != 0, expected) << "same pass, same roll";
    }
}

TEST (SliceMachine, TrigConditionsFollowThePass)
{
    // Four-step pattern, LOOP cell on step 0; passes 0..7.
    const struct { int cond; const char* fires; } cases[] = {
        { 0, "11111111" },  { 1, "10101010" },  { 2, "01010101" },  { 3, "10010010" },
        { 4, "01001001" },  { 5, "00100100" },  { 6, "10001000" },  { 7, "01000100" },
        { 8, "00100010" },  { 9, "00010001" },  { 10, "10000000" }, { 11, "01111111" },
    };
    for (const auto& c : cases)
    {
        SliceRig rig (4);
        rig.set (Machine::trackLoop, 0, 1).cond = static_cast<uint8_t> (c.cond);
        std::string got;
        for (int pass = 0; pass < 8; ++pass)
        {
            rig.runTo (pass * 4 * kStep + 64);
            got += rig.m.track[1].fired != 0 ? '1' : '0';
        }
        EXPECT_EQ (got, c.fires) << nib::conditionName (c.cond);
    }
}

TEST (SliceMachine, FirstMeansThePassInWhichThePatternStarted)
{
    // The pattern starts on step 2 of 4: pass 0 is steps 2 and 3; step 0 that follows is pass 1.
    SliceRig rig (4);
    rig.set (Machine::trackLoop, 0, 1).cond = 10;
    rig.set (Machine::trackLoop, 3, 1).cond = 10;
    rig.ppq = 0.5;
    rig.run (64);
    EXPECT_EQ (rig.m.step, 2);
    rig.run (kStep);  // step 3
    EXPECT_EQ (rig.m.step, 3);
    EXPECT_EQ (rig.m.track[1].fired, 1);
    rig.run (kStep);  // step 0, pass 1
    EXPECT_EQ (rig.m.step, 0);
    EXPECT_EQ (rig.m.track[1].fired, 0);
    rig.run (3 * kStep);  // step 3, pass 1
    EXPECT_EQ (rig.m.step, 3);
    EXPECT_EQ (rig.m.track[1].fired, 0);
}

TEST (SliceMachine, ChanceIsAFixedRollOfPatternTrackHeadAndPass)
{
    // One-step pattern: every step is a new pass of the same head.
    auto sequence = [] (int chance, int track, int pattern) {
        SliceRig rig (1);
        rig.pat (pattern).steps = 1;
        rig.m.requested = pattern;
        rig.set (track, 0, 1, pattern).chance = static_cast<uint8_t> (chance);
        std::string s;
        for (int pass = 0; pass < 32; ++pass)
        {
            rig.runTo (pass * kStep + 64);
            s += rig.m.track[static_cast<size_t> (track)].fired != 0 ? '1' : '0';
        }
        return std::make_pair (s, rig.outL);
    };
    for (int chance : { 0, 1, 50, 99, 100 })
        for (auto [track, pattern] : { std::pair { 1, 0 }, std::pair { 0, 3 } })
        {
            std::string expected;
            for (int pass = 0; pass < 32; ++pass)
                expected += (chance > 99 || chance > chanceRoll (pattern, track, 0, pass)) ? '1' : '0';
            const auto first = sequence (chance, track, pattern);
            EXPECT_EQ (first.first, expected) << chance << " track " << track << " pattern " << pattern;
            if (chance == 0)
            {
                EXPECT_EQ (expected, std::string (32, '0'));
            }
            if (chance == 100)
            {
                EXPECT_EQ (expected, std::string (32, '1'));
            }
            // The same start gives the same result, sample for sample.
            const auto second = sequence (chance, track, pattern);
            EXPECT_EQ (first.first, second.first);
            EXPECT_TRUE (first.second == second.second);
        }
}

// Chance 99 rolls too: a roll of 99 or more (one pass in a hundred) must not fire, a roll just below
// 99 fires. Pattern, track and pass are searched so that both rolls come up within a few passes.
TEST (SliceMachine, ChanceNinetyNineSkipsTheRollsFromNinetyNineUp)
{
    struct Find
    {
        int pattern = -1, track = -1, pass = -1;
    };
    Find high, justBelow;
    for (int pattern = 0; pattern < 16; ++pattern)
        for (int track = 0; track < 6; ++track)
            for (int pass = 0; pass < 8; ++pass)
            {
                const double r = chanceRoll (pattern, track, 0, pass);
                if (r >= 99.0 && high.pass < 0)
                    high = { pattern, track, pass };
                if (r >= 98.0 && r < 99.0 && justBelow.pass < 0)
                    justBelow = { pattern, track, pass };
            }
    ASSERT_GE (high.pass, 0);
    ASSERT_GE (justBelow.pass, 0);

    for (const auto& [f, fires] : { std::pair { high, false }, std::pair { justBelow, true } })
    {
        SCOPED_TRACE (::testing::Message() << "pattern " << f.pattern << " track " << f.track << " pass " << f.pass);
        SliceRig rig (1);
        rig.pat (f.pattern).steps = 1;  // every step a new pass of the same head
        rig.m.requested = f.pattern;
        rig.set (f.track, 0, 1, f.pattern).chance = 99;
        rig.runTo ((int64_t) f.pass * kStep + 64);
        EXPECT_EQ (rig.m.track[(size_t) f.track].fired != 0, fires);
    }
}

TEST (SliceMachine, SoloAndTrackSwitchesEndCellsWithinOneControlTick)
{
    for (bool useSolo : { true, false })
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 0, 1);
        for (int s = 1; s < 4; ++s)
            rig.tie (Machine::trackLoop, s);
        rig.runTo (3000);
        EXPECT_EQ (rig.m.track[1].fired, 1);
        if (useSolo)
            rig.m.sliceSolo = 8;  // FILTER soloed
        else
            rig.m.trackOn[1] = false;
        rig.run (16);
        EXPECT_EQ (rig.m.track[1].fired, 0);
        EXPECT_EQ (rig.m.activeMask.load() & 2u, 0u);
        rig.runTo (8000);
        for (int t = 3016 + 192; t < 8000; ++t)
            ASSERT_TRUE (rig.isInput (t)) << t;

        // Back on: the cell restarts from its head with the remaining length.
        rig.m.sliceSolo = 0;
        rig.m.trackOn[1] = true;
        rig.run (16);
        EXPECT_EQ (rig.m.track[1].fired, 1);
        EXPECT_EQ (rig.m.track[1].head, 0);
        EXPECT_DOUBLE_EQ (rig.m.track[1].length, 4 * kStep - 8000.0);
        // Soloing the LOOP track keeps it.
        rig.m.sliceSolo = 2;
        rig.run (16);
        EXPECT_EQ (rig.m.track[1].fired, 1);
    }
}

TEST (SliceMachine, EditsOfThePlayingPatternActWithinOneControlTick)
{
    SliceRig rig;
    rig.runTo (2 * kStep + 2992);
    EXPECT_EQ (rig.m.track[1].fired, 0);
    rig.set (Machine::trackLoop, 2, 1);
    rig.run (16);
    EXPECT_EQ (rig.m.track[1].fired, 1);
    EXPECT_EQ (rig.m.track[1].start, 2 * kStep + 2992);
    EXPECT_DOUBLE_EQ (rig.m.track[1].length, 3008.0) << "the rest of the step";
    EXPECT_DOUBLE_EQ (rig.m.time.activePlayer().spec.repeatLength, 752.0);
}

TEST (SliceMachine, ModulationSources)
{
    // A LOOP cell over four steps; value 4 (Pan, a plain percentage) at 0.5, modulated with depth 0.5.
    auto frac = [] (double x) { const double f = x - std::floor (x); return f >= 1.0 ? 0.0 : f; };
    const uint32_t seed = (static_cast<uint32_t> (31) * 0x85ebca77u + 0xc1cf3fc3u) ^ 0u;
    const double rand1 = nib::hash32 (seed ^ 0x0ad5b16au) / 4294967296.0;
    const double rand2 = nib::hash32 (seed ^ 0xcd885fa7u) / 4294967296.0;
    auto randomX4 = [rand2] (double u) {
        const auto q = static_cast<uint32_t> (std::floor (3.999999 * u));
        const auto r2 = static_cast<uint32_t> (rand2 * 4294967295.0);
        return 2.0 * nib::hash32 ((r2 * 0x9e3779b1u) ^ (q * 0x85ebca77u + 0xc1cf3fc3u) ^ 0x4823032du) / 4294967296.0 - 1.0;
    };
    const std::vector<std::pair<int, std::function<double (double)>>> sources = {
        { 1, [] (double u) { return u; } },
        { 2, [] (double u) { return 1 - u; } },
        { 3, [] (double u) { return u < 0.5 ? 2 * u : 2 - 2 * u; } },
        { 4, [] (double u) { return u < 0.1 ? u / 0.1 : 1 - (u - 0.1) / 0.9; } },
        { 5, [] (double u) { return u * u * u; } },
        { 6, [] (double u) { return (1 - u) * (1 - u) * (1 - u); } },
        { 7, [] (double u) { return std::exp (-8 * u); } },
        { 8, [] (double u) { return 4 * u * (1 - u); } },
        { 9, [&] (double u) { return std::sin (2 * kPi * frac (u)); } },
        { 10, [&] (double u) { return std::sin (2 * kPi * frac (2 * u)); } },
        { 11, [&] (double u) { return std::sin (2 * kPi * frac (4 * u)); } },
        { 12, [&] (double u) { return frac (2 * u) < 0.5 ? 1.0 : -1.0; } },
        { 13, [&] (double u) { return frac (4 * u) < 0.5 ? 1.0 : -1.0; } },
        { 14, [&] (double u) { return frac (0.999999 * 2 * u); } },
        { 15, [&] (double u) { return frac (0.999999 * 4 * u); } },
        { 16, [] (double u) { return std::floor (1.999999 * u); } },
        { 17, [] (double u) { return std::floor (2.999999 * u) / 2; } },
        { 18, [] (double u) { return std::floor (3.999999 * u) / 3; } },
        { 19, [&] (double u) { return std::exp (-6 * frac (3 * 0.999999 * u)); } },
        { 20, [&] (double) { return 2 * rand1 - 1; } },
        { 21, randomX4 },
        { 22, [] (double) { return 1 + 20 * std::log10 (0.5) / 42; } },  // input steady at 0.5
        { 23, [] (double) { return 0.2; } },
        { 24, [] (double) { return 0.4; } },
        { 25, [] (double) { return 0.6; } },
        { 26, [] (double) { return 0.8; } },
        { 27, [] (double) { return 0.8; } },  // above the table: Macro 4
    };
    for (const auto& [source, f] : sources)
    {
        SliceRig rig;
        rig.inLeft = [] (int64_t) { return 0.5f; };
        rig.macros[0] = 0.2f;
        rig.macros[1] = 0.4f;
        rig.macros[2] = 0.6f;
        rig.macros[3] = 0.8f;
        auto& c = rig.set (Machine::trackLoop, 0, 1);
        for (int s = 1; s < 4; ++s)
            rig.tie (Machine::trackLoop, s);
        c.value[4] = 0.5f;
        c.modSource[4] = static_cast<uint8_t> (source);
        c.modDepth[4] = 0.5f;
        rig.run (24000, false);  // stopped: the macro smoothers and the follower settle
        const int64_t base = rig.n;
        for (int t : { 2000, 5008, 9008, 12000, 17504, 21008, 23904 })
        {
            rig.runTo (base + t);
            // The last control tick ran at the piece before t.
            const double u = (t - 16) / 24000.0;
            const double expected = std::clamp (0.5 + 0.5 * f (u), 0.0, 1.0);
            EXPECT_NEAR (rig.m.liveValues[1][4].load(), expected, 2e-6) << nib::cellModName (source) << " u " << u;
            EXPECT_NEAR (rig.m.time.activePlayer().spec.pan, expected, 2e-6) << "the running loop follows";
        }
        EXPECT_EQ (rig.m.time.activePlayer().elapsed, 23904) << "without restarting";
    }

    // Values are clamped to 0..1.
    SliceRig rig;
    auto& c = rig.set (Machine::trackLoop, 0, 1);
    c.value[1] = 0.9f;
    c.modSource[1] = 1;
    c.modDepth[1] = 1.0f;
    c.value[2] = 0.1f;
    c.modSource[2] = 2;
    c.modDepth[2] = -1.0f;
    rig.runTo (4000);
    EXPECT_EQ (rig.m.liveValues[1][1].load(), 1.0f);
    EXPECT_EQ (rig.m.liveValues[1][2].load(), 0.0f);
}

TEST (SliceMachine, OrderSliceReplaysAnotherStep)
{
    struct Case
    {
        const char* what;
        int sliceIndex;         // step the Slice points at
        float tune = 0.5f;      // Semitones12 normalised
        float offset = 0.0f;
        double expectStart;     // replayed frame at the cell's start, -1 for the live input
        double rate = 1.0;
    };
    const Case cases[] = {
        { "step 1", 1, 0.5f, 0.0f, 6000.0 },
        { "an octave up", 1, bin (Fmt::Semitones12, 24), 0.0f, 6000.0, 2.0 },
        { "offset half a step", 1, 0.5f, 0.5f, 6000.0 + 2850.0 },
        { "current step", 3, 0.5f, 0.0f, -1.0 },
        { "never recorded", 9, 0.5f, 0.0f, -1.0 },
        { "first recording at the ring's start is too old", 0, 0.5f, 0.0f, -1.0 },
    };
    for (const auto& c : cases)
    {
        SliceRig rig;
        auto& cell = rig.set (Machine::trackOrder, 3, 1);
        cell.value[0] = bin (Fmt::Slice, c.sliceIndex);
        cell.value[1] = c.tune;
        cell.value[2] = c.offset;
        rig.runTo (4 * kStep);
        for (int t = 3 * kStep + 200; t < 4 * kStep; t += 23)
        {
            if (c.expectStart < 0)
                ASSERT_TRUE (rig.isInput (t)) << c.what << " " << t;
            else
                EXPECT_NEAR (rig.pos (t), c.expectStart + c.rate * (t - 3 * kStep), 0.05) << c.what << " " << t;
        }
    }

    // Gain and mix of the ORDER cell; loopPos shows the replayed step.
    SliceRig rig;
    auto& cell = rig.set (Machine::trackOrder, 3, 1);
    cell.value[0] = bin (Fmt::Slice, 1);
    cell.value[3] = 0.5f;  // -6 dB
    rig.runTo (3 * kStep + 3000);
    EXPECT_NEAR (rig.gain (3 * kStep + 2990), std::pow (10.0, -0.3), 1e-4);
    // The last control tick ran at 2992 samples into the step, after the head read frame 2991.
    EXPECT_NEAR (rig.m.loopPos.load(), 1.0 + 2991 / 6000.0, 1e-4);
    cell.value[5] = 0.5f;  // half wet
    rig.runTo (4 * kStep);
    const int t = 4 * kStep - 10;
    const double wet = (6000.0 + t - 3 * kStep) * kScale * std::pow (10.0, -0.3);
    EXPECT_NEAR (rig.outL[t], 0.5 * (t * kScale) + 0.5 * wet, 2e-4);
    rig.runTo (4 * kStep + 400);
    EXPECT_EQ (rig.m.loopPos.load(), -1.0f) << "live again";
}

TEST (SliceMachine, OrderBackAndRandomReplayRecentSteps)
{
    {
        SliceRig rig;
        auto& back = rig.set (Machine::trackOrder, 4, 2);
        back.value[0] = bin (Fmt::Steps, 0);  // 1 step back
        rig.set (Machine::trackOrder, 0, 2).value[0] = bin (Fmt::Steps, 0);
        rig.runTo (5 * kStep);
        for (int t = 200; t < kStep; t += 31)
            ASSERT_TRUE (rig.isInput (t)) << "fewer than two recorded steps: live";
        for (int t = 4 * kStep + 200; t < 5 * kStep; t += 31)
            EXPECT_NEAR (rig.pos (t), 3 * kStep + (t - 4 * kStep), 0.05) << t;
    }
    {
        // Random over a range of 4: n = hash mod 4 + 1 steps back from step 8.
        SliceRig rig;
        auto& rnd = rig.set (Machine::trackOrder, 8, 3);
        rnd.value[0] = bin (Fmt::Steps, 3);
        rig.runTo (9 * kStep);
        const uint32_t x = (0u * 0xc2b2ae3du + 0x4823032du) ^ (8u * 0x9e3779b1u) ^ 0x09bb258eu;
        const int back = static_cast<int> (nib::hash32 (x) % 4u) + 1;
        for (int t = 8 * kStep + 200; t < 9 * kStep; t += 31)
            EXPECT_NEAR (rig.pos (t), (8 - back) * kStep + (t - 8 * kStep), 0.05) << back;
    }
}

TEST (SliceMachine, FreezeLoopsTheLastRecordedPass)
{
    SliceRig rig (4);
    rig.run (1024, false);  // recorded while stopped, so step 0 lies well inside the ring
    const int64_t origin = 1024;
    rig.runTo (origin + 4 * kStep);  // pass 0 recorded
    rig.m.freeze = true;
    rig.runTo (origin + 12 * kStep);  // passes 1 and 2 frozen
    for (int step = 4; step < 12; ++step)
        for (int o = 200; o < kStep; o += 29)
        {
            const int64_t t = origin + step * kStep + o;
            EXPECT_NEAR (rig.pos (t), origin + (step % 4) * kStep + o, 0.05) << step << " " << o;
        }
    // At the last control tick the head had just read the frame before it.
    EXPECT_NEAR (rig.m.loopPos.load(), 3.0 + (kStep - 17) / 6000.0, 1e-4);

    // Off again: the input returns at the next step.
    rig.m.freeze = false;
    rig.runTo (origin + 14 * kStep);
    for (int64_t t = origin + 12 * kStep + 200; t < origin + 14 * kStep; ++t)
        ASSERT_TRUE (rig.isInput (t)) << t;
    EXPECT_EQ (rig.m.loopPos.load(), -1.0f);

    // Freezing in the middle of a step replays that step's previous recording from its start at once.
    const int64_t step2 = origin + 14 * kStep;  // step 2 of pass 3; passes 1 and 2 were frozen, so the previous recording is pass 0's
    rig.runTo (step2 + 3000);
    rig.m.freeze = true;
    rig.runTo (step2 + kStep);
    for (int o = 3000 + 16 + 200; o < kStep; o += 17)
        EXPECT_NEAR (rig.pos (step2 + o), origin + 2 * kStep + (o - 3000), 16.0) << o;
}

TEST (SliceMachine, BuzzRepeatsAtThePitchOfItsNote)
{
    SliceRig rig;
    auto& c = rig.set (Machine::trackLoop, 0, 11);
    c.value[0] = bin (Fmt::Note, 69 - 24);  // A4
    rig.runTo (kStep);
    const double g = 48000.0 / 440.0;
    EXPECT_NEAR (rig.m.time.activePlayer().spec.repeatLength, g, 1e-9);
    for (int k = 2; k < 50; ++k)
    {
        // Each repeat restarts at the overshoot of its boundary, so the replayed frame is (t - k g) past the start.
        const auto t = static_cast<int> (std::ceil (k * g)) + 50;
        EXPECT_NEAR (rig.pos (t), t - k * g, 0.05) << k;
    }
}

TEST (SliceMachine, LoopSpecOfEveryCellType)
{
    SliceRig rig;
    auto spec = [&] (int type, std::function<void (nib::Cell&)> edit = {}, bool live = true) {
        auto& c = rig.set (Machine::trackLoop, 0, type);
        if (edit)
            edit (c);
        double v[6];
        for (int k = 0; k < 6; ++k)
            v[k] = c.value[static_cast<size_t> (k)];
        nib::TimeSpec t;
        t.live = live;
        t.pan = 0.7;
        t.decay = 0.3;
        t.keepPhase = true;
        t.start = 1234.0;
        t.crossfade = 77;
        return rig.m.loopSpec (type, v, 6000.0, t);
    };
    const double fs = 48000.0;

    auto s = spec (1);
    EXPECT_EQ (s.timeMode(), TimeMode::Repeat);
    EXPECT_EQ (s.repeatLength, 1500.0);
    EXPECT_EQ (s.repeatEnd, 1500.0);
    EXPECT_EQ (s.rate, 1.0);
    EXPECT_EQ (s.decay, 0.0);
    EXPECT_FLOAT_EQ (static_cast<float> (s.fade), 0.15f);
    EXPECT_EQ (s.pan, 0.0);
    EXPECT_FALSE (s.keepPhase);
    EXPECT_EQ (s.start, 1234.0);
    EXPECT_EQ (s.crossfade, 77);
    EXPECT_EQ (s.length, 6000.0);

    s = spec (2);  // Roll x2 to x16
    EXPECT_EQ (s.timeMode(), TimeMode::Repeat);
    EXPECT_EQ (s.repeatLength, 3000.0);
    EXPECT_EQ (s.repeatEnd, 375.0);
    EXPECT_EQ (s.repeatCurve, 0.0);

    s = spec (3, [] (nib::Cell& c) { c.value[1] = bin (Fmt::Semitones12, 19); });  // Reverse, +7 st
    EXPECT_EQ (s.timeMode(), TimeMode::Reverse);
    EXPECT_EQ (s.repeatLength, 6000.0);
    EXPECT_NEAR (s.rate, std::pow (2.0, 7.0 / 12.0), 1e-12);
    EXPECT_FLOAT_EQ (static_cast<float> (s.fade), 0.1f);

    s = spec (4);
    EXPECT_EQ (s.timeMode(), TimeMode::PingPong);
    EXPECT_EQ (s.repeatLength, 3000.0);

    s = spec (5);  // Speed 0.5x
    EXPECT_EQ (s.timeMode(), TimeMode::Speed);
    EXPECT_EQ (s.rate, 0.5);
    EXPECT_EQ (s.loopLength, 6000.0);
    EXPECT_EQ (s.curve, 0.0);

    s = spec (6, [] (nib::Cell& c) { c.value[0] = 0.01f; });
    EXPECT_EQ (s.timeMode(), TimeMode::TapeStop);
    EXPECT_NEAR (s.tapeLength, 0.04 * 6000.0, 1e-9) << "Time at least 4 %";
    s = spec (7);
    EXPECT_EQ (s.timeMode(), TimeMode::TapeStart);
    EXPECT_EQ (s.tapeLength, 6000.0);

    s = spec (8);  // Scratch, x2 moves
    EXPECT_EQ (s.timeMode(), TimeMode::Scratch);
    EXPECT_FLOAT_EQ (static_cast<float> (s.depth), 0.4f);
    EXPECT_EQ (s.period, 3000.0);

    s = spec (9);  // Stretch 2x
    EXPECT_EQ (s.timeMode(), TimeMode::Granular);
    EXPECT_EQ (s.stretch, 0.5);
    EXPECT_NEAR (s.grainLength, 12.0 * std::pow (50.0 / 3.0, 0.55f) * 0.001 * fs, 1e-6);
    EXPECT_EQ (s.grains, 2);
    EXPECT_EQ (s.jitter, 0.0);

    s = spec (10);  // Freeze
    EXPECT_EQ (s.timeMode(), TimeMode::Granular);
    EXPECT_EQ (s.stretch, 0.0);
    EXPECT_NEAR (s.grainLength, 12.0 * std::pow (50.0 / 3.0, 0.6f) * 0.001 * fs, 1e-6);
    EXPECT_FLOAT_EQ (static_cast<float> (s.jitter), 0.25f);
    EXPECT_EQ (s.grains, 3);

    s = spec (11, [] (nib::Cell& c) { c.value[1] = bin (Fmt::Semitones24, 36); });  // Buzz C2 (note 48), glide +12
    const double g = fs / (440.0 * std::pow (2.0, (48.0 - 69.0) / 12.0));
    EXPECT_EQ (s.timeMode(), TimeMode::Repeat);
    EXPECT_NEAR (s.repeatLength, g, 1e-9);
    EXPECT_NEAR (s.repeatEnd, g / std::pow (2.0, 12.0 * 1.0001 / 12.0), 1e-9);
    EXPECT_TRUE (s.keepPhase);
    EXPECT_TRUE (s.decayOverCell);
    EXPECT_EQ (s.rate, 1.0);

    // Recorded material plays at the ORDER speed.
    rig.m.orderRate = 1.5;
    s = spec (1, {}, false);
    EXPECT_EQ (s.rate, 1.5);
    s = spec (5, {}, false);
    EXPECT_EQ (s.rate, 0.75);

    // A type outside the catalogue only clears the per-cell fields.
    s = spec (12);
    EXPECT_EQ (s.timeMode(), TimeMode::Through);
    EXPECT_EQ (s.pan, 0.0);
    EXPECT_EQ (s.decay, 0.0);
    EXPECT_FALSE (s.keepPhase);
    EXPECT_EQ (s.length, 6000.0);
}

TEST (SliceMachine, LoopCellsFromAudio)
{
    // Reverse: a live cell plays the recent past backwards from the cell's start.
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 3).value[3] = 0.0f;  // no smoothing
        rig.runTo (3 * kStep);
        for (int e = 200; e < kStep; e += 31)
            EXPECT_NEAR (rig.pos (2 * kStep + e), 2 * kStep - 1 - e, 0.05) << e;
    }
    // Speed 0.5x: half speed from the cell's start.
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 5);
        rig.runTo (3 * kStep);
        for (int e = 200; e < kStep; e += 31)
            EXPECT_NEAR (rig.pos (2 * kStep + e), 2 * kStep + 0.5 * e, 0.05) << e;
    }
    // Stop with Time 50 %: silent from half the cell on.
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 6).value[0] = 0.5f;
        rig.runTo (3 * kStep);
        for (int e = 3000; e < kStep; ++e)
            ASSERT_EQ (rig.outR[static_cast<size_t> (2 * kStep + e)], 0.0f) << e;
        EXPECT_NEAR (rig.gain (2 * kStep + 500), 1.0, 1e-6);
    }
    // Freeze holds a tone at its level.
    {
        SliceRig rig;
        rig.inLeft = [] (int64_t i) { return static_cast<float> (0.5 * std::sin (2 * kPi * 440.0 * static_cast<double> (i) / 48000.0)); };
        auto& c = rig.set (Machine::trackLoop, 2, 10);
        c.value[2] = 0.0f;  // no jitter
        for (int s = 3; s < 6; ++s)
            rig.tie (Machine::trackLoop, s);
        rig.runTo (6 * kStep);
        double sum = 0.0;
        for (int t = 3 * kStep; t < 6 * kStep; ++t)
            sum += static_cast<double> (rig.outL[static_cast<size_t> (t)]) * rig.outL[static_cast<size_t> (t)];
        const double db = 10.0 * std::log10 (sum / (3 * kStep) / 0.125);
        EXPECT_NEAR (db, 0.0, 1.0);
        EXPECT_NEAR (rig.gain (5 * kStep), 1.0, 1e-3) << "the constant channel stays put";
    }
    // Roll x2 to x16, curve 0: repeats shrink from half the cell toward a sixteenth with their position in it.
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 2).value[3] = 0.0f;  // no smoothing
        rig.runTo (3 * kStep);
        double head = 0.0, seg = 3000.0;
        for (int k = 0; k < 5; ++k)  // the sixth repeat would begin after the cell
        {
            const double first = std::ceil (head);
            const double t = first + std::floor (0.5 * seg);
            EXPECT_NEAR (rig.pos (2 * kStep + static_cast<int64_t> (t)), 2 * kStep + (t - first), 0.05) << "repeat " << k;
            head += seg;
            seg = 3000.0 * std::pow (375.0 / 3000.0, head / 6000.0);
        }
    }
    // PingPong halves: forwards (the input itself), then the same half backwards.
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 4);
        rig.runTo (3 * kStep);
        for (int o = 200; o < 3000; o += 31)
        {
            EXPECT_TRUE (rig.isInput (2 * kStep + o)) << o;
            EXPECT_NEAR (rig.pos (2 * kStep + 3000 + o), 2 * kStep + 2999 - o, 0.05) << o;
        }
    }
    // Start: from standstill up to speed over the cell (linear with curve 0).
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 7);
        rig.runTo (3 * kStep);
        for (int e = 400; e < kStep; e += 97)
            EXPECT_NEAR (rig.pos (2 * kStep + e), 2 * kStep + e * (e - 1) / 12000.0, 0.05) << e;
    }
    // Scratch, depth 40 %, two moves: the live scratch reaches back by up to 2 x 0.5 x 3000 x 0.4 x 1.27 frames.
    {
        SliceRig rig;
        rig.set (Machine::trackLoop, 2, 8);
        rig.runTo (3 * kStep);
        const double E = 2 * 0.5 * 3000 * 0.4f * 1.27;
        for (int e = 300; e < kStep; e += 150)
        {
            const double w = std::fmod (e / 3000.0, 1.0);
            const double s = w < 0.5 ? 0.5 - 0.5 * std::cos (kPi * 2 * w) : 0.5 + 0.5 * std::cos (kPi * (2 * w - 1));
            EXPECT_NEAR (rig.pos (2 * kStep + e), 2 * kStep - E * s, 0.1) << e;
        }
    }
    // Stretch 2x: the grain centre moves at half speed and the tone keeps its level.
    {
        SliceRig rig;
        rig.inLeft = [] (int64_t i) { return static_cast<float> (0.5 * std::sin (2 * kPi * 440.0 * static_cast<double> (i) / 48000.0)); };
        rig.set (Machine::trackLoop, 2, 9);
        for (int s = 3; s < 6; ++s)
            rig.tie (Machine::trackLoop, s);
        rig.runTo (6 * kStep);
        EXPECT_DOUBLE_EQ (rig.m.time.activePlayer().lastPos, 2 * kStep + 0.5 * 4 * kStep);
        double sum = 0.0;
        for (int t = 3 * kStep; t < 6 * kStep; ++t)
            sum += static_cast<double> (rig.outL[static_cast<size_t> (t)]) * rig.outL[static_cast<size_t> (t)];
        EXPECT_NEAR (10.0 * std::log10 (sum / (3 * kStep) / 0.125), 0.0, 1.0);
    }
    // A LOOP Repeat over an ORDER source repeats the ORDER material.
    {
        SliceRig rig;
        rig.set (Machine::trackOrder, 3, 1).value[0] = bin (Fmt::Slice, 1);
        rig.set (Machine::trackLoop, 3, 1);
        rig.runTo (4 * kStep);
        for (int k = 1; k < 4; ++k)
            for (int o = 200; o < 1380; o += 37)
                EXPECT_NEAR (rig.pos (3 * kStep + k * 1500 + o), kStep + o, 0.05) << k << " " << o;
    }
}

TEST (SliceMachine, StopEndsEveryCellAndReturnsToTheInput)
{
    SliceRig rig;
    rig.set (Machine::trackLoop, 0, 1);
    rig.tie (Machine::trackLoop, 1);
    rig.runTo (3000);
    EXPECT_NE (rig.m.activeMask.load(), 0u);
    rig.run (4000, false);
    EXPECT_EQ (rig.m.playStep.load(), -1);
    EXPECT_EQ (rig.m.track[1].fired, 0);
    EXPECT_EQ (rig.m.track[1].type, 0);
    EXPECT_EQ (rig.m.activeMask.load(), 0u);
    EXPECT_EQ (rig.m.loopPos.load(), -1.0f);
    EXPECT_TRUE (rig.m.time.isThrough());
    for (int t = 3000 + 192; t < 7000; ++t)
        ASSERT_TRUE (rig.isInput (t)) << t;
}

TEST (SliceMachine, ResetSoundsLikeAFreshMachineWithoutClearingTheRing)
{
    auto setup = [] (SliceRig& rig) {
        rig.set (Machine::trackLoop, 0, 3).value[3] = 0.0f;  // Reverse reaches back before the cell
        rig.set (Machine::trackOrder, 2, 2);                 // Back 1
        rig.set (Machine::trackOrder, 3, 3);                 // Random
        rig.set (Machine::trackLoop, 5, 10).value[2] = 0.0f; // Freeze grains, without jitter: the jitter
                                                             // generator runs on across resets by design
    };
    SliceRig used, fresh;
    setup (used);
    setup (fresh);
    used.inLeft = [] (int64_t) { return 0.9f; };
    used.runTo (3 * 48000);
    used.m.reset();
    EXPECT_EQ (used.m.capture.written, 0);
    EXPECT_TRUE (used.m.time.isThrough());

    // Same input and clock from here on: the same output, sample for sample.
    auto noise = [] (int64_t i) { return static_cast<float> (nib::hash32 (static_cast<uint32_t> (i)) / 4294967296.0 - 0.5); };
    const int64_t base = used.n;
    used.inLeft = [&] (int64_t i) { return noise (i - base); };
    used.inRight = [&] (int64_t i) { return noise (i - base + 99999); };
    fresh.inLeft = [&] (int64_t i) { return noise (i); };
    fresh.inRight = [&] (int64_t i) { return noise (i + 99999); };
    used.ppq = 0.0;
    used.run (8 * kStep);
    fresh.run (8 * kStep);
    for (int i = 0; i < 8 * kStep; ++i)
    {
        ASSERT_EQ (used.outL[static_cast<size_t> (base + i)], fresh.outL[static_cast<size_t> (i)]) << i;
        ASSERT_EQ (used.outR[static_cast<size_t> (base + i)], fresh.outR[static_cast<size_t> (i)]) << i;
    }
}

TEST (SliceMachine, ProcessDoesNotAllocate)
{
    SliceRig rig;
    rig.set (Machine::trackOrder, 2, 3);
    rig.set (Machine::trackLoop, 1, 9);
    rig.set (Machine::trackLoop, 3, 2);
    rig.set (Machine::trackLoop, 4, 8);
    rig.runTo (kStep / 2);
    std::vector<float> l (256, 0.1f), r (256, -0.1f);
    nib::BlockContext ctx;
    ctx.beatsPerSample = rig.bps();
    ctx.running = true;
    kit::AllocTrap trap;
    for (int b = 0; b < 200; ++b)
    {
        ctx.ppq = rig.ppq;
        rig.m.process (l.data(), r.data(), 256, ctx);
        rig.ppq += 256 * rig.bps();
    }
    rig.m.reset();
    EXPECT_EQ (trap.allocations(), 0);
}

TEST (SliceMachine, RepeatThroughTheWholeEngine)
{
    // The same Repeat x4 cell, played by the engine from the host transport.
    nib::Bank bank;
    auto& c = bank.slice[0].cell[Machine::trackLoop][0];
    c.type = 1;
    for (size_t k = 0; k < 6; ++k)
        c.value[k] = nib::cellInfo (Machine::trackLoop, 1).param[k].def;
    kit::EngineHarness h (48000.0, 512, bank);
    h.params.safety = false;
    constexpr double scale = 5e-5;
    kit::Stereo in (2 * kStep);
    for (int i = 0; i < 2 * kStep; ++i)
    {
        in.left[static_cast<size_t> (i)] = static_cast<float> (i * scale);
        in.right[static_cast<size_t> (i)] = kDc;
    }
    const auto rec = h.run (in, kit::EngineHarness::blocks (2 * kStep, 480));
    for (int k = 1; k < 4; ++k)
        for (int o = 200; o <= 1380; o += 20)
        {
            const auto t = static_cast<size_t> (k * 1500 + o);
            EXPECT_NEAR (rec.out.left[t] / scale / (rec.out.right[t] / kDc), o, 0.05) << "repeat " << k;
        }
    for (int t = kStep + 192; t < 2 * kStep; t += 7)
        EXPECT_EQ (rec.out.left[static_cast<size_t> (t)], in.left[static_cast<size_t> (t)]) << t;
}

TEST (SliceMachine, RepeatBoundariesDoNotClick)
{
    // A Repeat over four steps of a sustained saw chord (other notes on the right). A rising pitch makes
    // the read wrap inside a repeat shortly before the repeat ends, so two jumps of the read position
    // fall within one crossfade; a pan turns the other side down from one repeat to the next. Every
    // boundary must still be faded (the third-difference click measure reads about 1.5 on the chord).
    struct Case
    {
        const char* name;
        int repeats;     // index into the repeat counts
        int pitch;       // semitones
        float smooth;
        float pan;
    };
    const Case cases[] = {
        { "x16 rising an octave", 6, 12, 0.15f, 0.0f },
        { "x8 at pitch", 4, 0, 0.15f, 0.0f },
        { "x32 rising an octave, no smoothing", 8, 12, 0.0f, 0.0f },
        { "x8 panned, no smoothing", 4, 0, 0.0f, 0.6f },
    };
    constexpr int n = 16 * kStep;
    const kit::Stereo chord { kit::sawChord ({ 110.0, 130.81, 164.81 }, 48000.0, n, 0.5f, 3000.0),
                              kit::sawChord ({ 146.83, 174.61, 220.0 }, 48000.0, n, 0.5f, 3000.0) };
    for (const auto& k : cases)
    {
        nib::Bank bank;
        auto& c = bank.slice[0].cell[Machine::trackLoop][8];
        c.type = 1;
        for (size_t v = 0; v < 6; ++v)
            c.value[v] = nib::cellInfo (Machine::trackLoop, 1).param[v].def;
        c.value[0] = bin (Fmt::Repeats, k.repeats);
        c.value[2] = bin (Fmt::Semitones24, k.pitch + 24);
        c.value[3] = k.smooth;
        c.value[4] = k.pan;
        for (size_t s = 9; s < 12; ++s)
            bank.slice[0].cell[Machine::trackLoop][s].type = nib::kTie;
        kit::EngineHarness h (48000.0, 512, bank);
        h.params.safety = false;
        const auto rec = h.run (chord, kit::EngineHarness::blocks (n, 256));
        for (const auto* side : { &rec.out.left, &rec.out.right })
        {
            const auto click = kit::worst (kit::clickProfile (*side));
            EXPECT_LT (click.measure, 3.0) << k.name << (side == &rec.out.left ? ", left" : ", right") << ": at sample "
                                           << click.at << " (the cell starts at " << 8 * kStep << ")";
        }
    }
}
