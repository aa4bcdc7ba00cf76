// The step clock and machine base, through a probe machine that records every hook call with the
// sample at which it happened.

#include "engine/MachineBase.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

struct Probe : nib::MachineBase<Probe>
{
    struct StepCall
    {
        int64_t sample;       // absolute sample of the run
        int64_t globalStep;
        int32_t step;
        bool continuous;
        int32_t pattern;
        int64_t pass;         // passes of the pattern, counted with its steps
        int64_t counted;      // globalStep + stepOffset: rises by one per played step
    };

    std::array<nib::SlicePattern, 16> patterns {};
    std::vector<StepCall> steps;
    std::vector<int64_t> controls;  // absolute samples of controlWork calls
    int stops = 0;
    float gain = 1.0f;              // what the "stages" do to the signal
    int64_t at = 0;                 // absolute sample of the piece being processed
    int64_t base = 0;               // absolute sample of the current process call

    Probe()
    {
        steps.reserve (4096);
        controls.reserve (65536);
    }

    void prepare (double fs)
    {
        prepareBase (fs);
        resetBase();
    }

    void reset() { resetBase(); }

    const nib::SlicePattern& patternAt (int i) const noexcept { return patterns[(size_t) i]; }

    void stepWork (double, bool continuous)
    {
        steps.push_back ({ base + pieceOffset, globalStep, step, continuous, pattern,
                           passOf (patterns[(size_t) pattern].steps), globalStep + stepOffset });
    }

    void stopActions() { ++stops; }
    void controlWork (double) { controls.push_back (base + pieceOffset); }

    void renderPiece (float* l, float* r, int n, double)
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] *= gain;
            r[i] *= gain;
        }
        pieceOffset += n;
    }

    int64_t pieceOffset = 0;  // samples into the current call, kept by renderPiece
};

// Drives a probe like the engine would: blocks with a running clock advancing at a fixed tempo.
struct ClockRun
{
    double bpm = 120.0;
    double fs = 48000.0;
    double ppq = 0.0;   // host position at the next block
    double beatsPerBar = 4.0;
    int32_t switchQuant = nib::switchNow;
    bool running = true;
    const float* macros = nullptr;
    int64_t sample = 0;

    double bps() const { return bpm / (fs * 60.0); }

    // Runs `total` samples in blocks of `block`; `beforeBlock` may move ppq, requests, flags.
    void run (Probe& p, int64_t total, int block, const std::function<void (Probe&, ClockRun&)>& beforeBlock = {})
    {
        std::vector<float> l ((size_t) block, 0.0f), r ((size_t) block, 0.0f);
        for (int64_t done = 0; done < total;)
        {
            if (beforeBlock)
                beforeBlock (p, *this);
            const int n = (int) std::min<int64_t> (block, total - done);
            nib::BlockContext c;
            c.bpm = bpm;
            c.ppq = ppq;
            c.beatsPerSample = bps();
            c.beatsPerBar = beatsPerBar;
            c.running = running;
            c.switchQuant = switchQuant;
            c.macros = macros;
            p.base = sample;
            p.pieceOffset = 0;
            p.process (l.data(), r.data(), n, c);
            if (running)
                ppq += n * bps();
            sample += n;
            done += n;
        }
    }
};

Probe& makeProbe (std::unique_ptr<Probe>& holder, double fs, int rate = 4, float swing = 0.0f, int steps = 16)
{
    holder = std::make_unique<Probe>();
    holder->prepare (fs);
    for (auto& pat : holder->patterns)
    {
        pat.rate = rate;
        pat.swing = swing;
        pat.steps = steps;
    }
    return *holder;
}

std::vector<int64_t> stepSamples (const Probe& p)
{
    std::vector<int64_t> out;
    for (auto& s : p.steps)
        out.push_back (s.sample);
    return out;
}

} // namespace

TEST (StepClock, GridOfRateAndSwing)
{
    const auto plain = nib::StepGrid::of (4, 0.0f);
    EXPECT_EQ (plain.t, 0.25);
    EXPECT_EQ (plain.off, 0.25);
    const auto shuffled = nib::StepGrid::of (4, 1.0f);
    EXPECT_DOUBLE_EQ (shuffled.off, 1.0 / 3.0);
    EXPECT_EQ (shuffled.index (0.33), 0);
    EXPECT_EQ (shuffled.index (1.0 / 3.0), 1);
    EXPECT_EQ (shuffled.index (0.5), 2);
    EXPECT_DOUBLE_EQ (shuffled.start (3), 0.5 + 1.0 / 3.0);
    EXPECT_DOUBLE_EQ (shuffled.start (-1), -0.5 + 1.0 / 3.0);
    EXPECT_EQ (plain.index (-0.25), -1);
    EXPECT_EQ (plain.index (-0.01), -1);
    EXPECT_EQ (plain.index (-0.26), -2);
    EXPECT_EQ (nib::StepGrid::patternStep (-1, 16), 15);
    EXPECT_EQ (nib::StepGrid::patternStep (-33, 16), 15);
    EXPECT_EQ (nib::StepGrid::of (9, 0.0f).t, 0.125);  // rate clamped to 0..6
    EXPECT_EQ (nib::StepGrid::of (-3, 0.0f).t, 1.0);
}

TEST (StepClock, StepStartsAtRateSwingTempoAndSampleRate)
{
    struct Case
    {
        double bpm, fs;
        int rate;
        float swing;
        std::vector<int64_t> starts;  // first samples of steps 0..3, from the grid by hand
    };
    const std::vector<Case> cases {
        { 120.0, 48000.0, 4, 0.0f, { 0, 6000, 12000, 18000 } },     // 1/16: 6000 samples per step
        { 120.0, 48000.0, 4, 1.0f, { 0, 8000, 12000, 20000 } },     // full swing: 8000 then 4000
        { 120.0, 48000.0, 4, 0.5f, { 0, 7000, 12000, 19000 } },
        { 120.0, 48000.0, 1, 0.0f, { 0, 16000, 32000, 48000 } },    // 1/4T
        { 90.0, 44100.0, 2, 0.0f, { 0, 14700, 29400, 44100 } },     // 1/8 at 29400 samples per beat
        { 140.0, 44100.0, 5, 0.0f, { 0, 3150, 6300, 9450 } },       // 1/16T at 18900 samples per beat
        { 174.0, 96000.0, 6, 1.0f, { 0, 5518, 8276, 13794 } },      // 1/32 with swing: 5517.24, 8275.86, 13793.1
        { 60.0, 48000.0, 0, 0.25f, { 0, 52000, 96000, 148000 } },   // 1/4, odd steps 1/12 beat late
    };
    for (const auto& c : cases)
    {
        for (int block : { 512, 100, 7 })
        {
            std::unique_ptr<Probe> holder;
            auto& p = makeProbe (holder, c.fs, c.rate, c.swing);
            ClockRun run;
            run.bpm = c.bpm;
            run.fs = c.fs;
            run.run (p, c.starts.back() + 1, block);
            EXPECT_EQ (stepSamples (p), c.starts) << c.bpm << " BPM, " << c.fs << " Hz, rate " << c.rate
                                                 << ", swing " << c.swing << ", blocks of " << block;
            for (size_t i = 1; i < p.steps.size(); ++i)
            {
                EXPECT_TRUE (p.steps[i].continuous);
                EXPECT_EQ (p.steps[i].step, (int) i);
            }
        }
    }
}

TEST (StepClock, PiecesAreControlTicksAndStepStarts)
{
    std::unique_ptr<Probe> holder;
    auto& p = makeProbe (holder, 48000.0, 4, 1.0f);
    ClockRun run;
    run.run (p, 20000, 333);
    // Step starts at 0, 8000 and 12000 fall on control ticks: control work runs once per 16 samples.
    std::vector<int64_t> expected;
    for (int64_t s = 0; s < 20000; s += 16)
        expected.push_back (s);
    EXPECT_EQ (p.controls, expected);
    EXPECT_EQ (p.sampleClock, 20000);
    EXPECT_EQ (stepSamples (p), (std::vector<int64_t> { 0, 8000, 12000 }));

    // Off the tick grid: at 44.1 kHz and 120 BPM a 1/16 step is 5512.5 samples.
    std::unique_ptr<Probe> h2;
    auto& q = makeProbe (h2, 44100.0);
    ClockRun r2;
    r2.fs = 44100.0;
    r2.run (q, 11100, 512);
    EXPECT_EQ (stepSamples (q), (std::vector<int64_t> { 0, 5513, 11025 }));
    EXPECT_NE (std::find (q.controls.begin(), q.controls.end(), 5513), q.controls.end());
    // After a step start off the grid the pieces realign to the next multiple of 16.
    EXPECT_NE (std::find (q.controls.begin(), q.controls.end(), 5520), q.controls.end());
}

TEST (StepClock, HostLoopBackByFourBarsStaysContinuous)
{
    std::unique_ptr<Probe> holder;
    auto& p = makeProbe (holder, 48000.0);
    ClockRun run;
    // Loop region 0..16 quarter notes: whenever the host passes 16 it jumps back by exactly four bars.
    run.run (p, 48000 * 20, 500, [] (Probe&, ClockRun& r) {
        if (r.ppq >= 16.0)
            r.ppq -= 16.0;
    });
    ASSERT_GT (p.steps.size(), 150u);
    for (size_t i = 1; i < p.steps.size(); ++i)
    {
        ASSERT_TRUE (p.steps[i].continuous) << i;
        ASSERT_EQ (p.steps[i].counted, p.steps[i - 1].counted + 1) << i;
        ASSERT_EQ (p.steps[i].step, (int) (i % 16)) << i;
        ASSERT_EQ (p.steps[i].pass, (int64_t) (i / 16)) << i;
    }
}

TEST (StepClock, UnalignedJumpsRestartTheStep)
{
    struct Case
    {
        const char* what;
        float swing;
        double from, to;   // host position before and after the jump
        bool restarts;
        int stepAfter;
    };
    for (auto c : { Case { "into the middle of another step", 0.0f, 0.55, 1.6, true, 6 },
                    Case { "whole steps, same place in the step", 0.0f, 0.55, 1.3, false, 5 },
                    Case { "a pair later with swing", 0.5f, 0.51, 1.01, false, 4 },
                    Case { "even number of steps with swing", 0.5f, 0.51, 1.51, false, 6 },
                    Case { "odd steps with swing, same place", 0.5f, 0.01, 0.51 + 0.25 * 7.0 / 6.0, true, 3 } })
    {
        std::unique_ptr<Probe> holder;
        auto& p = makeProbe (holder, 48000.0, 4, c.swing);
        ClockRun run;
        bool jumped = false;
        int64_t jumpSample = 0;
        run.run (p, 40000, 16, [&] (Probe& pr, ClockRun& r) {
            if (! jumped && r.ppq >= c.from - 1e-9)
            {
                r.ppq += c.to - c.from;
                jumped = true;
                jumpSample = r.sample;
                pr.steps.clear();
            }
        });
        ASSERT_TRUE (jumped) << c.what;
        ASSERT_FALSE (p.steps.empty()) << c.what;
        if (c.restarts)
        {
            EXPECT_EQ (p.steps.front().sample, jumpSample) << c.what;
            EXPECT_FALSE (p.steps.front().continuous) << c.what;
            EXPECT_EQ (p.steps.front().step, c.stepAfter) << c.what;
        }
        else
        {
            EXPECT_GT (p.steps.front().sample, jumpSample) << c.what;  // nothing happens at the jump
            EXPECT_TRUE (p.steps.front().continuous) << c.what;
            EXPECT_EQ (p.steps.front().step, c.stepAfter + 1) << c.what;
        }
        // Either way the count of played steps goes on by one per step.
        for (size_t i = 1; i < p.steps.size(); ++i)
            EXPECT_EQ (p.steps[i].counted, p.steps[i - 1].counted + 1) << c.what;
    }
}

TEST (StepClock, PatternSwitchQuantisation)
{
    struct Case
    {
        int32_t quant;
        double beatsPerBar;
        int64_t switchSample;  // request at sample 7200 (quarter note 0.3, inside step 1)
    };
    for (auto c : { Case { nib::switchNow, 4.0, 7200 }, Case { nib::switchStep, 4.0, 12000 },
                    Case { nib::switchBeat, 4.0, 24000 }, Case { nib::switchBar, 4.0, 96000 },
                    Case { nib::switchBar, 3.0, 72000 } })
    {
        std::unique_ptr<Probe> holder;
        auto& p = makeProbe (holder, 48000.0);
        p.patterns[3].steps = 8;
        ClockRun run;
        run.switchQuant = c.quant;
        run.beatsPerBar = c.beatsPerBar;
        int64_t queuedSeen = 0;
        run.run (p, 100000, 400, [&] (Probe& pr, ClockRun& r) {
            if (r.sample == 7200)
                pr.requested = 3;
            if (pr.queuedPattern.load() == 3)
                ++queuedSeen;
        });
        const auto it = std::find_if (p.steps.begin(), p.steps.end(), [] (auto& s) { return s.pattern == 3; });
        ASSERT_NE (it, p.steps.end()) << c.quant;
        EXPECT_EQ (it->sample, c.switchSample) << "quant " << c.quant << ", bar " << c.beatsPerBar;
        EXPECT_FALSE (it->continuous);
        EXPECT_EQ (it->pass, 0);
        EXPECT_EQ (it->step, (int) ((c.switchSample / 6000) % 8));  // the new pattern's step on the grid
        EXPECT_EQ (p.pattern, 3);
        EXPECT_EQ (p.queuedPattern.load(), -1);
        if (c.quant != nib::switchNow)
        {
            EXPECT_GT (queuedSeen, 0);  // the request showed as queued while waiting
        }
    }
}

TEST (StepClock, StoppedMachinesTakeRequestsAtOnce)
{
    std::unique_ptr<Probe> holder;
    auto& p = makeProbe (holder, 48000.0);
    ClockRun run;
    run.running = false;
    run.run (p, 512, 256);
    EXPECT_EQ (p.playStep.load(), -1);
    EXPECT_EQ (p.queuedPattern.load(), -1);
    p.requested = 5;
    run.run (p, 16, 16);
    EXPECT_EQ (p.playPattern.load(), 5);
    EXPECT_EQ (p.queuedPattern.load(), -1);
    EXPECT_TRUE (p.steps.empty());
    EXPECT_EQ (p.stops, 0);

    // Starting plays a new, not continuous step at once; stopping runs the stop actions once.
    run.running = true;
    run.ppq = 1.1;
    run.switchQuant = nib::switchBar;
    run.run (p, 32, 32);
    ASSERT_EQ (p.steps.size(), 1u);
    EXPECT_FALSE (p.steps[0].continuous);
    EXPECT_EQ (p.steps[0].step, 4);
    EXPECT_EQ (p.playStep.load(), 4);
    EXPECT_EQ (p.patternStart, 4);
    run.running = false;
    p.requested = 7;
    run.run (p, 64, 32);
    EXPECT_EQ (p.stops, 1);
    EXPECT_EQ (p.playStep.load(), -1);
    EXPECT_EQ (p.playPattern.load(), 7);
    // Inactive (machine off) acts like a stopped clock.
    run.running = true;
    run.run (p, 32, 32);
    p.active = false;
    run.run (p, 32, 32);
    EXPECT_EQ (p.stops, 2);
}

TEST (StepClock, OneStepPatternAndNegativePositions)
{
    std::unique_ptr<Probe> holder;
    auto& one = makeProbe (holder, 48000.0, 0, 0.0f, 1);  // 1 step of a quarter note
    ClockRun run;
    run.run (one, 24000 * 4 + 1, 512);
    EXPECT_EQ (stepSamples (one), (std::vector<int64_t> { 0, 24000, 48000, 72000, 96000 }));
    for (size_t i = 0; i < one.steps.size(); ++i)
    {
        EXPECT_EQ (one.steps[i].step, 0);
        EXPECT_EQ (one.steps[i].pass, (int64_t) i);
    }

    // Pre-roll: one beat before zero the 1/16 grid sits at global step -4, pattern step 12.
    std::unique_ptr<Probe> h2;
    auto& pre = makeProbe (h2, 48000.0);
    ClockRun r2;
    r2.ppq = -1.0;
    r2.run (pre, 24001, 64);
    ASSERT_EQ (pre.steps.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (pre.steps[(size_t) i].globalStep, -4 + i);
        EXPECT_EQ (pre.steps[(size_t) i].step, (12 + i) % 16);
        EXPECT_EQ (pre.steps[(size_t) i].sample, 6000 * i);
    }
    EXPECT_EQ (pre.steps[4].pass, 1);  // pattern started at -4 (step 12): step 0 begins its next pass
}

TEST (StepClock, ExtremeTemposAndPositions)
{
    std::unique_ptr<Probe> holder;
    auto& p = makeProbe (holder, 48000.0);
    nib::BlockContext c;
    c.running = true;
    c.beatsPerSample = 0.0;  // a step would be endless: no division by zero, pieces stay 16 long
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    p.process (l.data(), r.data(), 64, c);
    EXPECT_EQ (p.beatsPerSample, 1e-9);
    EXPECT_EQ (p.steps.size(), 1u);
    EXPECT_EQ (p.controls.size(), 4u);

    // A billion quarter notes in: 64-bit step counters keep the pattern step right.
    std::unique_ptr<Probe> h2;
    auto& far = makeProbe (h2, 48000.0);
    ClockRun run;
    run.ppq = 1e9 + 0.3;
    run.run (far, 6001, 64);
    ASSERT_GE (far.steps.size(), 2u);
    EXPECT_EQ (far.steps[0].globalStep, 4000000001);
    EXPECT_EQ (far.steps[0].step, 1);
    EXPECT_EQ (far.steps[1].step, 2);
    EXPECT_TRUE (far.steps[1].continuous);
}

TEST (StepClock, StepPeaksFollowerAndMacros)
{
    std::unique_ptr<Probe> holder;
    auto& p = makeProbe (holder, 48000.0);
    // 1/32768 quarter notes per sample (87.9 BPM), exact in binary: a 1/16 step is 8192 samples, so each
    // eighth of it is 64 whole pieces.
    const int stepLen = 8192;
    std::vector<float> l ((size_t) stepLen * 2), r ((size_t) stepLen * 2, 0.0f);
    for (int i = 0; i < stepLen * 2; ++i)
        l[(size_t) i] = ((i % stepLen) / 1024 + 1) * 0.1f * (i % 2 == 0 ? 1.0f : -1.0f);
    const float macros[4] = { 1.0f, 0.5f, 0.0f, 0.0f };
    nib::BlockContext c;
    c.running = true;
    c.beatsPerSample = 1.0 / 32768.0;
    c.macros = macros;
    p.process (l.data(), r.data(), 160, c);  // ten control ticks
    const double coef = 1.0 - std::exp (-1.0 / 36.0);
    EXPECT_DOUBLE_EQ (p.macroSm[0].coef, coef);
    EXPECT_NEAR (p.macroSm[0].value, 1.0 - std::pow (1.0 - coef, 10), 1e-12);
    EXPECT_NEAR (p.macroSm[1].value, 0.5 * (1.0 - std::pow (1.0 - coef, 10)), 1e-12);
    c.ppq = 160.0 / 32768.0;
    p.process (l.data() + 160, r.data() + 160, stepLen * 2 - 160, c);
    for (int step = 0; step < 2; ++step)
        for (int bin = 0; bin < 8; ++bin)
            EXPECT_FLOAT_EQ (p.stepPeaks[step][bin].load(), (bin + 1) * 0.1f) << step << "/" << bin;
    EXPECT_EQ (p.stepPeaks[2][0].load(), 0.0f);

    EXPECT_EQ (p.macroSm[2].value, 0.0);

    // The follower rises with 3 ms: one time constant of a constant input gets it to 63 %.
    std::unique_ptr<Probe> h2;
    auto& f = makeProbe (h2, 48000.0);
    std::vector<float> one (144, 1.0f), zero (144, 0.0f);
    f.process (one.data(), zero.data(), 144, c);
    EXPECT_NEAR (f.follower, 1.0 - std::exp (-1.0), 0.01);
    // A reset settles the macros where they are headed and clears the follower.
    p.reset();
    EXPECT_EQ (p.macroSm[0].value, 1.0);
    EXPECT_EQ (p.follower, 0.0);
    EXPECT_EQ (p.step, -1);
    EXPECT_EQ (p.lastStepPpq, -1e9);
}

TEST (StepClock, MachineMixLaw)
{
    struct Case
    {
        int32_t mode;
        double mix;
        float gain;      // what the probe's stages do
        float expected;  // output for an input of 0.5 once settled
    };
    const double s = std::sin (0.25 * nib::kPi), co = std::cos (0.25 * nib::kPi);
    for (auto c : { Case { nib::mixLinear, 1.0, 2.0f, 1.0f }, Case { nib::mixLinear, 0.0, 2.0f, 0.5f },
                    Case { nib::mixLinear, 0.5, 2.0f, 0.75f }, Case { nib::mixEqualPower, 0.5, 1.0f, 0.5f },
                    Case { nib::mixEqualPower, 0.5, 2.0f, (float) (0.5 * co + 1.0 * s) } })
    {
        std::unique_ptr<Probe> holder;
        auto& p = makeProbe (holder, 48000.0);
        p.gain = c.gain;
        p.mixMode = c.mode;
        p.mixSm.jumpTo (c.mix);
        std::vector<float> l (4800, 0.5f), r (4800, 0.5f);
        nib::BlockContext ctx;
        p.process (l.data(), r.data(), 4800, ctx);
        EXPECT_NEAR (l.back(), c.expected, 1e-6) << c.mode << " " << c.mix << " " << c.gain;
        EXPECT_EQ (l.back(), r.back());
    }
}

TEST (MixLaw, ActivityFadesTheEqualPowerCurve)
{
    const double rise = 1.0 / 240.0, fall = 1.0 / 2400.0;
    nib::Smoother mix { 0.5, 0.5, 1.0 };
    double activity = 0.0;
    const int n = 3000;
    std::vector<float> dry (n, 0.5f), dryR (n, 0.5f), wet (n, 1.0f), wetR (n, 1.0f);
    nib::MixLaw::apply (dry.data(), dryR.data(), wet.data(), wetR.data(), n, mix, activity, rise, fall, nib::mixEqualPower);
    const float lin = 0.75f;
    const double ep = 0.5 * std::cos (0.25 * nib::kPi) + std::sin (0.25 * nib::kPi);
    EXPECT_NEAR (wet[0], lin + (ep - lin) / 240.0, 1e-6);     // activity one step up
    EXPECT_NEAR (wet[119], lin + (ep - lin) * 0.5, 1e-6);     // halfway after 2.5 ms
    EXPECT_NEAR (wet[239], ep, 1e-6);                         // full after 5 ms
    EXPECT_EQ (activity, 1.0);

    // Once wet equals dry, activity falls over 50 ms and the law returns to the plain blend.
    std::vector<float> same (n, 0.5f), sameR (n, 0.5f);
    nib::MixLaw::apply (dry.data(), dryR.data(), same.data(), sameR.data(), 1200, mix, activity, rise, fall, nib::mixEqualPower);
    EXPECT_NEAR (activity, 0.5, 1e-9);
    const double plainEp = 0.5 * (std::cos (0.25 * nib::kPi) + std::sin (0.25 * nib::kPi));
    EXPECT_NEAR (same[0], 0.5 + (plainEp - 0.5) * (1.0 - 1.0 / 2400.0), 1e-6);  // the curve fades out
    std::vector<float> later (n, 0.5f), laterR (n, 0.5f);
    nib::MixLaw::apply (dry.data(), dryR.data(), later.data(), laterR.data(), 1300, mix, activity, rise, fall, nib::mixEqualPower);
    EXPECT_EQ (activity, 0.0);
    EXPECT_EQ (later[1299], 0.5f);  // unity once nothing has changed for 50 ms

    // A NaN counts as a difference; at mix exactly 1 only activity moves and the wet signal stays.
    nib::Smoother full { 1.0, 1.0, 1.0 };
    activity = 0.0;
    std::vector<float> nanWet (10, std::numeric_limits<float>::quiet_NaN()), nanR (10, 0.5f);
    nib::MixLaw::apply (dry.data(), dryR.data(), nanWet.data(), nanR.data(), 10, full, activity, rise, fall, nib::mixEqualPower);
    EXPECT_NEAR (activity, 10.0 / 240.0, 1e-12);
    EXPECT_TRUE (std::isnan (nanWet[0]));
}
