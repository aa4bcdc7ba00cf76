// The PAINT machine: blocks, lane lengths, conditions, chances, solo and enables, the two modulators and
// the five time lanes, measured from the machine's display state and from its audio.
//
// Unless a test says otherwise: 120 BPM at 48 kHz, pattern rate 1/16, so a step lasts 6000 samples and a
// quarter note 24000; SLICE off, limiter off, every mix at 1, so the output is the PAINT machine's own.

#include "engine/Conditions.h"
#include "engine/Engine.h"
#include "engine/Hash.h"
#include "kit/AllocTrap.h"
#include "kit/BusyEngine.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace
{

constexpr double fs = 48000.0;
constexpr int kStep = 6000;      // samples per 1/16 step
constexpr int kQuarter = 24000;  // samples per quarter note

using Machine = nib::PaintMachine;

void paintSteps (nib::Lane& lane, int from, int to)
{
    for (int s = from; s <= to; ++s)
        lane.on |= 1u << s;
}

// Normalised value standing for bin `index` of a stepped format.
float bin (nib::Fmt f, int index) { return nib::binCentre (f, index); }

// The random value of a modulator cycle, written out from its definition.
double randomValue (int lane, int mod, int64_t cycle)
{
    const auto c = (uint32_t) cycle;
    const auto k = (uint32_t) (7 * lane + mod);
    const uint32_t h = nib::hash32 ((c * 0x9e3779b1u) ^ (k * 0x85ebca77u + 0xc1cf3fc3u) ^ 0x4823032du);
    return (double) h;
}

// An engine playing a bank, driven block by block so that tests can look at the machine between blocks.
struct Rig
{
    nib::Bank bank;
    std::unique_ptr<kit::EngineHarness> h;

    nib::PaintPattern& pattern() { return bank.paint[0]; }
    nib::Lane& lane (int i) { return bank.paint[0].lane[(size_t) i]; }

    void start()
    {
        h = std::make_unique<kit::EngineHarness> (fs, 512, bank);
        h->params.safety = false;
        h->params.sliceOn = false;
    }

    // Back to the start with the engine's bank as it now stands (cheaper than preparing a new engine).
    void restart()
    {
        h->engine->reset();
        h->hostPpq = 0.0;
    }

    Machine& paint() { return h->engine->paint; }
    nib::PaintPattern& playing() { return h->engine->bank.paint[0]; }

    // Runs the input in blocks; `before` may change the block (jumps, host stop) or the engine, `after`
    // looks at the machine once the block is done. Both get the block's first sample index.
    kit::Stereo run (const kit::Stereo& input, int blockSize, const std::function<void (int, kit::BlockSpec&)>& before = {},
                     const std::function<void (int)>& after = {})
    {
        kit::Stereo out = input;
        for (int pos = 0; pos < input.size(); pos += blockSize)
        {
            kit::BlockSpec b;
            b.size = std::min (blockSize, input.size() - pos);
            if (before)
                before (pos, b);
            const auto rec = h->run (input.slice (pos, b.size), { b });
            std::copy (rec.out.left.begin(), rec.out.left.end(), out.left.begin() + pos);
            std::copy (rec.out.right.begin(), rec.out.right.end(), out.right.begin() + pos);
            if (after)
                after (pos);
        }
        return out;
    }

    bool active (int lane) { return (paint().activeMask.load() >> lane & 1u) != 0; }
};

kit::Stereo noiseInput (int n) { return kit::Stereo (kit::noise (n, 21, 0.5f), kit::noise (n, 22, 0.5f)); }

// Samples [from, to) of out equal in[map (t)] exactly, in both channels.
::testing::AssertionResult readsFrom (const kit::Stereo& in, const kit::Stereo& out, int from, int to,
                                      const std::function<int (int)>& map, float tolerance = 0.0f)
{
    for (int t = from; t < to; ++t)
    {
        const int src = map (t);
        if (std::abs (out.left[(size_t) t] - in.left[(size_t) src]) > tolerance
            || std::abs (out.right[(size_t) t] - in.right[(size_t) src]) > tolerance)
            return ::testing::AssertionFailure() << "sample " << t << " is " << out.left[(size_t) t] << ", input "
                                                 << src << " is " << in.left[(size_t) src];
    }
    return ::testing::AssertionSuccess();
}

std::span<const float> span (const kit::Buffer& b, int from, int to) { return { b.data() + from, (size_t) (to - from) }; }

} // namespace

//==============================================================================
// Blocks

TEST (PaintBlocks, BlockOverStepsTwoToFiveStartsAtTwoAndEndsAtSix)
{
    Rig r;
    paintSteps (r.lane (0), 2, 5);
    r.start();
    std::vector<int> onAt;
    int64_t start = -1;
    double length = 0.0;
    r.run (noiseInput (8 * kStep), 48, {}, [&] (int pos) {
        if (r.active (0))
        {
            onAt.push_back (pos);
            start = r.paint().lanes[0].start;
            length = r.paint().lanes[0].length;
        }
    });
    ASSERT_FALSE (onAt.empty());
    EXPECT_EQ (onAt.front(), 2 * kStep);
    EXPECT_EQ (onAt.back(), 6 * kStep - 48);
    EXPECT_EQ ((int) onAt.size(), 4 * kStep / 48);  // on without a gap
    EXPECT_EQ (start, 2 * kStep);
    EXPECT_DOUBLE_EQ (length, 4 * kStep);
    EXPECT_EQ (r.paint().lanes[0].head, 2);
}

TEST (PaintBlocks, EnteringABlockInTheMiddleStartsItWithWhatIsLeft)
{
    struct Case
    {
        double ppq;       // where the host starts
        double length;    // samples left in the block
    };
    // Step 4 starts at quarter note 1; the block of steps 2..5 ends at 1.5.
    Rig r;
    paintSteps (r.lane (0), 2, 5);
    r.start();
    for (const auto& c : { Case { 1.0, 2.0 * kStep }, Case { 1.1, 9600.0 }, Case { 1.4, 2400.0 } })
    {
        r.restart();
        r.run (noiseInput (96), 48, [&] (int pos, kit::BlockSpec& b) { if (pos == 0) b.ppq = c.ppq; });
        EXPECT_TRUE (r.paint().lanes[0].running) << c.ppq;
        EXPECT_EQ (r.paint().lanes[0].head, 2) << c.ppq;
        EXPECT_EQ (r.paint().lanes[0].start, 0) << c.ppq;
        EXPECT_DOUBLE_EQ (r.paint().lanes[0].length, c.length) << c.ppq;
    }

    // A host jump while playing does the same.
    r.restart();
    r.run (noiseInput (960), 48, [&] (int pos, kit::BlockSpec& b) { if (pos == 480) b.ppq = 1.0; });
    EXPECT_EQ (r.paint().lanes[0].start, 480);
    EXPECT_DOUBLE_EQ (r.paint().lanes[0].length, 2.0 * kStep);
}

TEST (PaintBlocks, AStartBitSplitsARunIntoTwoBlocks)
{
    Rig r;
    paintSteps (r.lane (0), 2, 5);
    r.lane (0).start = 1u << 4;
    r.start();
    std::set<int64_t> starts;
    std::set<int> triggers;
    int lastActive = -1;
    r.run (noiseInput (7 * kStep), 48, {}, [&] (int pos) {
        auto& p = r.paint();
        if (p.lanes[0].running)
            starts.insert (p.lanes[0].start);
        if (p.time[0].active != lastActive)
        {
            lastActive = p.time[0].active;
            triggers.insert (pos);
        }
    });
    EXPECT_EQ (starts, (std::set<int64_t> { 2 * kStep, 4 * kStep }));
    EXPECT_EQ (r.paint().lanes[0].head, 4);
    EXPECT_DOUBLE_EQ (r.paint().lanes[0].length, 2.0 * kStep);
    // The stage is triggered at each head and again at the end (returning to the live input).
    EXPECT_TRUE (triggers.count (2 * kStep) && triggers.count (4 * kStep) && triggers.count (6 * kStep));
}

TEST (PaintBlocks, ShortLaneRestartsItsBlockAtEveryLaneStepZero)
{
    Rig r;
    r.lane (0).steps = 3;
    paintSteps (r.lane (0), 0, 2);
    r.start();
    std::set<int64_t> starts;
    bool everOff = false;
    r.run (noiseInput (10 * kStep), 48, {}, [&] (int) {
        starts.insert (r.paint().lanes[0].start);
        everOff |= ! r.active (0);
        EXPECT_DOUBLE_EQ (r.paint().lanes[0].length, 3.0 * kStep);
    });
    EXPECT_EQ (starts, (std::set<int64_t> { 0, 3 * kStep, 6 * kStep, 9 * kStep }));
    EXPECT_FALSE (everOff);
}

TEST (PaintBlocks, LaneStepFollowsTheGlobalGridNotThePattern)
{
    struct Case
    {
        int laneSteps, patternSteps;
        double ppq;  // host start
    };
    Rig r;
    r.start();
    for (const auto& c : { Case { 5, 16, 0.0 }, Case { 0, 7, 0.0 }, Case { 5, 16, -1.0 }, Case { 32, 4, 3.0 } })
    {
        r.playing().steps = c.patternSteps;
        r.playing().lane[3].steps = (uint8_t) c.laneSteps;
        r.restart();
        const int length = c.laneSteps != 0 ? c.laneSteps : c.patternSteps;
        const int64_t first = (int64_t) std::floor (c.ppq * 4.0);
        r.run (noiseInput (40 * kStep), kStep, [&] (int pos, kit::BlockSpec& b) { if (pos == 0) b.ppq = c.ppq; },
               [&] (int pos) {
                   const int64_t g = first + pos / kStep;
                   const int want = (int) (((g % length) + length) % length);
                   ASSERT_EQ (r.paint().laneStep[3].load(), want) << "global step " << g << " lane of " << length;
               });
    }
}

TEST (PaintBlocks, StoppingClearsLaneStepsAndTheActiveMask)
{
    Rig r;
    paintSteps (r.lane (2), 0, 15);
    paintSteps (r.lane (9), 0, 15);
    r.start();
    for (auto& s : r.paint().laneStep)
    {
        EXPECT_EQ (s.load(), -1);  // prepared, not yet playing
    }
    r.run (noiseInput (3 * kStep), 480, [] (int pos, kit::BlockSpec& b) { b.playing = pos < 2 * kStep; },
           [&] (int pos) {
               if (pos == 2 * kStep - 480)
               {
                   EXPECT_EQ (r.paint().activeMask.load(), (1u << 2) | (1u << 9));
               }
           });
    EXPECT_EQ (r.paint().activeMask.load(), 0u);
    for (auto& s : r.paint().laneStep)
    {
        EXPECT_EQ (s.load(), -1);
    }
    EXPECT_FALSE (r.paint().lanes[2].running);
}

//==============================================================================
// Conditions, chance, solo and enables

TEST (PaintBlocks, ConditionTableMatchesTheNamedRules)
{
    struct Case
    {
        int cond;
        int64_t pass;
        bool plays;
    };
    const std::vector<Case> cases {
        { 0, 0, true }, { 0, 7, true },                                           // Always
        { 1, 0, true }, { 1, 1, false }, { 1, 2, true }, { 1, -1, false }, { 1, -2, true },  // 1:2
        { 2, 0, false }, { 2, 1, true }, { 2, -1, true },                        // 2:2
        { 3, 0, true }, { 3, 3, true }, { 3, 4, false },                         // 1:3
        { 4, 1, true }, { 4, 4, true }, { 4, 2, false },                         // 2:3
        { 5, 2, true }, { 5, 5, true }, { 5, 0, false }, { 5, -1, true },        // 3:3
        { 6, 0, true }, { 6, 4, true }, { 6, 2, false },                         // 1:4
        { 7, 1, true }, { 7, 5, true }, { 7, 3, false },                         // 2:4
        { 8, 2, true }, { 8, 6, true }, { 8, 1, false },                         // 3:4
        { 9, 3, true }, { 9, 7, true }, { 9, 0, false }, { 9, -1, true },        // 4:4
        { 10, 0, true }, { 10, 1, false }, { 10, -1, false },                    // First
        { 11, 0, false }, { 11, 1, true }, { 11, 9, true },                      // Not First
        { 12, 3, true }, { 200, 1, true },                                       // unknown: always
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (nib::conditionPasses (c.cond, c.pass), c.plays) << nib::conditionName (c.cond) << " pass " << c.pass;
    }
}

TEST (PaintBlocks, ConditionsCountPassesOfTheLaneNotThePattern)
{
    // An 8-step lane in a 16-step pattern with only lane step 0 painted: its blocks come at global steps
    // 0, 8, 16, ...; the condition decides which of them play.
    struct Case
    {
        int cond;
        double startPpq;
        int painted;               // lane step painted
        std::set<int64_t> plays;   // global steps whose block plays
    };
    const std::vector<Case> cases {
        { 0, 0.0, 0, { 0, 8, 16, 24, 32, 40, 48, 56 } },
        { 1, 0.0, 0, { 0, 16, 32, 48 } },  // "1:2": every other pass of the lane, once every 16 steps
        { 2, 0.0, 0, { 8, 24, 40, 56 } },
        { 3, 0.0, 0, { 0, 24, 48 } },
        { 8, 0.0, 0, { 16, 48 } },         // "3:4"
        { 10, 0.0, 0, { 0 } },
        { 11, 0.0, 0, { 8, 16, 24, 32, 40, 48, 56 } },
        // Started at global step 4, the first pass is the one in which the pattern started.
        { 10, 0.5, 6, { 6 } },
        { 11, 0.5, 6, { 14, 22, 30, 38, 46, 54, 62 } },
    };
    Rig r;
    r.pattern().rate = 6;  // 1/32: 3000 samples a step, to keep the run short
    r.lane (6).steps = 8;
    r.start();
    for (const auto& c : cases)
    {
        auto& lane = r.playing().lane[6];
        lane.on = 1u << c.painted;
        lane.cond = {};
        lane.cond[(size_t) c.painted] = (uint8_t) c.cond;
        r.restart();
        const int step = kStep / 2;
        const int64_t first = (int64_t) std::llround (c.startPpq * 8.0);
        std::set<int64_t> plays;
        std::set<int64_t> skips;
        r.run (noiseInput ((int) (64 - first) * step), step, [&] (int pos, kit::BlockSpec& b) { if (pos == 0) b.ppq = c.startPpq; },
               [&] (int pos) {
                   const int64_t g = first + pos / step;
                   if (r.paint().lanes[6].running)
                       plays.insert (g);
                   if (r.paint().lanes[6].skipped)
                       skips.insert (g);
               });
        EXPECT_EQ (plays, c.plays) << nib::conditionName (c.cond);
        // Every painted step that did not play was skipped, and shows as such.
        for (int64_t g = first; g < 64; ++g)
            if (g % 8 == c.painted)
            {
                EXPECT_NE (plays.count (g), skips.count (g)) << nib::conditionName (c.cond) << " step " << g;
            }
    }
}

TEST (PaintBlocks, ChanceRollsAreAFixedHashOfPatternLaneHeadAndPass)
{
    // A one-step lane: every step is a new pass and a new block, each rolling its own chance.
    const int lane = 9;
    const int patternIndex = 3;
    Rig r;
    auto& pat = r.bank.paint[patternIndex];
    pat.rate = 6;
    pat.lane[lane].steps = 1;
    pat.lane[lane].on = 1;
    r.start();
    r.h->params.paintPattern = patternIndex;
    for (int chance : { 0, 1, 50, 99, 100 })
    {
        std::set<int64_t> runs[2];
        for (auto& plays : runs)
        {
            r.h->engine->bank.paint[patternIndex].lane[lane].chance[0] = (uint8_t) chance;
            r.restart();
            const int step = kStep / 2;
            r.run (noiseInput (64 * step), step, {}, [&] (int pos) {
                if (r.paint().lanes[lane].running)
                    plays.insert (pos / step);
            });
        }
        EXPECT_EQ (runs[0], runs[1]) << "chance " << chance << " replays the same way";

        std::set<int64_t> expected;
        for (int64_t pass = 0; pass < 64; ++pass)
        {
            const uint32_t owner = (uint32_t) (patternIndex + 17 * lane);
            const uint32_t x = (owner * 0xc2b2ae3du + 0x4823032du) ^ (0u * 0x85ebca77u + 0xc1cf3fc3u)
                               ^ ((uint32_t) pass * 0x9e3779b1u);
            const double roll = nib::hash32 (x) / 4294967296.0 * 100.0;
            if (chance > 99 || chance > roll)
                expected.insert (pass);
        }
        EXPECT_EQ (runs[0], expected) << "chance " << chance;
        if (chance == 0)
        {
            EXPECT_TRUE (runs[0].empty());
        }
        if (chance == 100)
        {
            EXPECT_EQ (runs[0].size(), 64u);
        }
        if (chance == 50)
        {
            EXPECT_GT (runs[0].size(), 16u);
            EXPECT_LT (runs[0].size(), 48u);
        }
    }
}

TEST (PaintBlocks, SkippedBlocksStaySilentToTheirEnd)
{
    // A 4-step block whose head fails its chance stays off over its later steps, even though they are
    // painted, and the next block re-rolls.
    Rig r;
    r.pattern().rate = 6;
    paintSteps (r.lane (0), 0, 15);
    r.lane (0).start = 0x1111;  // blocks at 0, 4, 8, 12
    for (int s = 0; s < 16; ++s)
        r.lane (0).chance[(size_t) s] = 50;
    r.start();
    const int step = kStep / 2;
    std::vector<int> state;  // per step: 1 running, 0 skipped
    r.run (noiseInput (64 * step), step, {}, [&] (int) {
        const auto& st = r.paint().lanes[0];
        EXPECT_NE (st.running, st.skipped);
        state.push_back (st.running ? 1 : 0);
    });
    int changes = 0;
    for (size_t g = 1; g < state.size(); ++g)
    {
        if (g % 4 != 0)
        {
            EXPECT_EQ (state[g], state[g - 1]) << "step " << g << " is inside a block";
        }
        else
            changes += state[g] != state[g - 1];
    }
    EXPECT_GT (changes, 0);
}

TEST (PaintBlocks, SoloAndEnables)
{
    struct Case
    {
        int32_t solo;
        uint32_t disabled;  // lanes switched off
        uint32_t active;
    };
    const std::vector<Case> cases {
        { 0, 0, 0xffff },
        { 1 << 3, 0, 1u << 3 },
        { (1 << 3) | (1 << 12), 0, (1u << 3) | (1u << 12) },
        { 0, (1u << 2) | (1u << 15), 0xffff & ~((1u << 2) | (1u << 15)) },
        { 1 << 3, 1u << 3, 0 },  // a soloed lane that is off stays off
    };
    Rig r;
    for (int i = 0; i < 16; ++i)
        paintSteps (r.lane (i), 0, 15);
    r.start();
    for (const auto& c : cases)
    {
        r.restart();
        r.h->params.paintSolo = c.solo;
        for (int i = 0; i < 16; ++i)
            r.h->params.lane[(size_t) i] = (c.disabled >> i & 1u) == 0;
        r.run (noiseInput (960), 480);
        EXPECT_EQ (r.paint().activeMask.load(), c.active) << "solo " << c.solo;
    }
}

TEST (PaintBlocks, DisablingALaneEndsItsBlockAtTheNextControlTickWithA4msCrossfade)
{
    Rig r;
    paintSteps (r.lane (0), 0, 15);  // STUTTER over the whole pattern
    r.start();
    const auto input = noiseInput (2 * kStep);
    const int off = 2 * kStep - 1008;  // inside the repeats, between control ticks of the block
    const auto out = r.run (input, 48, [&] (int pos, kit::BlockSpec&) { r.h->params.lane[0] = pos < off; },
                            [&] (int pos) {
                                if (pos == off - 48)
                                {
                                    EXPECT_TRUE (r.active (0));
                                }
                                if (pos == off)
                                {
                                    EXPECT_FALSE (r.active (0));
                                }
                            });
    // Repeating just before, the live input again 192 samples (4 ms) after.
    EXPECT_FALSE (readsFrom (input, out, off - 200, off, [] (int t) { return t; }));
    EXPECT_TRUE (readsFrom (input, out, off + 192, 2 * kStep, [] (int t) { return t; }));
    EXPECT_FALSE (readsFrom (input, out, off + 150, off + 192, [] (int t) { return t; }));

    // Enabled again during the step: the block is entered with what is left of it (it ends at step 16).
    Rig again;
    paintSteps (again.lane (0), 0, 15);
    again.start();
    again.h->params.lane[0] = false;
    again.run (noiseInput (kStep), 48, [&] (int pos, kit::BlockSpec&) { again.h->params.lane[0] = pos >= 960; });
    EXPECT_EQ (again.paint().lanes[0].start, 960);
    EXPECT_DOUBLE_EQ (again.paint().lanes[0].length, 16.0 * kStep - 960);
}

TEST (PaintBlocks, ErasingOrPaintingThePlayingStepActsWithinOneControlTick)
{
    Rig r;
    r.start();
    r.run (noiseInput (kStep), 48, [&] (int pos, kit::BlockSpec&) {
        if (pos == 1008)
            r.playing().lane[10].on = 0xffff;  // painted while step 0 plays
        if (pos == 3024)
            r.playing().lane[10].on = 0;
    }, [&] (int pos) {
        if (pos == 1008)
        {
            EXPECT_TRUE (r.active (10));
            EXPECT_EQ (r.paint().lanes[10].start, 1008);
        }
        if (pos == 3024)
        {
            EXPECT_FALSE (r.active (10));
        }
    });
}

//==============================================================================
// Modulators

namespace
{

enum Kind
{
    unipolar,
    bipolar,
    steps  // unipolar, but 0.5 is neutral in offset mode
};

struct ModRig
{
    nib::Bank bank;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    static constexpr int lane = 8;
    static constexpr int dst = 2;

    ModRig()
    {
        m->bank = &bank;  // values need no prepared rings
        auto& l = bank.paint[0].lane[lane];
        l.value[dst] = 0.5f;
        // Grid step 21 of a 16-step pattern: lane step 5, from quarter note 5.25 to 5.5.
        m->globalStep = 21;
        m->step = 5;
        m->stepStartBeat = 5.25;
        m->stepEndBeat = 5.5;
        l.mod[0].v[5] = 0.8f;
        l.mod[0].v[6] = 0.2f;
        // The block started at quarter note 5.25, sample 1000, and lasts 4000 samples; now at sample 2000.
        m->lanes[lane].startBeat = 5.25;
        m->lanes[lane].start = 1000;
        m->lanes[lane].length = 4000.0;
        m->sampleClock = 2000;
        m->follower = std::pow (10.0, -21.0 / 20.0);  // -21 dB: half way up the 42 dB range
        const double macros[4] { 0.1, 0.2, 0.3, 0.9 };
        for (int k = 0; k < 4; ++k)
            m->macroSm[k].value = macros[k];
    }

    nib::LaneMod& mod (int k = 0) { return bank.paint[0].lane[lane].mod[(size_t) k]; }

    double value (double now, int k = dst)
    {
        double out[6];
        m->values (lane, now, out);
        EXPECT_EQ (m->liveValues[lane][k].load(), (float) out[k]);
        return out[k];
    }
};

double smooth (double x) { return (3.0 - 2.0 * x) * x * x; }

} // namespace

TEST (PaintMods, EverySourceAtFixedPhasesOffsetAndAbsoluteWithAndWithoutRetrigger)
{
    constexpr double twoPi = 6.283185307179586;
    // The modulator runs one cycle per quarter note (rate "1/4"). At quarter note 5.3125 the free cycle is
    // 5 at phase 0.3125; retriggered from the block start at 5.25 it is cycle 0 at phase 0.0625. At 5.8125
    // the phases are 0.8125 and 0.5625 (and the step has ended, so Smooth Steps has arrived at 0.2).
    const double h5 = randomValue (ModRig::lane, 0, 5), h6 = randomValue (ModRig::lane, 0, 6);
    const double h0 = randomValue (ModRig::lane, 0, 0), h1 = randomValue (ModRig::lane, 0, 1);
    const double two32 = 4294967296.0;
    const double v5 = 0.8f, v6 = 0.2f;  // step values as stored
    struct Row
    {
        int src;
        double now;
        bool retrigger;
        double o;  // source value
        Kind kind;
    };
    const std::vector<Row> rows {
        { 1, 5.3125, false, v5, steps },
        { 1, 5.3125, true, v5, steps },
        { 2, 5.3125, false, v5 + (v6 - v5) * smooth (0.25), steps },
        { 2, 5.8125, true, v6, steps },
        { 3, 5.3125, false, std::sin (twoPi * 0.3125), bipolar },
        { 3, 5.3125, true, std::sin (twoPi * 0.0625), bipolar },
        { 3, 5.8125, false, std::sin (twoPi * 0.8125), bipolar },
        { 4, 5.3125, false, 0.25, bipolar },
        { 4, 5.3125, true, -0.75, bipolar },
        { 4, 5.8125, false, -0.25, bipolar },
        { 4, 5.8125, true, 0.75, bipolar },
        { 5, 5.3125, false, 1.0, bipolar },
        { 5, 5.8125, false, -1.0, bipolar },
        { 5, 5.8125, true, -1.0, bipolar },
        { 6, 5.3125, false, -0.375, bipolar },
        { 6, 5.8125, true, 0.125, bipolar },
        { 7, 5.3125, false, 0.375, bipolar },
        { 7, 5.3125, true, 0.875, bipolar },
        { 8, 5.3125, false, 0.0, unipolar },
        { 8, 5.3125, true, 1.0, unipolar },
        { 9, 5.3125, false, 2.0 * h5 / two32 - 1.0, bipolar },
        { 9, 5.3125, true, 2.0 * h0 / two32 - 1.0, bipolar },
        { 10, 5.3125, false, 2.0 * (h5 + (h6 - h5) * smooth (0.3125)) / two32 - 1.0, bipolar },
        { 10, 5.8125, true, 2.0 * (h0 + (h1 - h0) * smooth (0.5625)) / two32 - 1.0, bipolar },
        { 11, 5.3125, false, 0.5, unipolar },
        { 12, 5.3125, false, 0.25, unipolar },
        { 13, 5.3125, true, 0.75, unipolar },
        { 14, 5.3125, false, 0.75, unipolar },
        { 15, 5.3125, false, 0.1, unipolar },
        { 16, 5.3125, true, 0.2, unipolar },
        { 17, 5.3125, false, 0.3, unipolar },
        { 18, 5.3125, false, 0.9, unipolar },
        { 19, 5.3125, false, 0.9, unipolar },  // beyond the table: Macro 4
    };
    for (const auto& row : rows)
        for (bool absolute : { false, true })
            for (double depth : { 0.5, -0.75 })
            {
                ModRig r;
                auto& mod = r.mod();
                mod.src = (uint8_t) row.src;
                mod.dst = ModRig::dst;
                mod.rate = 2;
                mod.depth = (float) depth;
                mod.flags = (uint8_t) ((row.retrigger ? nib::LaneMod::retrigger : 0) | (absolute ? nib::LaneMod::absolute : 0));
                double want;
                if (absolute)
                {
                    const double a = row.kind == bipolar ? row.o * 0.5 + 0.5 : row.o;
                    want = 0.5 + (a - 0.5) * std::abs (depth);
                }
                else
                {
                    const double x = row.kind == steps ? 2.0 * row.o - 1.0 : row.o;
                    want = std::clamp (0.5 + depth * x, 0.0, 1.0);
                }
                EXPECT_NEAR (r.value (row.now), want, 1e-8)
                    << nib::laneModName (row.src) << " at " << row.now << (row.retrigger ? " retriggered" : " free")
                    << (absolute ? " absolute" : " offset") << " depth " << depth;
            }
}

TEST (PaintMods, NeutralAndFullSettings)
{
    // Steps with depth 0.5 and step value 0.5 leave the value alone; absolute with depth 1 gives the step value.
    ModRig r;
    auto& mod = r.mod();
    mod.src = 1;
    mod.dst = ModRig::dst;
    mod.depth = 0.5f;
    mod.v[5] = 0.5f;
    EXPECT_DOUBLE_EQ (r.value (5.3), 0.5);
    mod.flags = nib::LaneMod::absolute;
    mod.depth = 1.0f;
    mod.v[5] = 0.37f;
    EXPECT_DOUBLE_EQ (r.value (5.3), (double) 0.37f);
    mod.depth = -1.0f;  // the sign of the depth does not matter when pulling
    EXPECT_DOUBLE_EQ (r.value (5.3), (double) 0.37f);

    // Offsets clamp to 0..1; a depth of 0 or source Off change nothing; other values are untouched.
    mod.flags = 0;
    mod.src = 5;  // Square: +1 at phase 0.3
    mod.depth = 1.0f;
    EXPECT_DOUBLE_EQ (r.value (5.3), 1.0);
    mod.depth = 0.0f;
    EXPECT_DOUBLE_EQ (r.value (5.3), 0.5);
    mod.depth = 1.0f;
    mod.src = 0;
    EXPECT_DOUBLE_EQ (r.value (5.3), 0.5);
    const auto& lane = r.bank.paint[0].lane[ModRig::lane];
    for (int k : { 0, 1, 3, 4, 5 })
    {
        EXPECT_DOUBLE_EQ (r.value (5.3, k), (double) lane.value[(size_t) k]);
    }
}

// Smooth Steps glides from the lane's last step back to its step 0: the lane's own length, or the
// pattern's, decides where it wraps, never the 32 steps a lane can hold.
TEST (PaintMods, SmoothStepsGlidesFromTheLastStepBackToStepZero)
{
    struct Case
    {
        int ownLength;   // 0: the pattern's 16 steps
        int globalStep;  // lands on the lane's last step
        int last;
    };
    for (const auto& c : { Case { 0, 31, 15 }, Case { 12, 23, 11 } })
    {
        SCOPED_TRACE (c.ownLength);
        ModRig r;
        r.bank.paint[0].lane[ModRig::lane].steps = (uint8_t) c.ownLength;
        r.m->globalStep = c.globalStep;
        r.m->stepStartBeat = 7.75;
        r.m->stepEndBeat = 8.0;
        auto& mod = r.mod();
        mod.src = 2;  // Smooth Steps
        mod.dst = ModRig::dst;
        mod.depth = 1.0f;
        mod.flags = nib::LaneMod::absolute;  // the value is the glide itself
        for (auto& v : mod.v)
            v = 0.9f;  // every step the lane does not reach
        mod.v[(size_t) c.last] = 0.8f;
        mod.v[0] = 0.2f;
        // A quarter and half way through the last step.
        EXPECT_NEAR (r.value (7.8125), 0.8f + (0.2f - 0.8f) * smooth (0.25), 1e-6);
        EXPECT_NEAR (r.value (7.875), 0.5, 1e-6);
    }
}

TEST (PaintMods, BothModulatorsApplyInOrder)
{
    ModRig r;
    auto& a = r.mod (0);
    a.src = 15;  // Macro 1 = 0.1, pulled to at full depth
    a.dst = ModRig::dst;
    a.depth = 1.0f;
    a.flags = nib::LaneMod::absolute;
    auto& b = r.mod (1);
    b.src = 18;  // Macro 4 = 0.9, added at depth 0.5
    b.dst = ModRig::dst;
    b.depth = 0.5f;
    EXPECT_NEAR (r.value (5.3), 0.1 + 0.45, 1e-9);
    b.dst = 4;  // now on another value
    EXPECT_NEAR (r.value (5.3), 0.1, 1e-9);
    EXPECT_NEAR (r.value (5.3, 4), std::clamp ((double) r.bank.paint[0].lane[ModRig::lane].value[4] + 0.45, 0.0, 1.0), 1e-9);
}

TEST (PaintMods, RandomCyclesAtLargeAndNegativePositionsWrapTo32Bits)
{
    // Rate 1/16: four cycles per quarter note. Near the largest host positions, and in pre-roll, the cycle
    // number leaves the 32-bit range; the hash takes its low 32 bits.
    struct Case
    {
        double now;
        int64_t cycle;
    };
    const std::vector<Case> cases {
        { 1.1e9 + 0.1, 4400000000 },   // above 2^32
        { 1.0e9 + 0.3, 4000000001 },   // above 2^31
        { -0.3, -2 },
        { -1.0e9 + 0.05, -4000000000 },
    };
    for (const auto& c : cases)
    {
        ModRig r;
        auto& mod = r.mod();
        mod.src = 9;
        mod.dst = ModRig::dst;
        mod.rate = 0;
        mod.depth = 1.0f;
        mod.flags = nib::LaneMod::absolute;
        const double h = randomValue (ModRig::lane, 0, c.cycle);  // takes the cycle modulo 2^32
        EXPECT_NEAR (r.value (c.now), h / 4294967296.0, 1e-9) << c.now;
    }
}

TEST (PaintMods, RandomGlideMovesStraightBetweenItsValues)
{
    // Find a cycle whose next value is lower, and one whose next value is higher: the glide must pass
    // between the two in both cases, never through the wrapped-around far side of the range.
    int down = -1, up = -1;
    for (int c = 0; c < 64; ++c)
    {
        const bool falls = randomValue (ModRig::lane, 0, c + 1) < randomValue (ModRig::lane, 0, c);
        int& found = falls ? down : up;
        if (found < 0)
            found = c;
    }
    ASSERT_GE (down, 0);
    ASSERT_GE (up, 0);
    for (int c : { down, up })
    {
        const double a = randomValue (ModRig::lane, 0, c) / 4294967296.0;
        const double b = randomValue (ModRig::lane, 0, c + 1) / 4294967296.0;
        ModRig r;
        auto& mod = r.mod();
        mod.src = 10;
        mod.dst = ModRig::dst;
        mod.rate = 2;
        mod.depth = 1.0f;
        mod.flags = nib::LaneMod::absolute;
        double last = r.value (c + 1e-6);
        EXPECT_NEAR (last, a, 1e-6);
        for (int k = 1; k <= 16; ++k)
        {
            const double v = r.value (c + k / 16.0 - 1e-6);
            EXPECT_GE (v, std::min (a, b) - 1e-9);
            EXPECT_LE (v, std::max (a, b) + 1e-9);
            EXPECT_GE ((v - last) * (b - a), -1e-12) << "monotonic toward the next value";
            last = v;
        }
        EXPECT_NEAR (last, b, 1e-6);
        EXPECT_NEAR (r.value (c + 0.5), (a + b) / 2.0, 1e-9);
    }
}

TEST (PaintMods, RandomHoldsOneValuePerCycleAndReplaysTheSameWayInTheEngine)
{
    // CRUSH lane's Bits pulled fully to "Random" at 1/4: the live value holds for a quarter note and
    // equals the hash of the cycle, on every run.
    std::vector<float> runs[2];
    for (auto& seen : runs)
    {
        Rig r;
        paintSteps (r.lane (8), 0, 15);
        auto& mod = r.lane (8).mod[1];
        mod.src = 9;
        mod.dst = 0;
        mod.rate = 2;
        mod.depth = 1.0f;
        mod.flags = nib::LaneMod::absolute;
        r.start();
        r.run (noiseInput (5 * kQuarter), 480, {}, [&] (int pos) {
            const float v = r.paint().liveValues[8][0].load();
            seen.push_back (v);
            // The last control tick of the block ran at pos + 464.
            const int64_t cycle = (pos + 464) / kQuarter;
            ASSERT_NEAR (v, randomValue (8, 1, cycle) / 4294967296.0, 1e-6) << "sample " << pos;
        });
    }
    EXPECT_EQ (runs[0], runs[1]);
}

TEST (PaintMods, BlockRampsFollowTheBlockAndLiveValuesShowThem)
{
    // ECHO's Feedback driven by "Block Up" at full depth in absolute mode over a 4-step block.
    Rig r;
    paintSteps (r.lane (14), 4, 7);
    auto& mod = r.lane (14).mod[0];
    mod.src = 12;
    mod.dst = 1;
    mod.depth = 1.0f;
    mod.flags = nib::LaneMod::absolute;
    r.start();
    r.run (noiseInput (8 * kStep), 480, {}, [&] (int pos) {
        if (pos >= 4 * kStep && pos < 8 * kStep)
        {
            const double b = (pos + 464 - 4 * kStep) / (4.0 * kStep);
            EXPECT_NEAR (r.paint().liveValues[14][1].load(), b, 1e-6) << pos;
        }
    });
}

// A retriggered cycle restarts at each block's head and runs on through the block's later steps: it is
// counted from the block's start, not from the step that is playing now.
TEST (PaintMods, RetriggeredCycleRunsFromTheBlockHeadAcrossLaterSteps)
{
    // CRUSH's Bits pulled fully to a retriggered "Saw Up" of one cycle per quarter note (4 steps): the live
    // value is the phase itself. Block A covers steps 2-10 (quarter notes 0.5-2.75), block B, split off by
    // its start bit, steps 11-14 (2.75-3.75). Neither head lies a whole cycle from quarter note 0 or from
    // the other head, so a phase counted from 0, from the step start or from the first block shows.
    Rig r;
    paintSteps (r.lane (8), 2, 14);
    r.lane (8).start = 1u << 11;
    auto& mod = r.lane (8).mod[0];
    mod.src = 6;  // Saw Up
    mod.dst = 0;
    mod.rate = 2;
    mod.depth = 1.0f;
    mod.flags = nib::LaneMod::retrigger | nib::LaneMod::absolute;
    r.start();
    struct Block
    {
        int first, last;  // steps
    };
    int checked = 0;
    r.run (noiseInput (16 * kStep), 480, {}, [&] (int pos) {
        // The last control tick of the block ran at pos + 464.
        const int t = pos + 464;
        for (const Block b : { Block { 2, 10 }, Block { 11, 14 } })
        {
            if (t < b.first * kStep || t >= (b.last + 1) * kStep)
                continue;
            const double sinceHead = (t - b.first * kStep) / (double) kQuarter;
            const double phase = sinceHead - std::floor (sinceHead);
            ASSERT_NEAR (r.paint().liveValues[8][0].load(), phase, 1e-6)
                << "sample " << t << ", step " << t / kStep << " of the block from step " << b.first;
            ++checked;
        }
    });
    EXPECT_EQ (checked, 162);  // every 480-sample block whose last tick falls in the 13 painted steps
}

//==============================================================================
// Time lanes

TEST (PaintTimeLanes, TimeSpecsFromLaneValues)
{
    // At 120 BPM and 48 kHz a quarter note is 24000 samples.
    auto m = std::make_unique<Machine>();
    nib::Bank bank;
    m->bank = &bank;
    m->prepare (fs);
    m->samplesPerBeat = kQuarter;
    using F = nib::Fmt;
    nib::TimeSpec base;
    base.start = 1234.0;
    base.length = 5000.0;
    base.crossfade = 99;

    {
        // STUTTER: Size 1/8, Accel +50 %, Pitch -5 st, Decay 25 %, Pan 30 %.
        const double v[6] { bin (F::Division, 10), 0.75, bin (F::Semitones24, 19), 0.25, 0.3, 1.0 };
        const auto s = m->timeSpec (0, v, base);
        EXPECT_EQ (s.timeMode(), nib::TimeMode::Repeat);
        EXPECT_DOUBLE_EQ (s.repeatLength, 12000.0);
        EXPECT_DOUBLE_EQ (s.repeatEnd, 6000.0);
        EXPECT_DOUBLE_EQ (s.repeatCurve, 0.0);
        EXPECT_DOUBLE_EQ (s.pitch, -5.0);
        EXPECT_DOUBLE_EQ (s.decay, 0.25);
        EXPECT_NEAR (s.pan, 0.3, 1e-12);
        EXPECT_DOUBLE_EQ (s.fade, 0.08);
        EXPECT_DOUBLE_EQ (s.start, 1234.0);
        EXPECT_DOUBLE_EQ (s.length, 5000.0);
        EXPECT_EQ (s.crossfade, 99);
        EXPECT_TRUE (s.live);
    }
    {
        // REVERSE: Size 1/128 at a fast tempo would be under 8 frames: at least 8. Tune +12 st.
        m->samplesPerBeat = 200.0;
        const double v[6] { 0.0, bin (F::Semitones12, 24), 0.5, 0.2, 0.0, 1.0 };
        const auto s = m->timeSpec (1, v, base);
        EXPECT_EQ (s.timeMode(), nib::TimeMode::Reverse);
        EXPECT_DOUBLE_EQ (s.repeatLength, 8.0);
        EXPECT_DOUBLE_EQ (s.rate, 2.0);
        EXPECT_DOUBLE_EQ (s.decay, 0.5);
        EXPECT_NEAR (s.fade, 0.2, 1e-12);
        EXPECT_DOUBLE_EQ (s.pan, 0.0);
        m->samplesPerBeat = kQuarter;
    }
    {
        // STRETCH: Speed 25 %, Grain 12 ms (value 0), 4 grains, Pitch +7, Jitter 30 %.
        const double v[6] { 0.25, 0.0, bin (F::Grains, 2), bin (F::Semitones24, 31), 0.3, 1.0 };
        const auto s = m->timeSpec (2, v, base);
        EXPECT_EQ (s.timeMode(), nib::TimeMode::Granular);
        EXPECT_DOUBLE_EQ (s.stretch, 0.25);
        EXPECT_NEAR (s.grainLength, 0.012 * fs, 1e-9);
        EXPECT_EQ (s.grains, 4);
        EXPECT_DOUBLE_EQ (s.pitch, 7.0);
        EXPECT_NEAR (s.jitter, 0.3, 1e-12);
        EXPECT_NEAR (s.spread, 0.3, 1e-12);
    }
    {
        // SCRATCH: Depth 40 %, Rate 1/4, Curve -100 %, Cut 50 %, Drift 10 %.
        const double v[6] { 0.4, bin (F::Division, 13), 0.0, 0.5, 0.1, 1.0 };
        const auto s = m->timeSpec (3, v, base);
        EXPECT_EQ (s.timeMode(), nib::TimeMode::Scratch);
        EXPECT_NEAR (s.depth, 0.4, 1e-12);
        EXPECT_DOUBLE_EQ (s.period, 24000.0);
        EXPECT_DOUBLE_EQ (s.curve, -1.0);
        EXPECT_DOUBLE_EQ (s.dip, 0.5);
        EXPECT_NEAR (s.drift, 0.1, 1e-12);
    }
    {
        // TAPE: each Mode, Time 1/2, Curve +50 %, Start -1.5x, End +0.5x.
        const nib::TimeMode modes[5] { nib::TimeMode::TapeStop, nib::TimeMode::TapeStart, nib::TimeMode::StopGo,
                                       nib::TimeMode::Ramp, nib::TimeMode::Wow };
        for (int k = 0; k < 5; ++k)
        {
            const double v[6] { bin (F::TapeMode, k), bin (F::Division, 15), 0.75, 0.125, 0.625, 1.0 };
            const auto s = m->timeSpec (4, v, base);
            EXPECT_EQ (s.timeMode(), modes[k]) << nib::tapeNames[(size_t) k];
            EXPECT_DOUBLE_EQ (s.tapeLength, 48000.0);
            EXPECT_DOUBLE_EQ (s.period, 48000.0);
            EXPECT_DOUBLE_EQ (s.curve, 0.5);
            EXPECT_DOUBLE_EQ (s.rampFrom, -1.5);
            EXPECT_DOUBLE_EQ (s.rampTo, 0.5);
            EXPECT_DOUBLE_EQ (s.depth, 0.75);
        }
        const double fast[6] { 0.5, 0.0, 0.5, 1.0, 0.5, 1.0 };  // Start +2x: depth clamps at 1
        EXPECT_DOUBLE_EQ (m->timeSpec (4, fast, base).depth, 1.0);
    }
}

TEST (PaintTimeLanes, StutterRepeatsTheStartOfItsBlockThenReturnsToTheInput)
{
    // Size 1/16: the first 6000 samples of the block are heard live, then repeated until the block ends.
    Rig r;
    paintSteps (r.lane (0), 2, 5);
    r.start();
    const auto in = noiseInput (8 * kStep);
    const auto out = r.run (in, 48);
    const int t0 = 2 * kStep, seg = kStep, fade = 240;  // edge fades of 8 % of half a repeat
    EXPECT_TRUE (readsFrom (in, out, 0, t0 + seg - fade, [] (int t) { return t; }));
    for (int k = 1; k < 4; ++k)
    {
        EXPECT_TRUE (readsFrom (in, out, t0 + k * seg + fade, t0 + (k + 1) * seg - fade,
                                [&] (int t) { return t - k * seg; }))
            << "repeat " << k;
    }
    // Repeat edges fade: the repeat's first sample is silent.
    EXPECT_LT (std::abs (out.left[(size_t) (t0 + seg + 1)]), 0.02f);
    // Back to the live input 4 ms after the block's end.
    EXPECT_TRUE (readsFrom (in, out, 6 * kStep + 192, 8 * kStep, [] (int t) { return t; }));
}

TEST (PaintTimeLanes, StutterDecayPanAndMix)
{
    struct Case
    {
        float decay, pan, mix;
    };
    for (const auto& c : { Case { 0.5f, 0.5f, 1.0f }, Case { 0.0f, 0.5f, 0.5f }, Case { 0.25f, 0.5f, 1.0f } })
    {
        Rig r;
        paintSteps (r.lane (0), 0, 3);
        r.lane (0).value[3] = c.decay;
        r.lane (0).value[4] = c.pan;
        r.lane (0).value[5] = c.mix;
        r.start();
        const auto in = kit::dual (kit::noise (5 * kStep, 7, 0.5f));
        const auto out = r.run (in, 48);
        const double pan = c.pan;  // a share 0..1: the far side of each repeat drops by it
        for (int k = 1; k < 4; ++k)
        {
            const double level = std::pow (10.0, -0.6 * c.decay * k);
            const double q = (k % 2 == 1) ? pan : -pan;  // alternating pan of the repeats
            const double gl = std::min (1.0 - q, 1.0), gr = std::min (1.0 + q, 1.0);
            for (int t = k * kStep + 300; t < (k + 1) * kStep - 300; t += 97)
            {
                const double src = in.left[(size_t) (t - k * kStep)];
                const double x = in.left[(size_t) t];
                EXPECT_NEAR (out.left[(size_t) t], x + (src * level * gl - x) * c.mix, 1e-5) << "repeat " << k;
                EXPECT_NEAR (out.right[(size_t) t], x + (src * level * gr - x) * c.mix, 1e-5) << "repeat " << k;
            }
        }
    }
}

TEST (PaintTimeLanes, ReverseReadsBackwardsFromTheBlockStart)
{
    // Size 1/4 (the default): one segment of 24000 samples, read backwards from the write head at the
    // block's start; Smooth 10 % fades its edges over 1200 samples.
    Rig r;
    paintSteps (r.lane (1), 4, 7);
    r.start();
    const auto in = noiseInput (9 * kStep);
    const auto out = r.run (in, 64);
    const int t0 = 4 * kStep;
    EXPECT_TRUE (readsFrom (in, out, 0, t0, [] (int t) { return t; }));
    EXPECT_TRUE (readsFrom (in, out, t0 + 1200, t0 + kQuarter - 1200, [&] (int t) { return 2 * t0 - 1 - t; }));
    EXPECT_TRUE (readsFrom (in, out, 8 * kStep + 192, 9 * kStep, [] (int t) { return t; }));

    // Tune +12 st reads twice as fast: a 441 Hz sine comes out an octave up.
    Rig up;
    paintSteps (up.lane (1), 4, 7);
    up.lane (1).value[1] = bin (nib::Fmt::Semitones12, 24);
    up.start();
    const auto sine = kit::dual (kit::sine (441.0, fs, 9 * kStep, 0.5f));
    const auto shifted = up.run (sine, 64);
    const auto part = span (shifted.left, t0 + 1500, t0 + 10000);
    EXPECT_NEAR (kit::toneDb (part, 882.0, fs), -6.0, 1.5);  // a 0.5 sine reads -6 dB
    EXPECT_LT (kit::toneDb (part, 441.0, fs), -30.0);
}

TEST (PaintTimeLanes, StretchKeepsPitchAndLevelButChangesTheSignal)
{
    Rig r;
    paintSteps (r.lane (2), 4, 11);
    r.start();
    const auto in = kit::dual (kit::sine (330.0, fs, 12 * kStep, 0.5f));
    const auto out = r.run (in, 64);
    const auto part = span (out.left, 5 * kStep, 11 * kStep);
    EXPECT_TRUE (kit::allFinite (part));
    EXPECT_NEAR (kit::toneDb (part, 330.0, fs), kit::toneDb (span (in.left, 5 * kStep, 11 * kStep), 330.0, fs), 3.0);
    EXPECT_FALSE (readsFrom (in, out, 5 * kStep, 11 * kStep, [] (int t) { return t; }, 0.01f));
}

TEST (PaintTimeLanes, ScratchCutSilencesTheBackwardStroke)
{
    // Rate 1/8: a scratch cycle of 12000 samples; on live material the first half moves backwards, and
    // Cut 100 % takes its level to 0 (smoothed over 1.2 ms).
    Rig r;
    paintSteps (r.lane (3), 8, 15);
    r.lane (3).value[3] = 1.0f;
    r.start();
    const auto in = kit::dual (kit::sine (220.0, fs, 16 * kStep, 0.5f));
    const auto out = r.run (in, 64);
    const int t0 = 8 * kStep;
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        const int c0 = t0 + cycle * 12000;
        EXPECT_LT (kit::rmsDb (span (out.left, c0 + 800, c0 + 6000)), -60.0) << "cycle " << cycle;
        EXPECT_GT (kit::rmsDb (span (out.left, c0 + 6600, c0 + 11400)), -16.0) << "cycle " << cycle;
    }
}

TEST (PaintTimeLanes, TapeStopSlowsToSilenceOverItsTime)
{
    // Time 1/4: the tape slows linearly from full speed to a stop over 24000 samples, then stays silent.
    Rig r;
    paintSteps (r.lane (4), 4, 11);
    r.start();
    const auto in = kit::dual (kit::sine (1000.0, fs, 13 * kStep, 0.5f));
    const auto out = r.run (in, 64);
    const int t0 = 4 * kStep;
    // Rate 1 - t/24000: near t = 3000 about 0.875 (a period of 48/0.875 samples), near 14000 about 0.417.
    EXPECT_NEAR (kit::period (span (out.left, t0 + 2500, t0 + 3500)), 48.0 / 0.875, 2.0);
    EXPECT_NEAR (kit::period (span (out.left, t0 + 13500, t0 + 14500)), 48.0 / (1.0 - 14000.0 / 24000.0), 4.0);
    EXPECT_EQ (kit::peak (span (out.left, t0 + kQuarter, 12 * kStep)), 0.0);
    EXPECT_TRUE (readsFrom (in, out, 12 * kStep + 192, 13 * kStep, [] (int t) { return t; }));
}

TEST (PaintTimeLanes, TapeModeMovedDuringABlockActsAtTheNextBlock)
{
    Rig r;
    paintSteps (r.lane (4), 0, 15);
    r.lane (4).start = 1u << 8;  // blocks at 0 and 8
    r.start();
    std::vector<nib::TimeMode> modes;
    r.run (noiseInput (12 * kStep), 400, [&] (int pos, kit::BlockSpec&) {
        if (pos == 2 * kStep)
            r.playing().lane[4].value[0] = bin (nib::Fmt::TapeMode, 4);  // "Wow"
    }, [&] (int pos) {
        if (pos % kStep == 0)
            modes.push_back (r.paint().time[4].activePlayer().spec.timeMode());
    });
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (modes[(size_t) s], nib::TimeMode::TapeStop) << "step " << s;
    }
    for (int s = 8; s < 12; ++s)
    {
        EXPECT_EQ (modes[(size_t) s], nib::TimeMode::Wow) << "step " << s;
    }
}

TEST (PaintTimeLanes, ModulatedValuesReachTheRunningPlayerWithoutRestartingIt)
{
    // REVERSE's Tune offset by Macro 1: the running player's rate follows the macro; its start stays.
    Rig r;
    paintSteps (r.lane (1), 0, 15);
    auto& mod = r.lane (1).mod[0];
    mod.src = 15;
    mod.dst = 1;
    mod.depth = 0.5f;
    r.start();
    double firstStart = -1.0;
    r.run (noiseInput (kQuarter), 480, [&] (int pos, kit::BlockSpec&) { r.h->params.macro[0] = pos >= 4800 ? 1.0f : 0.0f; },
           [&] (int pos) {
               const auto& spec = r.paint().time[1].activePlayer().spec;
               if (pos == 0)
               {
                   firstStart = spec.start;
                   EXPECT_DOUBLE_EQ (spec.rate, 1.0);
               }
               EXPECT_EQ (spec.start, firstStart);
           });
    // Tune 0.5 + 0.5 x 1 = 1: +12 semitones.
    EXPECT_DOUBLE_EQ (r.paint().time[1].activePlayer().spec.rate, 2.0);
    EXPECT_NEAR (r.paint().liveValues[1][1].load(), 1.0f, 1e-6);
}

TEST (PaintTimeLanes, StoppingTheHostFadesBackToTheLiveInputIn4ms)
{
    Rig r;
    paintSteps (r.lane (0), 0, 15);
    r.start();
    const auto in = noiseInput (3 * kStep);
    const int stop = 2 * kStep - 1000;
    const auto out = r.run (in, 50, [&] (int pos, kit::BlockSpec& b) { b.playing = pos < stop; });
    EXPECT_FALSE (readsFrom (in, out, stop - 100, stop, [] (int t) { return t; }));
    EXPECT_TRUE (readsFrom (in, out, stop + 192, 3 * kStep, [] (int t) { return t; }));
    EXPECT_EQ (r.paint().activeMask.load(), 0u);
}

TEST (PaintTimeLanes, LaneOrderDecidesWhatEachRingRecords)
{
    // STUTTER and REVERSE both over steps 2..5. Each ring records the signal as it reaches its lane.
    const auto in = noiseInput (6 * kStep);
    const int t0 = 2 * kStep;
    kit::Stereo outs[2];
    for (int reverseFirst = 0; reverseFirst < 2; ++reverseFirst)
    {
        Rig r;
        paintSteps (r.lane (0), 2, 5);
        paintSteps (r.lane (1), 2, 5);
        if (reverseFirst)
            std::swap (r.pattern().order[0], r.pattern().order[1]);
        r.start();
        outs[reverseFirst] = r.run (in, 48);
    }
    // Reverse first: STUTTER repeats the reversed signal, in[t0 - 1 - j] at t0 + 6000 + j.
    EXPECT_TRUE (readsFrom (in, outs[1], t0 + kStep + 1200, t0 + 2 * kStep - 300, [&] (int t) { return 2 * t0 - 1 - (t - kStep); }));
    // Stutter first: REVERSE reads back what STUTTER passed on before the block, the live input.
    EXPECT_TRUE (readsFrom (in, outs[0], t0 + kStep + 1200, t0 + 2 * kStep - 300, [&] (int t) { return 2 * t0 - 1 - t; }));
}

//==============================================================================
// Effect lanes

TEST (PaintEffectLanes, EachLaneSoundsOnlyInsideItsBlockAndClosesAfterIt)
{
    // A block over steps 2..5 at the lane's defaults (LEVEL with Duty 50 %, as its defaults change nothing).
    // Before the block the input passes untouched; inside it the unit is heard; after it an insert is gone
    // within its 3 ms fade, a send rings on and then sleeps.
    struct Case
    {
        int lane;
        bool send;
    };
    const std::vector<Case> cases { { 5, false }, { 6, false }, { 7, false }, { 8, false }, { 9, false }, { 10, false },
                                    { 11, false }, { 12, true }, { 13, true }, { 14, true }, { 15, true } };
    const auto in = kit::Stereo (kit::sine (330.0, fs, 16 * kStep, 0.4f), kit::sine (331.0, fs, 16 * kStep, 0.4f));
    Rig r;
    r.lane (6).value[1] = 0.5f;
    r.start();
    for (const auto& c : cases)
    {
        const char* name = nib::laneInfo (c.lane).name;
        for (int i = 5; i < 16; ++i)
            r.playing().lane[(size_t) i].on = 0;
        paintSteps (r.playing().lane[(size_t) c.lane], 2, 5);
        r.h->engine->prepare (fs, 512, r.h->engine->bank);  // every unit from its prepared state
        r.restart();
        const auto out = r.run (in, 512);
        EXPECT_TRUE (readsFrom (in, out, 0, 2 * kStep, [] (int t) { return t; })) << name;
        EXPECT_GT (kit::rmsDb (span (out.left, 2 * kStep + 500, 6 * kStep)) - kit::rmsDb (span (in.left, 2 * kStep + 500, 6 * kStep)), -60.0) << name;
        bool changed = false;
        for (int t = 2 * kStep + 500; t < 6 * kStep && ! changed; ++t)
            changed = std::abs (out.left[(size_t) t] - in.left[(size_t) t]) > 1e-3f;
        EXPECT_TRUE (changed) << name;
        EXPECT_TRUE (kit::allFinite (out.left) && kit::allFinite (out.right)) << name;
        if (! c.send)
        {
            // 3 ms of gate (LEVEL's gate gains settle within 0.5 ms more).
            EXPECT_TRUE (readsFrom (in, out, 6 * kStep + 1000, 16 * kStep, [] (int t) { return t; })) << name;
        }
        else
        {
            EXPECT_FALSE (readsFrom (in, out, 6 * kStep, 6 * kStep + 500, [] (int t) { return t; })) << name << " rings on";
        }
    }
}

TEST (PaintEffectLanes, SendsRingOutAndThenSleep)
{
    // An echo of 1/8. (18000 samples) with feedback 25 %: a burst inside a one-step block keeps repeating
    // after the block, every 18000 samples 12 dB quieter, until the repeats stay below 3e-6 for 3.2 s.
    Rig r;
    paintSteps (r.lane (14), 0, 0);
    r.lane (14).cond[0] = 10;  // "First": the block plays once
    r.lane (14).value[1] = 0.25f;
    r.start();
    const int n = 10 * 48000;
    kit::Stereo in (n);
    for (int t = 0; t < 480; ++t)
        in.left[(size_t) t] = in.right[(size_t) t] = 0.5f * std::sin (0.2 * t);
    bool asleepAt4s = true;
    const auto out = r.run (in, 4800, {}, [&] (int pos) {
        if (pos == 4 * 48000)
            asleepAt4s = r.paint().slots[14].asleep;
    });
    double last = 0.0;
    for (int k = 1; k <= 4; ++k)
    {
        const double level = kit::peak (span (out.left, k * 18000 - 100, k * 18000 + 600));
        EXPECT_GT (level, 1e-4) << "echo " << k;
        EXPECT_LT (kit::peak (span (out.left, k * 18000 - 8000, k * 18000 - 200)), level * 0.01) << "before echo " << k;
        if (k > 2)
        {
            EXPECT_NEAR (kit::toDb (level / last), -12.0, 1.0) << "echo " << k;
        }
        last = level;
    }
    EXPECT_FALSE (asleepAt4s);
    EXPECT_TRUE (r.paint().slots[14].asleep);
    EXPECT_EQ (kit::peak (span (out.left, n - 4800, n)), 0.0);
}

TEST (PaintEffectLanes, LevelGateOpensForItsDutyFromTheBlockStart)
{
    // Rate 1/16, Duty 50 %, Smooth 10 %: a period of 6000 samples from the block's start, open for the
    // first 3000 with edges of 150 samples, silent for the rest at full Mix.
    Rig r;
    paintSteps (r.lane (6), 2, 9);
    r.lane (6).value[1] = 0.5f;
    r.start();
    const auto in = kit::dual (kit::dc (11 * kStep, 0.5f));
    const auto out = r.run (in, 64);
    const int t0 = 2 * kStep;
    for (int p = 0; p < 8; ++p)
    {
        const int start = t0 + p * kStep;
        // The gains glide with 0.5 ms (24 samples), so allow them 400 samples to settle after each edge.
        for (int t = start + 550; t < start + 2800; t += 37)
            EXPECT_NEAR (out.left[(size_t) t], 0.5f, 1e-4) << "open, period " << p << " sample " << t - start;
        for (int t = start + 3400; t < start + 5950; t += 37)
            EXPECT_NEAR (out.left[(size_t) t], 0.0f, 1e-4) << "closed, period " << p << " sample " << t - start;
        // Half way up the opening edge (75 samples in) the gate asks for one half, which the gain reaches
        // about 24 samples later.
        if (p > 0)
        {
            EXPECT_NEAR (out.left[(size_t) (start + 75)], 0.5f * (75.0f - 23.5f) / 150.0f, 0.01f) << "edge, period " << p;
        }
    }
    EXPECT_TRUE (readsFrom (in, out, 10 * kStep + 1000, 11 * kStep, [] (int t) { return t; }));
}

TEST (PaintEffectLanes, LevelWidthAndCompressor)
{
    const auto in = kit::Stereo (kit::sine (220.0, fs, 6 * kStep, 0.5f), kit::sine (330.0, fs, 6 * kStep, 0.5f));

    Rig r;
    paintSteps (r.lane (6), 0, 15);
    r.start();
    auto& lane = r.playing().lane[6];

    // Duty 100 %, Comp 0, Width 100 %: the signal is unchanged.
    {
        const auto out = r.run (in, 64);
        EXPECT_TRUE (readsFrom (in, out, 0, 6 * kStep, [] (int t) { return t; }, 1e-6f));
    }
    // Width 0 % makes it mono at full Mix.
    {
        lane.value[4] = 0.0f;
        r.restart();
        const auto out = r.run (in, 64);
        for (int t = 2000; t < 6 * kStep; t += 13)
            ASSERT_NEAR (out.left[(size_t) t], out.right[(size_t) t], 1e-6) << t;
        EXPECT_GT (kit::rms (span (out.left, 2000, 6 * kStep)), 0.1);
    }
    // Comp 100 %: threshold -30 dB, ratio 8, make-up 10.5 dB. A sine peaking at -6 dBFS sits 24 dB over the
    // threshold and is brought down by 21 dB, then up by 10.5 dB: peaks near -16.5 dBFS.
    {
        lane.value[4] = 0.5f;
        lane.value[3] = 1.0f;
        r.restart();
        const auto out = r.run (in, 64);
        EXPECT_NEAR (kit::peakDb (span (out.left, 3 * kStep, 6 * kStep)), -16.5, 1.0);
    }
}

TEST (PaintEffectLanes, FilterCutsAndSpreads)
{
    // Low 24 at 893 Hz: a 100 Hz tone passes, a 6 kHz tone is cut.
    Rig r;
    paintSteps (r.lane (7), 0, 15);
    r.start();
    for (const double f : { 100.0, 6000.0 })
    {
        r.restart();
        const auto in = kit::dual (kit::sine (f, fs, 4 * kStep, 0.5f));
        const auto out = r.run (in, 64);
        const double gain = kit::toneDb (span (out.left, kStep, 4 * kStep), f, fs) - kit::toneDb (span (in.left, kStep, 4 * kStep), f, fs);
        if (f < 1000.0)
        {
            EXPECT_NEAR (gain, 0.0, 1.5);
        }
        else
        {
            EXPECT_LT (gain, -40.0);
        }
    }

    // Spread +2 octaves: the left cutoff moves down an octave and the right one up, so a tone at the
    // cutoff is quieter on the left.
    r.playing().lane[7].value[4] = 1.0f;
    r.restart();
    const auto in = kit::dual (kit::sine (893.0, fs, 4 * kStep, 0.5f));
    const auto out = r.run (in, 64);
    const double left = kit::toneDb (span (out.left, kStep, 4 * kStep), 893.0, fs);
    const double right = kit::toneDb (span (out.right, kStep, 4 * kStep), 893.0, fs);
    EXPECT_LT (left, right - 12.0);
}

TEST (PaintEffectLanes, FilterFreqMapsByType)
{
    // Comb reads Freq as 30 Hz .. 4 kHz, Vowel as the vowel position 0..4 (A E I O U), every other type as
    // its Hz format. Read back from the filter's settled aim (log2 of the frequency, or the vowel position).
    using F = nib::Fmt;
    struct Case
    {
        int type;
        float freq;
        double aim;
    };
    const std::vector<Case> cases {
        { 7, 0.0f, std::log2 (30.0) },
        { 7, 1.0f, std::log2 (4000.0) },
        { 7, 0.5f, std::log2 (30.0 * std::sqrt (400.0 / 3.0)) },
        { 8, 0.0f, 0.0 },
        { 8, 0.5f, 2.0 },
        { 8, 1.0f, 4.0 },
        { 0, 0.55f, std::log2 (nib::mapValue (F::Hz, 0.55)) },
        { 9, 0.3f, std::log2 (nib::mapValue (F::Hz, 0.3)) },
    };
    Rig r;
    paintSteps (r.lane (7), 0, 15);
    r.start();
    for (const auto& c : cases)
    {
        auto& lane = r.playing().lane[7];
        lane.value[0] = nib::binCentre (F::FilterType, c.type);
        lane.value[1] = c.freq;
        r.restart();
        r.run (noiseInput (4800), 480);
        const auto& stage = r.paint().filter;
        EXPECT_EQ (stage.activeMode(), c.type);
        for (const auto& ch : stage.filter[stage.active].channel)
        {
            EXPECT_NEAR (ch.glide, c.aim, 1e-6) << nib::filterNames[(size_t) c.type] << " at " << c.freq;
        }
    }
}

TEST (PaintEffectLanes, RingRestartsItsCarrierAtEveryBlock)
{
    // RING at 110 Hz on a steady input: the output is the carrier. A second block right after the first
    // (start bit) restarts the carrier at phase 0.
    Rig r;
    paintSteps (r.lane (11), 0, 3);
    r.lane (11).start = 1u << 1;
    r.lane (11).value[0] = 0.5f;
    r.start();
    const auto in = kit::dual (kit::dc (4 * kStep, 0.5f));
    const auto out = r.run (in, 64);
    const double f = nib::mapValue (nib::Fmt::RingHz, 0.5);
    const int t0 = kStep;
    EXPECT_GT (std::abs (out.left[(size_t) (t0 - 1)]), 0.3f);  // the first block's carrier, 0.69 into a cycle
    for (int k = 0; k < 200; ++k)
        ASSERT_NEAR (out.left[(size_t) (t0 + k)], 0.5 * std::sin (nib::kTwoPi * f * k / fs), 0.02) << k;
}

TEST (PaintEffectLanes, PitchRingRecordsWhileIdleAndShiftsAnOctave)
{
    // PITCH at +12 st, the default. Its ring records even while no block plays, so a block starting after
    // a long pause has recent audio at its first sample.
    Rig r;
    paintSteps (r.lane (5), 12, 15);
    r.start();
    const auto in = kit::dual (kit::sine (440.0, fs, 16 * kStep, 0.5f));
    int64_t writtenBefore = -1;
    const auto out = r.run (in, 480, {}, [&] (int pos) {
        if (pos == 12 * kStep - 480)
            writtenBefore = r.paint().pitchShift.ring.written;
    });
    EXPECT_EQ (writtenBefore, 12 * kStep);
    const auto part = span (out.left, 12 * kStep + 2000, 16 * kStep);
    EXPECT_NEAR (kit::toneDb (part, 880.0, fs), -6.0, 2.0);
    EXPECT_LT (kit::toneDb (part, 440.0, fs), -20.0);
}

TEST (PaintEffectLanes, PrismRedrawsItsVoicesAtEveryBlockAndValuesReachTheSlots)
{
    Rig r;
    paintSteps (r.lane (13), 0, 7);
    r.lane (13).start = 1u << 4;
    auto& mod = r.lane (13).mod[0];  // Mix pulled down over each block
    mod.src = 13;
    mod.dst = 5;
    mod.depth = 1.0f;
    mod.flags = nib::LaneMod::absolute;
    r.start();
    std::vector<std::vector<double>> drawn;
    r.run (noiseInput (8 * kStep), 480, {}, [&] (int pos) {
        auto& p = r.paint();
        if (pos % (4 * kStep) == 0)
            drawn.emplace_back (std::begin (p.prism.offset), std::end (p.prism.offset));
        EXPECT_EQ ((float) p.slots[13].mixTarget, p.liveValues[13][5].load());
        const double b = (pos % (4 * kStep) + 464) / (4.0 * kStep);
        EXPECT_NEAR (p.slots[13].mixTarget, 1.0 - b, 1e-6) << pos;
    });
    ASSERT_EQ (drawn.size(), 2u);
    EXPECT_NE (drawn[0], drawn[1]);
}

TEST (PaintEffectLanes, EveryLaneAtOnceStaysFiniteAndRendersTheSameTwice)
{
    // All sixteen lanes painted with changing blocks, chances and modulators, at three rates and five host
    // block sizes: the output is finite, free of denormals, and two renders from the same start are equal.
    nib::Bank bank;
    kit::paintEveryLane (bank.paint[0]);

    const auto clean = [] (const kit::Stereo& out) {
        return kit::cleanAudio (out.left, 16.0f) && kit::cleanAudio (out.right, 16.0f);
    };
    const auto render = [&] (kit::EngineHarness& h, int block, int n) {
        h.params.sliceOn = false;
        h.params.safety = false;
        h.params.macro = { 0.3f, 0.6f, 0.1f, 0.9f };
        const auto in = kit::Stereo (kit::noise (n, 5, 0.5f), kit::noise (n, 6, 0.5f));
        return h.run (in, kit::EngineHarness::blocks (n, block)).out;
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // One engine per rate, prepared for the largest block and reset between host block sizes.
        kit::EngineHarness h (rate, 4096, bank);
        for (const int block : { 1, 17, 64, 512, 4096 })
        {
            h.engine->reset();
            h.hostPpq = 0.0;
            const int n = (int) (rate * (block == 1 ? 0.1 : 0.3));
            EXPECT_TRUE (clean (render (h, block, n))) << rate << " Hz, blocks of " << block;
        }
    }

    // Two engines from the same start render the same samples. (A reset engine keeps its macro smoothers
    // at their targets and its voice generators where they stood, so only fresh ones are compared.)
    kit::EngineHarness a (48000.0, 64, bank), b (48000.0, 64, bank);
    EXPECT_TRUE (kit::samplesEqual (render (a, 64, 36000), render (b, 64, 36000)));
}

TEST (PaintEffectLanes, LevelCompressorFollowsItsSoftKneeAndDetector)
{
    // Comp c: threshold -30c dB, ratio 1 + 7c, make-up (1 - 1/ratio) x threshold x -0.4 dB, a 6 dB soft knee
    // on o = detector - threshold. On a steady level the detector settles on the level itself, so the gain is
    // read straight from the curve; on a step down the detector falls as old x 0.12 s weight, on a step up
    // with 0.3 ms.
    const auto curveDb = [] (double c, double detectorDb) {
        const double threshold = -30.0 * c, ratio = 1.0 + 7.0 * c, slope = 1.0 - 1.0 / ratio;
        const double makeup = slope * threshold * -0.4;
        const double o = detectorDb - threshold;
        const double r = o > 3.0 ? o * slope : (o > -3.0 ? slope * (o + 3.0) * (o + 3.0) / 12.0 : 0.0);
        return makeup - r;
    };
    EXPECT_NEAR (curveDb (1.0, -60.0), 10.5, 1e-12);  // the make-up of Comp 100 %

    struct Case
    {
        float comp;
        double levelDb;
        double gainDb;  // worked out by hand
    };
    const std::vector<Case> cases {
        { 1.0f, -40.0, 10.5 },              // below the knee: make-up only
        { 1.0f, -30.0, 10.5 - 0.65625 },    // on the threshold: 7/8 x 9/12 dB
        { 1.0f, -12.0, 10.5 - 15.75 },      // 18 dB over: 18 x 7/8
        { 0.5f, -14.0, 14.0 / 3.0 - 28.0 / 27.0 },  // ratio 4.5, 1 dB into the knee: (7/9) x 16/12
        { 0.0005f, -6.0, 0.0 },             // Comp 0.05 %: off
    };
    Rig r;
    paintSteps (r.lane (6), 0, 15);
    r.start();
    for (const auto& c : cases)
    {
        r.playing().lane[6].value[3] = c.comp;
        r.restart();
        const float a = (float) std::pow (10.0, c.levelDb / 20.0);
        const auto out = r.run (kit::dual (kit::dc (kStep, a)), 64);
        EXPECT_NEAR (kit::toDb (out.left[kStep - 1] / a), c.gainDb, 1e-4) << c.comp << " at " << c.levelDb;
        EXPECT_NEAR (kit::toDb (out.right[kStep - 1] / a), c.gainDb, 1e-4) << c.comp << " at " << c.levelDb;
    }

    // Comp 100 %, -12 dB then -40 dB from sample 3000 on, then back to -12 dB from sample 9000 on.
    r.playing().lane[6].value[3] = 1.0f;
    r.restart();
    auto in = kit::dual (kit::dc (12000, 0.25f));
    for (int t = 3000; t < 9000; ++t)
        in.left[(size_t) t] = in.right[(size_t) t] = 0.01f;
    const auto out = r.run (in, 64);
    const double hi = 20.0 * std::log10 (0.25), lo = 20.0 * std::log10 (0.01);
    const double release = std::exp (-1.0 / (0.12 * fs)), attack = std::exp (-1.0 / (0.0003 * fs));
    for (const int n : { 1, 100, 1000, 5760, 6000 })
    {
        const double detector = lo + (hi - lo) * std::pow (release, n);
        EXPECT_NEAR (kit::toDb (out.left[(size_t) (3000 + n - 1)] / 0.01), curveDb (1.0, detector), 1e-4) << "falling, " << n;
    }
    const double fallen = lo + (hi - lo) * std::pow (release, 6000);
    for (const int n : { 1, 5, 14, 40 })
    {
        const double detector = hi + (fallen - hi) * std::pow (attack, n);
        EXPECT_NEAR (kit::toDb (out.left[(size_t) (9000 + n - 1)] / 0.25), curveDb (1.0, detector), 1e-4) << "rising, " << n;
    }
}

TEST (PaintEffectLanes, LevelGateAtHalfMixKeepsHalfTheSignalWhenClosed)
{
    // The gate's gain is 1 + mix x gate x A, A = -1 while closed: at Mix 50 % the closed part of each period
    // keeps half the signal, the open part all of it.
    Rig r;
    paintSteps (r.lane (6), 0, 3);
    r.lane (6).value[1] = 0.5f;
    r.lane (6).value[5] = 0.5f;
    r.start();
    const auto out = r.run (kit::dual (kit::dc (4 * kStep, 0.5f)), 64);
    for (int p = 1; p < 4; ++p)
    {
        EXPECT_NEAR (out.left[(size_t) (p * kStep + 1500)], 0.5f, 1e-5) << p;
        EXPECT_NEAR (out.left[(size_t) (p * kStep + 4500)], 0.25f, 1e-5) << p;
        EXPECT_NEAR (out.right[(size_t) (p * kStep + 4500)], 0.25f, 1e-5) << p;
    }
}

TEST (PaintEffectLanes, ABlockRightAfterASoundingOneContinuesItsUnit)
{
    // Steps 0..7 as one block, and as two blocks split by a start bit at step 4: where the new block finds
    // its unit still heard (gate above 0), the unit is not cleared, so the two renders are the same
    // sample for sample. (SWIRL, RING and PRISM restart their phases or voices at every block on purpose.)
    const auto in = kit::Stereo (kit::noise (10 * kStep, 31, 0.5f), kit::noise (10 * kStep, 32, 0.5f));
    for (const int lane : { 5, 6, 7, 8, 9, 12, 14, 15 })
    {
        const char* name = nib::laneInfo (lane).name;
        kit::Stereo outs[2];
        for (int split = 0; split < 2; ++split)
        {
            Rig r;
            paintSteps (r.lane (lane), 0, 7);
            if (split != 0)
                r.lane (lane).start = 1u << 4;
            r.lane (6).value[3] = 0.8f;  // LEVEL: the compressor's detector carries on
            r.lane (7).value[0] = bin (nib::Fmt::FilterType, 2);
            r.lane (8).value[1] = 0.3f;  // CRUSH: a low rate, so the hold state matters
            r.start();
            outs[split] = r.run (in, 512);
        }
        EXPECT_TRUE (readsFrom (outs[0], outs[1], 0, 10 * kStep, [] (int t) { return t; })) << name;
    }
}

TEST (PaintEffectLanes, ABlockAfterItsUnitFellSilentStartsItCleared)
{
    // A block over steps 0..3 and another over 8..11, against the second block alone: the units of the
    // inserts and of FILTER were closed at step 8, so the second block starts them from a cleared state and
    // both renders agree from step 8 on.
    const auto in = kit::Stereo (kit::noise (14 * kStep, 41, 0.5f), kit::noise (14 * kStep, 42, 0.5f));
    for (const int lane : { 5, 6, 7, 8, 9, 10, 11 })
    {
        const char* name = nib::laneInfo (lane).name;
        kit::Stereo outs[2];
        for (int both = 0; both < 2; ++both)
        {
            Rig r;
            paintSteps (r.lane (lane), 8, 11);
            if (both != 0)
                paintSteps (r.lane (lane), 0, 3);
            r.lane (6).value[3] = 0.8f;
            r.lane (6).value[4] = 0.2f;  // LEVEL: narrower, through the width's smoothers and line
            r.lane (7).value[0] = bin (nib::Fmt::FilterType, 6);
            r.lane (8).value[1] = 0.3f;
            r.lane (10).value[3] = 0.9f;  // SWIRL: strong feedback, so a kept line would be heard
            r.lane (11).value[3] = 0.7f;  // RING: an LFO on the carrier
            r.lane (11).value[4] = 0.5f;
            r.lane (5).value[4] = 0.6f;   // PITCH: feedback
            r.start();
            outs[both] = r.run (in, 512);
        }
        EXPECT_TRUE (readsFrom (outs[0], outs[1], 8 * kStep, 14 * kStep, [] (int t) { return t; })) << name;
    }
}

//==============================================================================
// Real time

TEST (PaintMachine, ProcessNeverAllocates)
{
    nib::Bank bank;
    auto& pat = bank.paint[0];
    for (int i = 0; i < 16; ++i)
    {
        auto& lane = pat.lane[(size_t) i];
        paintSteps (lane, 0, 15);
        lane.start = 0x1111u << (i % 3);
        lane.steps = (uint8_t) (i % 4 == 0 ? 0 : 3 + i);
        for (int s = 0; s < 32; ++s)
            lane.chance[(size_t) s] = 70;
        lane.mod[0].src = (uint8_t) (1 + i);
        lane.mod[0].dst = (uint8_t) (i % 5);
        lane.mod[0].depth = 0.7f;
        lane.mod[1].src = (uint8_t) (18 - i % 8);
        lane.mod[1].dst = 5;
        lane.mod[1].flags = 3;
        lane.mod[1].depth = -0.4f;
    }
    pat.lane[4].value[0] = bin (nib::Fmt::TapeMode, 3);
    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (fs, 256, bank);
    engine->reset();
    nib::EngineParams params;
    params.macro = { 0.2f, 0.4f, 0.6f, 0.8f };
    nib::Transport t;
    t.bpm = 137.0;
    t.hasBpm = t.hasPpq = t.playing = true;
    auto input = kit::Stereo (kit::noise (256, 3, 0.5f), kit::noise (256, 4, 0.5f));
    kit::Stereo io = input;

    kit::AllocTrap trap;
    for (int b = 0; b < 600; ++b)
    {
        io = input;  // copy assignment into equal sizes does not allocate
        t.playing = (b % 150) < 140;  // stops and restarts
        if (b == 300)
            t.ppq = 3.3;  // a host jump
        params.paintSolo = (b / 100 == 4) ? 0x21 : 0;
        params.lane[3] = b % 50 < 40;
        engine->setParams (params);
        engine->process (io.left.data(), io.right.data(), 256, nullptr, 0, t);
        if (t.playing)
            t.ppq += 256 * t.bpm / (fs * 60.0);
    }
    EXPECT_EQ (trap.allocations(), 0);
    EXPECT_TRUE (kit::allFinite (io.left));
    EXPECT_TRUE (kit::allFinite (io.right));
}
