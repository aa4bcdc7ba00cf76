// The SHAPE, FILTER and FX stages inside a playing SLICE pattern: cells drive their stages at the right
// steps, the pattern's stage order decides what each stage hears, and track switches, stops and resets
// reach the units.

#include "engine/SliceMachine.h"

#include "kit/AllocTrap.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;
constexpr int kStep = 6000;  // a 1/16 step at 120 BPM and 48 kHz

enum : int { kOrderTrack = 0, kLoopTrack, kShapeTrack, kFilterTrack, kFxATrack, kFxBTrack };

// The machine on its own running clock, fed block by block as the engine would.
struct Rig
{
    std::unique_ptr<Bank> bank = std::make_unique<Bank>();
    std::unique_ptr<SliceMachine> m = std::make_unique<SliceMachine>();
    double bpm = 120.0;
    double ppq = 0.0;
    int64_t fed = 0;
    bool running = true;
    kit::Stereo in;   // the whole input, given up front
    kit::Stereo out;

    explicit Rig (kit::Stereo input, int steps = 16) : in (std::move (input)), out (in)
    {
        pattern().steps = steps;
        m->bank = bank.get();
        m->prepare (kFs);
        m->mixSm.jumpTo (1.0);  // the engine's intake would do this
        m->firstMix = false;
    }

    SlicePattern& pattern() { return bank->slice[0]; }

    // A cell of `type` with its catalogue defaults, then the given real values of its first parameters.
    Cell& cell (int track, int step, int type, std::initializer_list<double> reals = {}, float mix = 1.0f)
    {
        auto& c = pattern().cell[(size_t) track][(size_t) step];
        c = Cell {};
        c.type = (uint8_t) type;
        const auto& info = cellInfo (track, type);
        for (size_t k = 0; k < 6; ++k)
            c.value[k] = info.param[k].def;
        size_t k = 0;
        for (double r : reals)
        {
            float x = realToValue (info.param[k].fmt, r);
            x = std::abs (x) < 1e-6f ? 0.0f : (std::abs (1.0f - x) < 1e-6f ? 1.0f : x);
            c.value[k++] = x;
        }
        c.value[5] = mix;
        return c;
    }

    void tie (int track, int step)
    {
        auto& c = pattern().cell[(size_t) track][(size_t) step];
        c = Cell {};
        c.type = kTie;
    }

    void order (std::array<uint8_t, 5> o) { pattern().order = o; }

    // Processes up to input sample `to` in blocks of `block`.
    void runTo (int64_t to, int block = 256)
    {
        while (fed < to)
        {
            const int n = (int) std::min<int64_t> (block, to - fed);
            BlockContext ctx;
            ctx.bpm = bpm;
            ctx.ppq = ppq;
            ctx.beatsPerSample = bpm / (kFs * 60.0);
            ctx.running = running;
            m->process (out.left.data() + fed, out.right.data() + fed, n, ctx);
            if (running)
                ppq += n * ctx.beatsPerSample;
            fed += n;
        }
    }

    std::span<const float> left (int from, int n) const { return { out.left.data() + from, (size_t) n }; }
    std::span<const float> right (int from, int n) const { return { out.right.data() + from, (size_t) n }; }
    std::span<const float> inLeft (int from, int n) const { return { in.left.data() + from, (size_t) n }; }
};

} // namespace

TEST (SliceStagesMachine, CellsShapeFilterAndApplyEffectsAtTheirSteps)
{
    // Step 1 muted by SHAPE, step 3 low-passed by FILTER, step 5 reduced to one bit by FX A, step 7 by FX B;
    // the steps between pass the input untouched.
    Rig r (kit::dual (kit::sine (6000.0, kFs, 8 * kStep, 0.3f)));
    r.cell (kShapeTrack, 1, 6, { 1.0 });                       // Mute, Depth 1
    r.cell (kFilterTrack, 3, 1, { 300.0, 0.0, 0.0, 0.0 });     // Low 300 Hz
    r.cell (kFxATrack, 5, 11, { 1.0 });                        // Crush, 1 bit
    r.cell (kFxBTrack, 7, 11, { 1.0 });
    r.runTo (8 * kStep);

    for (int s : { 0, 2, 4, 6 })
        EXPECT_TRUE (kit::samplesEqual (r.inLeft (s * kStep + 500, kStep - 500), r.left (s * kStep + 500, kStep - 500)))
            << "step " << s;
    EXPECT_LT (kit::peak (r.left (1 * kStep + 500, kStep - 500)), 1e-6);
    EXPECT_LT (kit::toneDb (r.left (3 * kStep + 500, kStep - 500), 6000.0, kFs), -45.0);
    EXPECT_LT (kit::peak (r.left (5 * kStep + 500, kStep - 500)), 1e-6);  // 0.3 rounds to 0 at one bit
    EXPECT_LT (kit::peak (r.right (7 * kStep + 500, kStep - 500)), 1e-6);
    EXPECT_EQ (r.m->activeMask.load(), 1u << kFxBTrack);
}

TEST (SliceStagesMachine, StageOrderDecidesWhetherTheMuteCatchesTheEcho)
{
    // A burst on step 0, an Echo on FX A over the whole pattern (1/16 = one step, no feedback, Mix 0.5)
    // and a SHAPE Mute on step 1. With SHAPE before FX A the mute only silences what goes into the echo,
    // so the repeat sounds on step 1; with FX A first the mute silences the repeat itself.
    auto render = [] (std::array<uint8_t, 5> order)
    {
        kit::Buffer burst = kit::noise (4 * kStep, 7, 0.5f);
        std::fill (burst.begin() + 1000, burst.end(), 0.0f);
        Rig r (kit::dual (burst), 4);
        r.cell (kFxATrack, 0, 1, { 7.0, 0.0, 0.0, 0.0, 0.0 }, 0.5f);
        for (int s = 1; s < 4; ++s)
            r.tie (kFxATrack, s);
        r.cell (kShapeTrack, 1, 6, { 1.0 });
        r.order (order);
        r.runTo (4 * kStep);
        return kit::peak (r.left (kStep + 500, 700));
    };
    ASSERT_EQ (mapValue (Fmt::Division, binCentre (Fmt::Division, 7)), 7.0);  // "1/16"
    EXPECT_GT (render ({ 0, 1, 2, 3, 4 }), 0.3);
    EXPECT_LT (render ({ 0, 3, 1, 2, 4 }), 1e-6);
}

TEST (SliceStagesMachine, ReversedOrderRecordsTheShapedSignal)
{
    // Two steps: SHAPE Mute on step 0, ORDER Slice replaying step 0 on step 1. With TIME first the
    // capture holds the raw input and step 1 of the second pass replays it; with the order 4, 3, 2, 1, 0
    // TIME runs last, so it records (and replays) the muted signal.
    auto render = [] (std::array<uint8_t, 5> order)
    {
        Rig r (kit::dual (kit::noise (4 * kStep, 3, 0.5f)), 2);
        r.cell (kShapeTrack, 0, 6, { 1.0 });
        r.cell (kOrderTrack, 1, 1, { 0.0 });  // Slice 1 (index 0)
        r.order (order);
        r.runTo (4 * kStep);
        return kit::rms (r.left (3 * kStep + 500, kStep - 1000));
    };
    EXPECT_NEAR (render ({ 0, 1, 2, 3, 4 }), 0.5 / std::sqrt (3.0), 0.03);
    EXPECT_LT (render ({ 4, 3, 2, 1, 0 }), 1e-6);
}

TEST (SliceStagesMachine, SwitchingTheShapeTrackOffClosesItsUnitWithinATick)
{
    // A Bits cell tied over the pattern; the track switched off mid-step: its gate starts closing within
    // one control tick, the gain stage stays at unity, and 3 ms later the input passes untouched.
    Rig r (kit::dual (kit::sine (440.0, kFs, 4 * kStep, 0.3f)), 4);
    r.cell (kShapeTrack, 0, 8, { 1.0, 0.0 });
    for (int s = 1; s < 4; ++s)
        r.tie (kShapeTrack, s);
    r.runTo (kStep + 1000);
    ASSERT_EQ (r.m->shape.crushSlot.gate, 1.0);
    EXPECT_LT (kit::peak (r.left (kStep, 1000)), 1e-6);

    r.m->trackOn[kShapeTrack] = false;
    r.runTo (kStep + 1016);
    EXPECT_EQ (r.m->shape.crushSlot.gateTarget, 0.0);
    EXPECT_LT (r.m->shape.crushSlot.gate, 1.0);
    EXPECT_EQ (r.m->shape.type, 0);
    r.runTo (3 * kStep);
    const int from = kStep + 1016 + 160;
    EXPECT_TRUE (kit::samplesEqual (r.inLeft (from, 3 * kStep - from), r.left (from, 3 * kStep - from)));
    EXPECT_EQ (r.m->shape.gainL.value, 1.0);
}

TEST (SliceStagesMachine, ShapeGainCountsFromTheCellsFirstSample)
{
    // On a constant 1: a Gate (Length 0.5, Release 0, Depth 1) on step 1 holds unity for half its
    // 6000-sample cell and then steps to silence; the 0.5 ms gain smoother takes its first step toward
    // the new target on the very sample where the target changes.
    Rig r (kit::Stereo (4 * kStep, 1.0f), 4);
    r.cell (kShapeTrack, 1, 1, { 0.5, 0.0, 0.0, 1.0 });
    r.runTo (3 * kStep, 250);
    const float firstStep = (float) std::exp (-1.0 / (0.0005 * kFs));  // 1 - coefficient
    EXPECT_EQ (r.out.left[(size_t) kStep + 2999], 1.0f);
    EXPECT_NEAR (r.out.left[(size_t) kStep + 3000], firstStep, 1e-6);
    EXPECT_NEAR (r.out.right[(size_t) kStep + 3001], firstStep * firstStep, 1e-6);
    // The cell ends at step 2: from there the gain glides back, first step on the step's first sample.
    EXPECT_LT (r.out.left[(size_t) 2 * kStep - 1], 1e-6f);
    EXPECT_NEAR (r.out.left[(size_t) 2 * kStep], 1.0f - firstStep, 1e-6);
}

TEST (SliceStagesMachine, TriggerTrackTwoIsTheShapeTrigger)
{
    Rig r (kit::Stereo (kStep, 0.0f));
    auto& ts = r.m->track[kShapeTrack];
    ts.fired = 12;  // Clip
    ts.start = 0;
    ts.length = 6000.0;
    r.m->triggerTrack (kShapeTrack);
    EXPECT_EQ (r.m->shape.type, 12);
    EXPECT_EQ (r.m->shape.clipSlot.gateTarget, 1.0);
    EXPECT_EQ (r.m->shape.crushSlot.gateTarget, 0.0);

    ts.fired = 9;  // Rate
    r.m->triggerTrack (kShapeTrack);
    EXPECT_EQ (r.m->shape.clipSlot.gateTarget, 0.0);
    EXPECT_EQ (r.m->shape.crushSlot.gateTarget, 1.0);

    ts.fired = 0;
    r.m->triggerTrack (kShapeTrack);
    EXPECT_EQ (r.m->shape.type, 0);
    EXPECT_EQ (r.m->shape.crushSlot.gateTarget, 0.0);
}

TEST (SliceStagesMachine, FilterSlopeFollowsTheStoredValueNotItsModulation)
{
    // A Low cell stored at Slope 12 dB whose Slope is modulated fully up: still Low 12.
    Rig r (kit::dual (kit::noise (2 * kStep, 5, 0.3f)), 2);
    auto& c = r.cell (kFilterTrack, 0, 1, { 1000.0, 0.0, 0.0, 0.0 });
    c.value[4] = 0.2f;
    c.modSource[4] = 1;  // Up
    c.modDepth[4] = 1.0f;
    r.runTo (kStep - 100);
    EXPECT_GT (r.m->liveValues[kFilterTrack][4].load(), 0.5f);
    EXPECT_EQ (r.m->filter.filter.activeMode(), MultiFilter::kLow12);

    // A cell stored at 24 dB on the next step.
    r.cell (kFilterTrack, 1, 1, { 1000.0, 0.0, 0.0, 0.0 }).value[4] = 0.8f;
    r.runTo (kStep + 100);
    EXPECT_EQ (r.m->filter.filter.activeMode(), MultiFilter::kLow24);
}

TEST (SliceStagesMachine, SameFxTypeCarriesOnAnotherCrossfadesInTheSameRack)
{
    Rig r (kit::dual (kit::noise (3 * kStep, 9, 0.3f)), 4);
    r.cell (kFxATrack, 0, 11, { 4.0, 8000.0 });  // Crush
    r.cell (kFxATrack, 1, 11, { 6.0, 8000.0 });  // Crush again
    r.cell (kFxATrack, 2, 3, {});                 // Drive
    auto& rack = r.m->fxA.rack;

    r.runTo (kStep - 16);
    ASSERT_EQ (rack.slots[11].gate, 1.0);
    const double phase = rack.crush.phaseL;
    r.runTo (kStep + 16);
    EXPECT_EQ (rack.slots[11].gate, 1.0);  // never closed in between
    EXPECT_NE (rack.crush.phaseL, 1.0);    // not cleared
    EXPECT_NE (rack.crush.phaseL, phase);
    EXPECT_EQ (rack.type, 11);

    r.runTo (2 * kStep + 64);
    EXPECT_EQ (rack.type, 3);
    EXPECT_GT (rack.slots[11].gate, 0.0);
    EXPECT_LT (rack.slots[11].gate, 1.0);
    EXPECT_GT (rack.slots[3].gate, 0.0);
    r.runTo (2 * kStep + 320);
    EXPECT_EQ (rack.slots[11].gate, 0.0);
    EXPECT_EQ (rack.slots[3].gate, 1.0);
    EXPECT_EQ (r.m->fxB.rack.type, 0);  // FX B untouched
}

TEST (SliceStagesMachine, StoppingClosesEveryStageAndLetsTailsRingOut)
{
    // An Echo on FX B (1/8, Mix 0.5), a Bits cell on SHAPE and a Low cell on FILTER, all tied over the
    // pattern; the host stops in step 1. Everything closes, but the echo of the burst still sounds.
    kit::Buffer burst = kit::noise (8 * kStep, 4, 0.5f);
    std::fill (burst.begin() + 2000, burst.end(), 0.0f);
    Rig r (kit::dual (burst), 4);
    r.cell (kFxBTrack, 0, 1, { 10.0, 0.0, 0.0, 0.0, 0.0 }, 0.5f);
    r.cell (kShapeTrack, 0, 8, { 8.0, 0.0 });
    r.cell (kFilterTrack, 0, 1, { 16000.0, 0.0, 0.0, 0.0 });
    for (int s = 1; s < 4; ++s)
    {
        r.tie (kFxBTrack, s);
        r.tie (kShapeTrack, s);
        r.tie (kFilterTrack, s);
    }
    r.runTo (kStep + 100);
    r.running = false;
    r.runTo (kStep + 116);
    EXPECT_EQ (r.m->playStep.load(), -1);
    EXPECT_EQ (r.m->shape.crushSlot.gateTarget, 0.0);
    EXPECT_EQ (r.m->filter.filter.activeMode(), -1);
    EXPECT_EQ (r.m->fxB.rack.type, 0);
    EXPECT_EQ (r.m->fxB.rack.slots[1].gateTarget, 0.0);
    EXPECT_EQ (r.m->activeMask.load(), 0u);

    r.runTo (4 * kStep);
    // The echo of the burst at 2 * kStep (half a beat after it), through the stopped machine.
    EXPECT_GT (kit::peak (r.left (2 * kStep, 2000)), 0.1);
    EXPECT_LT (kit::peak (r.left (2 * kStep + 2500, kStep)), 1e-3);
}

TEST (SliceStagesMachine, ResetClearsEveryStage)
{
    Rig r (kit::dual (kit::noise (2 * kStep, 6, 0.5f)), 2);
    r.cell (kShapeTrack, 0, 12, { 6.0, -6.0 });   // Clip
    r.cell (kFilterTrack, 0, 6, {});              // Comb
    r.cell (kFxATrack, 0, 2, {}, 0.5f);           // Space
    r.cell (kFxBTrack, 0, 16, {}, 0.5f);          // Prism
    r.runTo (kStep);
    r.m->reset();
    EXPECT_EQ (r.m->shape.clipSlot.gate, 0.0);
    EXPECT_EQ (r.m->shape.type, 0);
    EXPECT_EQ (r.m->filter.filter.activeMode(), -1);
    EXPECT_FALSE (r.m->filter.filtering());
    EXPECT_EQ (r.m->fxA.rack.type, 0);
    EXPECT_TRUE (r.m->fxA.rack.slots[2].asleep);
    EXPECT_TRUE (r.m->fxB.rack.slots[16].asleep);

    // Stopped after the reset: the stages pass the input bit for bit.
    r.running = false;
    const int from = (int) r.fed;
    r.runTo (2 * kStep);
    EXPECT_TRUE (kit::samplesEqual (r.inLeft (from, 2 * kStep - from), r.left (from, 2 * kStep - from)));
}

TEST (SliceStagesMachine, BusyPatternNeverAllocatesAndStaysFinite)
{
    // Every track runs a different cell on every step, each track's type walking its catalogue.
    Rig r (kit::dual (kit::noise (16 * kStep, 8, 0.8f)), 16);
    for (int s = 0; s < 16; ++s)
    {
        r.cell (kOrderTrack, s, 1 + s % 3, {});
        r.cell (kLoopTrack, s, 1 + s % 11, {});
        r.cell (kShapeTrack, s, 1 + s % 12, {});
        r.cell (kFilterTrack, s, 1 + s % 8, {});
        r.cell (kFxATrack, s, 1 + s, {});
        r.cell (kFxBTrack, s, 16 - s, {});
    }
    kit::AllocTrap trap;
    r.runTo (16 * kStep, 64);
    EXPECT_EQ (trap.allocations(), 0);
    EXPECT_TRUE (kit::allFinite (r.out.left));
    EXPECT_TRUE (kit::allFinite (r.out.right));
    EXPECT_LT (kit::peak (r.out.left), 8.0);
}
