#pragma once

// The step clock and shared body of both sequencer machines.
//
// MachineBase<Derived> turns the engine's clock into a grid of steps with the playing pattern's rate and
// swing, follows host relocations, switches patterns at the chosen boundary, cuts audio into pieces of at
// most 16 samples that never cross a step boundary, calls the machine's hooks, mixes the machine's output
// with its input and publishes the display state the editor polls.
//
// A derived machine provides (called on the audio thread, never virtually):
//   const Pattern& patternAt (int index) const;      a record with steps, rate and swing
//   void stepWork (double position, bool continuous); at each new step
//   void stopActions();                               when the machine stops
//   void controlWork (double position);               at control ticks, new steps and the stopping piece;
//                                                     re-checks only while `playing`
//   void renderPiece (float* left, float* right, int n, double position);  every piece, in place

#include "engine/Dsp.h"
#include "model/Records.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace nib
{

// The engine's view of one chunk, read-only for the machines.
struct BlockContext
{
    double bpm = 120.0;              // 20..999
    double ppq = 0.0;                // clock position at the chunk start [quarter notes]
    double beatsPerSample = 120.0 / (48000.0 * 60.0);
    double beatsPerBar = 4.0;        // [quarter notes] 1..16
    bool running = false;            // the clock runs
    int32_t switchQuant = 0;         // 0 Now, 1 Step, 2 Beat, 3 Bar
    const float* macros = nullptr;   // four values 0..1; null reads as 0
};

enum SwitchQuant : int32_t
{
    switchNow = 0,
    switchStep = 1,
    switchBeat = 2,
    switchBar = 3
};

enum MixMode : int32_t
{
    mixLinear = 0,
    mixEqualPower = 1
};

// The step grid of one pattern: steps of t quarter notes in pairs counted from quarter note 0, the odd
// step of a pair starting `off` after the even one (swing 1 gives a 4:2 shuffle).
struct StepGrid
{
    double t = 0.25;    // [quarter notes per step]
    double off = 0.25;  // [quarter notes] from a pair's start to its odd step

    static StepGrid of (int rate, float swing) noexcept
    {
        const double t = rateBeats (std::clamp (rate, 0, 6));
        return { t, t * (1.0 + static_cast<double> (swing) / 3.0) };
    }

    // Global index of the step holding position x.
    int64_t index (double x) const noexcept
    {
        const double y = x + 1e-7;
        const double k = std::floor (y / (2.0 * t));
        return 2 * static_cast<int64_t> (k) + (y - 2.0 * k * t >= off ? 1 : 0);
    }

    // Position where step l starts (floor division, also for negative l).
    double start (int64_t l) const noexcept
    {
        const int64_t pair = l >> 1;  // arithmetic shift: floor (l / 2)
        return static_cast<double> (pair) * 2.0 * t + ((l & 1) != 0 ? off : 0.0);
    }

    // Step within a pattern of `steps` steps, never negative.
    static int32_t patternStep (int64_t l, int32_t steps) noexcept
    {
        const int64_t s = std::max<int32_t> (steps, 1);
        return static_cast<int32_t> (((l % s) + s) % s);
    }
};

// Dry/wet law shared by the machines and the engine's final mix. Writes the result over the wet signal.
// The equal-power curve applies only while the wet signal actually differs from the dry one, fading in
// over `rise` and out over `fall` through `activity`, so an unchanged signal keeps unity gain at any mix.
struct MixLaw
{
    static void apply (const float* dryL, const float* dryR, float* wetL, float* wetR, int n, Smoother& mix,
                       double& activity, double rise, double fall, int32_t mode) noexcept
    {
        if (mix.value == 1.0 && mix.target == 1.0)
        {
            // Only activity moves. When it already sits where every sample pushes it, nothing changes:
            // one vectorisable pass decides that, the per-sample walk runs only in between.
            int differing = 0;
            for (int i = 0; i < n; ++i)
                differing += (wetL[i] != dryL[i]) | (wetR[i] != dryR[i]);  // != is true for NaN
            if ((differing == n && activity == 1.0) || (differing == 0 && activity == 0.0))
                return;
            for (int i = 0; i < n; ++i)
            {
                const bool differs = wetL[i] != dryL[i] || wetR[i] != dryR[i];
                activity = differs ? std::min (activity + rise, 1.0) : std::max (activity - fall, 0.0);
            }
            return;
        }

        float lastM = -1.0f;
        double s = 0.0, c = 1.0;
        for (int i = 0; i < n; ++i)
        {
            mix.step();
            const bool differs = wetL[i] != dryL[i] || wetR[i] != dryR[i];
            activity = differs ? std::min (activity + rise, 1.0) : std::max (activity - fall, 0.0);

            const auto m = static_cast<float> (mix.value);
            const float dl = dryL[i], dr = dryR[i], wl = wetL[i], wr = wetR[i];
            const float linL = m == 1.0f ? wl : dl + (wl - dl) * m;
            const float linR = m == 1.0f ? wr : dr + (wr - dr) * m;

            if (mode == mixEqualPower && m != 0.0f && m != 1.0f && activity != 0.0)
            {
                if (m != lastM)  // the curve only moves while the mix glides
                {
                    lastM = m;
                    s = std::sin (static_cast<double> (m) * 1.5707963267948966);
                    c = std::cos (static_cast<double> (m) * 1.5707963267948966);
                }
                wetL[i] = static_cast<float> (linL + ((dl * c + wl * s) - linL) * activity);
                wetR[i] = static_cast<float> (linR + ((dr * c + wr * s) - linR) * activity);
            }
            else
            {
                wetL[i] = linL;
                wetR[i] = linR;
            }
        }
    }
};

template <typename Derived>
class MachineBase
{
public:
    static constexpr int kPiece = 16;
    static constexpr int kPeakBins = 8;

    // ---- display state: written on the audio thread, polled by the editor without a lock ----------
    std::atomic<int32_t> playStep { -1 };      // step of the playing pattern, -1 when stopped
    std::atomic<int32_t> playPattern { 0 };    // 0..15
    std::atomic<int32_t> queuedPattern { -1 }; // requested pattern when it differs from the playing one
    std::atomic<float> stepPeaks[kMaxSteps][kPeakBins] {};  // input peak per eighth of each step
    std::atomic<uint32_t> activeMask { 0 };    // bit per track or lane whose cell or block runs

    // ---- clock and play state (audio thread) --------------------------------------------------------
    double sampleRate = 48000.0;
    double beatsPerSample = 120.0 / (48000.0 * 60.0);
    double samplesPerBeat = 48000.0 * 60.0 / 120.0;
    double stepStartBeat = 0.0;     // [quarter notes] where the current step began
    double stepEndBeat = 0.0;       // [quarter notes] where the next step begins
    double expectedPpq = 0.0;       // where the next piece starts if the clock runs on without a jump
    double lastStepPpq = -1e9;      // piece position at which the last new step was taken
    int64_t sampleClock = 0;        // samples processed since reset
    int64_t globalStep = 0;         // current step on the grid counted from quarter note 0
    int64_t patternStart = 0;       // globalStep at which the playing pattern started
    int64_t stepOffset = 0;         // keeps globalStep + stepOffset rising by one per played step
    int32_t step = -1;              // current step of the pattern, -1 when stopped
    int32_t pattern = 0;            // playing pattern 0..15
    int32_t requested = 0;          // pattern to switch to 0..15
    int32_t peakBin = -1;           // bin of stepPeaks last written, -1 at a new step
    int32_t mixMode = mixLinear;
    bool playing = false;
    bool active = true;             // machine on (in Hold mode also a key held), set by the engine
    bool firstMix = true;           // the next parameter intake sets mixSm at once
    // Parameters, the bank and the host position change only between calls of process, and steps only
    // at new steps: the next control work compares what plays with what should play, later ticks of the
    // same call skip that comparison.
    bool recheck = true;
    double follower = 0.0;          // envelope of the machine input
    double followerAttack = 1.0, followerRelease = 1.0;
    Smoother mixSm;                 // machine dry/wet, 10 ms per sample
    Smoother macroSm[4];            // macros, 12 ms per control tick
    double activity = 0.0, activityRise = 1.0, activityFall = 1.0;

    // Number of passes of the playing pattern since it started, counted with the given length.
    int64_t passOf (int64_t length) const noexcept
    {
        const int64_t len = std::max<int64_t> (length, 1);
        return floorDiv (globalStep + stepOffset, len) - floorDiv (patternStart, len);
    }

    static int64_t floorDiv (int64_t a, int64_t b) noexcept
    {
        const int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }

    // Processes n samples in place.
    void process (float* left, float* right, int n, const BlockContext& context) noexcept
    {
        beatsPerSample = std::max (context.beatsPerSample, 1e-9);
        samplesPerBeat = 1.0 / beatsPerSample;
        recheck = true;

        for (int g = 0; g < n;)
        {
            const double p = context.ppq + g * beatsPerSample;
            int length = std::min (kPiece - static_cast<int> (sampleClock % kPiece), n - g);
            const bool tick = sampleClock % kPiece == 0;
            bool newStep = false;
            bool stoppedNow = false;

            if (context.running && active)
            {
                newStep = advanceClock (p, context);
                const double m = std::ceil ((stepEndBeat - 1e-7 - p) / beatsPerSample);
                if (m <= 1e6)
                    length = std::min (length, std::max (1, static_cast<int> (m)));
            }
            else
            {
                if (playing)
                {
                    playing = false;
                    step = -1;
                    derived().stopActions();
                    stoppedNow = true;
                }
                pattern = requested;
            }

            if (tick)
            {
                for (int k = 0; k < 4; ++k)
                {
                    macroSm[k].target = context.macros != nullptr ? context.macros[k] : 0.0;
                    macroSm[k].step();
                }
            }

            if (tick || newStep || stoppedNow)
                derived().controlWork (p);

            float* l = left + g;
            float* r = right + g;
            measureInput (l, r, length, p);

            alignas (16) float dryL[kPiece];
            alignas (16) float dryR[kPiece];
            std::copy (l, l + length, dryL);
            std::copy (r, r + length, dryR);
            derived().renderPiece (l, r, length, p);
            MixLaw::apply (dryL, dryR, l, r, length, mixSm, activity, activityRise, activityFall, mixMode);

            sampleClock += length;
            expectedPpq = p + length * beatsPerSample;
            g += length;
        }

        playStep.store (playing ? step : -1, std::memory_order_relaxed);
        playPattern.store (pattern, std::memory_order_relaxed);
        queuedPattern.store (requested != pattern ? requested : -1, std::memory_order_relaxed);
    }

protected:
    MachineBase() = default;

    // Coefficients for the sample rate; the derived machine's prepare calls this, then its reset.
    void prepareBase (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        followerAttack = Smoother::coefFor (0.003, sampleRate);
        followerRelease = Smoother::coefFor (0.12, sampleRate);
        mixSm.setTime (0.01, sampleRate);
        for (auto& m : macroSm)
            m.setTime (0.012, sampleRate / kPiece);
        activityRise = 1.0 / std::max (0.005 * sampleRate, 1.0);
        activityFall = 1.0 / std::max (0.05 * sampleRate, 1.0);
    }

    // Clock and play state back to stopped; display state, pattern and request stay.
    void resetBase() noexcept
    {
        playing = false;
        step = -1;
        sampleClock = globalStep = patternStart = stepOffset = 0;
        expectedPpq = 0.0;
        lastStepPpq = -1e9;
        firstMix = true;
        follower = 0.0;
        activity = 0.0;
        for (auto& m : macroSm)
            m.value = m.target;
    }

private:
    Derived& derived() noexcept { return static_cast<Derived&> (*this); }

    StepGrid gridOf (int index) const noexcept
    {
        const auto& pat = static_cast<const Derived&> (*this).patternAt (index);
        return StepGrid::of (pat.rate, pat.swing);
    }

    int32_t stepsOf (int index) const noexcept
    {
        return static_cast<const Derived&> (*this).patternAt (index).steps;
    }

    // Follows the clock at piece position p: host jumps, pattern switches and new steps. Returns whether
    // this piece starts a new step.
    bool advanceClock (double p, const BlockContext& context) noexcept
    {
        StepGrid grid = gridOf (pattern);
        bool unaligned = false;

        if (playing && std::abs (p - expectedPpq) > 0.005)
        {
            const int64_t le = grid.index (expectedPpq);
            const int64_t lp = grid.index (p);
            const double se = grid.start (le);
            const double sp = grid.start (lp);
            const bool samePlace = std::abs ((expectedPpq - se) - (p - sp)) <= 0.002;
            const bool evenShift = ((le - lp) & 1) == 0;
            const float swing = static_cast<const Derived&> (*this).patternAt (pattern).swing;
            if (samePlace && (swing == 0.0f || evenShift))
            {
                const int64_t d = le - lp;
                globalStep -= d;
                stepOffset += d;
                const double shift = sp - se;
                stepStartBeat += shift;
                stepEndBeat += shift;
                lastStepPpq += shift;
            }
            else
            {
                unaligned = true;
            }
        }

        int64_t l = grid.index (p);
        bool switching = false;
        if (requested != pattern)
        {
            if (! playing || unaligned || context.switchQuant == switchNow)
                switching = true;
            else if (l != globalStep)
            {
                if (context.switchQuant == switchStep)
                    switching = true;
                else
                {
                    const double u = std::max (context.switchQuant == switchBeat ? 1.0 : context.beatsPerBar, 0.25);
                    switching = std::floor ((p + 1e-7) / u) != std::floor ((lastStepPpq + 1e-7) / u);
                }
            }
        }

        bool continuous = false;
        bool newStep = true;
        if (switching)
        {
            pattern = requested;
            grid = gridOf (pattern);
            l = grid.index (p);
            patternStart = l;
            stepOffset = 0;
        }
        else if (! playing)
        {
            patternStart = l;
            stepOffset = 0;
        }
        else if (unaligned)
        {
            stepOffset += globalStep - l + 1;
        }
        else if (l != globalStep)
        {
            continuous = l == globalStep + 1;
        }
        else
        {
            newStep = false;
        }

        if (newStep)
        {
            globalStep = l;
            step = StepGrid::patternStep (l, stepsOf (pattern));
            stepStartBeat = grid.start (l);
            stepEndBeat = grid.start (l + 1);
            lastStepPpq = p;
            playing = true;
            peakBin = -1;
            derived().stepWork (p, continuous);
        }
        return newStep;
    }

    void measureInput (const float* l, const float* r, int n, double p) noexcept
    {
        float piecePeak = 0.0f;
        double f = follower;
        for (int i = 0; i < n; ++i)
        {
            const float x = std::max (std::abs (l[i]), std::abs (r[i]));
            f += (x - f) * (x > f ? followerAttack : followerRelease);
            if (std::abs (f) < 1e-18)
                f = 0.0;
            piecePeak = std::max (piecePeak, x);
        }
        follower = f;

        if (playing && step >= 0 && step < kMaxSteps)
        {
            const double part = std::clamp ((p - stepStartBeat) / std::max (stepEndBeat - stepStartBeat, 1e-9), 0.0, 1.0);
            const int bin = std::min (static_cast<int> (part * kPeakBins), kPeakBins - 1);
            auto& cell = stepPeaks[step][bin];
            if (bin != peakBin)
            {
                peakBin = bin;
                cell.store (piecePeak, std::memory_order_relaxed);
            }
            else
            {
                cell.store (std::max (cell.load (std::memory_order_relaxed), piecePeak), std::memory_order_relaxed);
            }
        }
    }
};

} // namespace nib
