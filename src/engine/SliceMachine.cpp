/*
 * Sequences six tracks of step cells and turns the running ones into settings for five audio
 * stages. At each step, stepWork notes where the step begins in the capture ring, then has
 * evaluate decide for each track whether a cell starts, goes on or ends, and passes changes on to
 * the trigger methods. Between steps, controlWork applies freeze requests and edits and refreshes
 * the modulated values, while renderPiece runs the stages over the audio. The methods share the
 * TrackState of each track, plus live, sourcePos, orderRate and orderStart, which describe what
 * the TIME stage reads. triggerTime relies on ORDER and LOOP having both been evaluated before it.
 */
#include "engine/SliceMachine.h"

#include "engine/Hash.h"
#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/Steps.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{

// Has static lifetime because patternAt returns a reference to it while no bank is set.
const SlicePattern kEmptyPattern {};

inline double clamp01 (double x) noexcept { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

// x - floor(x), read as 0 when rounding makes it 1.
inline double frac (double x) noexcept
{
    const double f = x - std::floor (x);
    return f >= 1.0 ? 0.0 : f;
}

// The % operator keeps the sign of the dividend, so the second step lifts negatives: -1 over 16
// gives 15. A modulus below 1 counts as 1 and yields 0, which avoids a division by zero.
inline int64_t positiveMod (int64_t a, int64_t m) noexcept
{
    m = std::max<int64_t> (m, 1);
    return ((a % m) + m) % m;
}

} // namespace

//==============================================================================
SliceMachine::SliceMachine()
{
    // -1 means "never recorded": usable refuses it as a source and updateLoopPos skips it.
    stepStart.fill (-1);
    prevStepStart.fill (-1);
    history.fill (-1);
}

void SliceMachine::prepare (double newSampleRate)
{
    capture.prepare (kCaptureSeconds * newSampleRate);
    time.prepare (newSampleRate);
    timeMix.setTime (0.003, newSampleRate);
    timeLevel.setTime (0.003, newSampleRate);
    shape.prepare (newSampleRate);
    filter.prepare (newSampleRate);
    fxA.prepare (newSampleRate);
    fxB.prepare (newSampleRate);
    prepareBase (newSampleRate);
    reset();
}

// Clears frozen but not the freeze request, which the next stepWork takes up again. With all
// recordings forgotten, a step that begins frozen then finds no usable source and falls back to
// the live input.
void SliceMachine::reset() noexcept
{
    capture.clear();
    time.reset();
    shape.reset();
    filter.reset();
    fxA.reset();
    fxB.reset();
    resetBase();
    track.fill (TrackState {});
    stepStart.fill (-1);
    prevStepStart.fill (-1);
    history.fill (-1);
    stepLen.fill (0.0);
    histCount = 0;
    timeMix.jumpTo (1.0);
    timeLevel.jumpTo (1.0);
    live = true;
    frozen = false;
}

const SlicePattern& SliceMachine::patternAt (int index) const noexcept
{
    if (bank == nullptr)
        return kEmptyPattern;
    return bank->slice[static_cast<size_t> (std::clamp (index, 0, kNumPatterns - 1))];
}

//==============================================================================
int SliceMachine::headOf (int t) const noexcept
{
    return steps::headOf (playingPattern(), t, step);
}

// evaluate stores this result in TrackState::type, and controlWork compares the two to notice
// edits, track switches and solo changes between steps.
int SliceMachine::expectedType (int t) const noexcept
{
    if (! enabled (t) || step < 0)
        return 0;
    return steps::headType (playingPattern(), t, step);
}

// The length is 1 by default and at least 16 after evaluate, so the division never meets zero.
// Example: start 1000, length 4000 and a clock of 3000 give 0.5.
double SliceMachine::progress (int t) const noexcept
{
    const auto& ts = track[static_cast<size_t> (t)];
    return clamp01 (static_cast<double> (sampleClock - ts.start) / ts.length);
}

// A position must already be written and lie more than 64 samples above the oldest bound, written
// - mask or 0. With written at 10000 and a larger mask, 65 to 9999 pass. A step that has just
// begun sits at written itself and fails until audio has been captured.
bool SliceMachine::usable (int64_t q) const noexcept
{
    return q >= 0 && q < capture.written && q > std::max<int64_t> (capture.written - capture.mask, 0) + 64;
}

double SliceMachine::mappedValue (int t, int type, int k, double normalised) const noexcept
{
    return mapValue (cellInfo (t, type).param[static_cast<size_t> (k)].fmt, normalised);
}

//==============================================================================
bool SliceMachine::evaluate (int t, double position, bool continuous) noexcept
{
    // Returns true when the stage must be told something, which includes a cell that ended.
    // Passing continuous as false skips the tie shortcut below, so controlWork can restart a cell
    // partway through.
    auto& ts = track[static_cast<size_t> (t)];
    const auto& pat = playingPattern();
    const auto& cells = pat.cell[static_cast<size_t> (t)];
    const int steps = std::clamp (pat.steps, 1, kMaxSteps);

    const int i = headOf (t);
    const Cell& head = cells[static_cast<size_t> (i)];
    const int f = expectedType (t);

    // Playing on over a tie: the running cell (or its rejection) simply continues.
    if (continuous && f != 0 && step != i && ts.head == i && ts.type == f)
        return false;
    // Nothing was running and nothing is due. A cell that had been rejected still holds its type,
    // so it goes on below to have that cleared.
    if (f == 0 && ts.type == 0 && ts.fired == 0)
        return false;

    // Saved before the state is overwritten, because the return value must report a cell that was
    // running until now.
    const int oldFired = ts.fired;
    // Type and head are stored before the condition and chance are known. A rejected cell thus
    // keeps its type, and the tie check above carries the rejection over its tied steps instead of
    // deciding again.
    ts.type = f;
    ts.head = i;
    ts.start = sampleClock;

    // The cell covers its head and the ties after it, up to the pattern's end, and lasts until the
    // start of the first step after its last tied step.
    const int64_t end = globalStep + (i + steps::lengthOf (pat, t, i) - step);
    const StepGrid grid = StepGrid::of (pat.rate, pat.swing);
    // Measures from the current position, so a restart inside a cell gets only the remaining
    // length. Example: head 4, three steps long, evaluated at step 5, ends at globalStep + 2; half
    // a beat left at 24000 samples per beat gives 12000.
    const double samples = (grid.start (end) - position) * samplesPerBeat;
    // Rounds to 1/256 sample, and the floor of 16 keeps later divisions by the length away from
    // zero.
    ts.length = std::max (std::round (samples * 256.0) / 256.0, 16.0);

    // The random values are a pure function of pattern, track and grid step, so the same place
    // draws the same pair again. Unsigned arithmetic makes the overflow in these products well
    // defined. Example: pattern 2 on track 3 has seed 95.
    const auto trackSeed = static_cast<uint32_t> (pattern + 31 * t);
    const auto gridStep = static_cast<uint32_t> (globalStep + stepOffset);
    const uint32_t s = (trackSeed * 0x85ebca77u + 0xc1cf3fc3u) ^ (gridStep * 0x9e3779b1u);
    ts.rand1 = hashUnit (s ^ 0x0ad5b16au);
    ts.rand2 = hashUnit (s ^ 0xcd885fa7u);

    if (f == 0)
    {
        ts.fired = 0;
        return oldFired != 0;
    }

    // Trig condition: pass 0 is the pass in which the pattern started.
    const int64_t pass = passOf (steps);
    bool passes = true;
    // Values outside 1 to 11 set no condition, so the cell passes on to the chance roll.
    const int cond = head.cond;
    if (cond >= 1 && cond <= 9)
    {
        // The tables read as "pass a out of each b". Condition 4 picks a = 2 and b = 3, so the
        // cell runs in passes 1, 4, 7 and so on, counted from 0.
        static constexpr int a[9] = { 1, 2, 1, 2, 3, 1, 2, 3, 4 };
        static constexpr int b[9] = { 2, 2, 3, 3, 3, 4, 4, 4, 4 };
        passes = positiveMod (pass, b[cond - 1]) == a[cond - 1] - 1;
    }
    else if (cond == 10)
    {
        passes = pass == 0;
    }
    else if (cond == 11)
    {
        passes = pass != 0;
    }

    // Chance: a fixed roll of pattern, track, head step and pass.
    if (passes && head.chance <= 99)
    {
        // Uses the head step i rather than the current step, so a re-evaluation in the middle of a
        // tied cell within the same pass reaches the same verdict. A chance of 100 or more skips
        // the roll.
        const uint32_t x = (trackSeed * 0xc2b2ae3du + 0x4823032du)
                         ^ (static_cast<uint32_t> (i) * 0x85ebca77u + 0xc1cf3fc3u)
                         ^ (static_cast<uint32_t> (pass) * 0x9e3779b1u);
        const double r = hashUnit (x) * 100.0;
        passes = head.chance > r;
    }

    // fired drives the stages, while type above only remembers which cell was considered.
    ts.fired = passes ? f : 0;
    return oldFired != 0 || ts.fired != 0;
}

//==============================================================================
double SliceMachine::modSource (int s, double u, const TrackState& ts) const noexcept
{
    // Maps the cell's progress u, 0 to 1, to a modulation value. Some sources stay within 0..1,
    // others swing between -1 and 1; values clamps after adding them.
    switch (s)
    {
        case 1:  return u;
        case 2:  return 1.0 - u;
        case 3:  return u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u;
        // Rises to 1 over the first tenth of the cell, then falls in a straight line to 0 at its
        // end.
        case 4:  return u < 0.1 ? u / 0.1 : 1.0 - (u - 0.1) / 0.9;
        case 5:  return u * u * u;
        case 6:  { const double d = 1.0 - u; return d * d * d; }
        case 7:  return std::exp (-8.0 * u);
        case 8:  return 4.0 * u * (1.0 - u);
        case 9:  return fastSin (frac (u));
        case 10: return fastSin (frac (2.0 * u));
        case 11: return fastSin (frac (4.0 * u));
        case 12: return frac (2.0 * u) < 0.5 ? 1.0 : -1.0;
        case 13: return frac (4.0 * u) < 0.5 ? 1.0 : -1.0;
        // The factor just below 1 keeps the ramp from wrapping to 0 at u = 1: it ends at 0.999998
        // instead.
        case 14: return frac (0.999999 * 2.0 * u);
        case 15: return frac (0.999999 * 4.0 * u);
        case 16: return std::floor (1.999999 * u);
        // Factors just below a whole number hold the last stair at u = 1. Here floor (1.999999) is
        // 1, where a plain 2 would give a third level.
        case 17: return std::floor (2.999999 * u) / 2.0;
        case 18: return std::floor (3.999999 * u) / 3.0;
        case 19: return std::exp (-6.0 * frac (3.0 * 0.999999 * u));
        case 20: return 2.0 * ts.rand1 - 1.0;
        case 21:
        {
            // q is the quarter of the cell, 0 to 3. Hashing it with rand2 gives four held random
            // values that stay the same for as long as the cell's rand2 does.
            const auto q = static_cast<uint32_t> (std::floor (3.999999 * u));
            const auto r2 = static_cast<uint32_t> (ts.rand2 * 4294967295.0);
            return 2.0 * hashUnit ((r2 * 0x9e3779b1u) ^ (q * 0x85ebca77u + 0xc1cf3fc3u) ^ 0x4823032du) - 1.0;
        }
        // Maps the follower level from -42..0 dB to 0..1, so -21 dB reads 0.5. The lower bound of
        // 1e-12 keeps log10 away from zero.
        case 22: return clamp01 (1.0 + 20.0 * std::log10 (std::max (follower, 1e-12)) / 42.0);
        default: return macroSm[std::min (s - 23, 3)].value;  // 23..26 Macro 1..4, above reads Macro 4
    }
}

// Reads the pattern afresh on each call, so an edited value takes effect without a retrigger.
// Example: value 0.5, depth 0.4 and source 1 at a quarter of the cell give 0.6. out must hold
// kNumValues entries.
void SliceMachine::values (int t, double* out) noexcept
{
    const auto& ts = track[static_cast<size_t> (t)];
    const Cell& cell = playingPattern().cell[static_cast<size_t> (t)][static_cast<size_t> (std::clamp (ts.head, 0, kMaxSteps - 1))];
    const double u = progress (t);
    for (int k = 0; k < kNumValues; ++k)
    {
        double v = cell.value[static_cast<size_t> (k)];
        const int s = cell.modSource[static_cast<size_t> (k)];
        const double d = cell.modDepth[static_cast<size_t> (k)];
        if (s != 0 && d != 0.0)
            v += d * modSource (s, u, ts);
        out[k] = clamp01 (v);
        // Relaxed order is enough because each value is shown on its own and guards no other data.
        liveValues[t][k].store (static_cast<float> (out[k]), std::memory_order_relaxed);
    }
}

// Works on a copy of the caller's spec, so what a type does not set, such as start, live and
// crossfade, comes through from it. That lets triggerTime build a new spec and controlWork refresh
// a running one with the same code.
TimeSpec SliceMachine::loopSpec (int type, const double* v, double c, TimeSpec spec) const noexcept
{
    spec.length = c;
    // Cleared first because the spec handed in may be one already running, whose settings would
    // otherwise linger.
    spec.pitch = spec.decay = spec.fade = spec.drift = spec.jitter = spec.fadeOut = spec.pan = 0.0;
    spec.keepPhase = spec.decayOverCell = false;
    // The ORDER speed applies to recorded material; live input is read at its natural rate.
    const double speed = spec.live ? 1.0 : orderRate;
    const double fs = sampleRate;
    auto p = [&] (int k) { return mappedValue (trackLoop, type, k, v[k]); };
    auto setMode = [&] (TimeMode m) { spec.mode = static_cast<uint8_t> (m); };

    switch (type)
    {
        case 1:  // Repeat
            setMode (TimeMode::Repeat);
            spec.rate = speed;
            // A cell of 12000 samples with a mapped value of 4 repeats a piece of 3000 samples.
            spec.repeatLength = spec.repeatEnd = c / p (0);
            spec.decay = p (1);
            spec.pitch = p (2);
            spec.fade = p (3);
            spec.pan = p (4);
            break;
        case 2:  // Roll
            setMode (TimeMode::Repeat);
            spec.rate = speed;
            // The piece length moves from one division to another: 12000 samples with values 4 and
            // 16 go from 3000 to 750.
            spec.repeatLength = c / p (0);
            spec.repeatEnd = c / p (1);
            spec.repeatCurve = p (2);
            spec.fade = p (3);
            spec.decay = p (4);
            break;
        case 3:  // Reverse
            setMode (TimeMode::Reverse);
            spec.repeatLength = c / p (0);
            // The value is in semitones, so 12 doubles the speed and -12 halves it.
            spec.rate = speed * std::exp2 (p (1) / 12.0);
            spec.decay = p (2);
            spec.fade = p (3);
            break;
        case 4:  // PingPong
            setMode (TimeMode::PingPong);
            spec.repeatLength = c / p (0);
            spec.decay = p (1);
            break;
        case 5:  // Speed
            setMode (TimeMode::Speed);
            spec.rate = speed * p (0);
            spec.curve = p (1);
            spec.loopLength = c;
            break;
        case 6:  // Stop
        case 7:  // Start
            setMode (type == 6 ? TimeMode::TapeStop : TimeMode::TapeStart);
            // The tape movement takes at least 4% of the cell, 480 of 12000 samples, so its length
            // cannot reach zero.
            spec.tapeLength = std::max (p (0), 0.04) * c;
            spec.curve = p (1);
            break;
        case 8:  // Scratch
            setMode (TimeMode::Scratch);
            spec.depth = p (0);
            spec.period = c / p (1);
            spec.curve = p (2);
            spec.dip = p (3);
            spec.drift = p (4);
            break;
        case 9:  // Stretch
            setMode (TimeMode::Granular);
            // A mapped value of 2 gives a stretch of 0.5, while Freeze below uses the same mode
            // with a stretch of 0.
            spec.stretch = 1.0 / p (0);
            // Converts milliseconds to samples: 50 ms at 48 kHz is 2400.
            spec.grainLength = p (1) * 0.001 * fs;
            spec.pitch = p (2);
            spec.jitter = p (3);
            spec.grains = static_cast<int32_t> (p (4));
            break;
        case 10:  // Freeze
            setMode (TimeMode::Granular);
            spec.stretch = 0.0;
            spec.grainLength = p (0) * 0.001 * fs;
            spec.pitch = p (1);
            spec.jitter = p (2);
            spec.fadeOut = p (3);
            spec.grains = static_cast<int32_t> (p (4));
            break;
        case 11:  // Buzz
        {
            setMode (TimeMode::Repeat);
            spec.rate = 1.0;
            // Turns a MIDI note number into the period of its pitch in samples. Note 69 is 440 Hz,
            // about 109.1 samples at 48 kHz. The piece length therefore follows the note and not
            // the cell length.
            const double g = fs / (440.0 * std::exp2 ((p (0) - 69.0) / 12.0));
            spec.repeatLength = g;
            spec.repeatEnd = g / std::exp2 (p (1) * 1.0001 / 12.0);
            spec.repeatCurve = 0.0;
            spec.fade = p (2);
            spec.decay = p (3);
            spec.keepPhase = true;
            spec.decayOverCell = true;
            break;
        }
        default:
            break;
    }
    return spec;
}

//==============================================================================
void SliceMachine::triggerTime (bool orderChanged, bool loopChanged) noexcept
{
    // Works in two parts: first choose the source, live or a ring position, from ORDER and freeze;
    // then decide whether the stage must restart and build its TimeSpec. The fired values are
    // used, so a rejected cell counts as absent.
    const int O = track[trackOrder].fired;
    const int P = track[trackLoop].fired;
    const auto& pat = playingPattern();
    const int steps = std::clamp (pat.steps, 1, kMaxSteps);
    const int cur = std::clamp (step, 0, kMaxSteps - 1);
    bool changed = false;

    if (O != 0)
    {
        // An ORDER cell that is merely continuing keeps its source and its start time.
        if (orderChanged)
        {
            orderRate = 1.0;
            orderStart = sampleClock;
            double v[kNumValues];
            values (trackOrder, v);
            const int type = track[trackOrder].type;
            const int k = static_cast<int> (mappedValue (trackOrder, type, 0, v[0]));
            orderRate = std::exp2 (mappedValue (trackOrder, type, 1, v[1]) / 12.0);

            bool srcLive = true;
            int64_t q = -1;
            if (O == 1)  // Slice
            {
                const int s = static_cast<int> (positiveMod (k, steps));
                // The current step has only just begun recording, so unless frozen it is played
                // live. Other numbers wrap into the pattern: 18 in 16 steps selects step 2.
                if (! (s == step && ! frozen))
                {
                    srcLive = false;
                    q = stepStart[static_cast<size_t> (s)];
                }
            }
            else if (O == 2 || O == 3)  // Back, Random
            {
                int n = k;
                if (O == 3)
                {
                    // Limits the reach to steps already played. The current step is counted in
                    // histCount, hence the -1: with 3 recorded and k = 8, n becomes 1 or 2.
                    const int m = frozen ? k : std::max (1, std::min (k, histCount - 1));
                    const uint32_t x = (static_cast<uint32_t> (pattern) * 0xc2b2ae3du + 0x4823032du)
                                     ^ (static_cast<uint32_t> (globalStep + stepOffset) * 0x9e3779b1u) ^ 0x09bb258eu;
                    n = static_cast<int> (hash32 (x) % static_cast<uint32_t> (std::max (m, 1))) + 1;
                }
                if (frozen)
                {
                    srcLive = false;
                    // History does not grow while frozen, so the count goes back through pattern
                    // steps instead: 3 back from step 1 of 16 is step 14.
                    q = stepStart[static_cast<size_t> (positiveMod (step - n, steps))];
                }
                else if (histCount > n)
                {
                    srcLive = false;
                    // stepWork has already entered the current step, so the newest entry is
                    // histCount - 1. With histCount 10 and n = 2 the index is 7, two steps before
                    // the current one at 9.
                    q = history[static_cast<size_t> (positiveMod (histCount - n - 1, 64))];
                }
            }

            bool found = false;
            if (! srcLive && usable (q))
            {
                // Shifts the start by up to 95% of a step: 0.5 on 12000 samples adds 5700. The
                // position is tested again because the shift can run past what has been recorded.
                q += static_cast<int64_t> (std::floor (clamp01 (v[2]) * stepSamples * 0.95));  // Offset
                if (usable (q))
                {
                    live = false;
                    sourcePos = static_cast<double> (q);
                    found = true;
                }
            }
            if (! found)
            {
                // Without a usable recording the cell plays the live input, and the rate returns
                // to 1 because live audio cannot be read faster than it arrives.
                live = true;
                orderRate = 1.0;
            }
        }
    }
    else if (frozen)
    {
        // Frozen without an ORDER cell: every step replays its own last recording.
        orderRate = 1.0;
        orderStart = sampleClock;
        // Forces a restart even when neither track changed, which makes each frozen step jump to
        // its own recording.
        changed = true;
        const int64_t q = stepStart[static_cast<size_t> (cur)];
        if (usable (q))
        {
            live = false;
            sourcePos = static_cast<double> (q);
        }
        else
        {
            live = true;
        }
    }
    else if (! live || orderChanged)
    {
        // The ORDER cell or the freeze has ended, so the stage returns to the live input.
        orderRate = 1.0;
        orderStart = sampleClock;
        live = true;
        changed = true;
    }

    bool loop = P != 0;
    // Nothing is written to the ring while frozen, so a loop started at the write position would
    // get no new material.
    if (frozen && live)
        loop = false;
    if (loop && ! loopChanged)
        return;  // a running LOOP keeps the source it started with
    changed = changed || loopChanged;
    if (! orderChanged && ! changed && ! loop)
        return;

    TimeSpec spec;
    spec.mode = static_cast<uint8_t> (TimeMode::Through);
    spec.live = live;
    // A recorded source is joined where its playback has got to, so a LOOP starting inside an
    // ORDER cell carries on from there. Example: source 50000, 1000 samples elapsed at rate 2
    // gives 52000.
    spec.start = live ? static_cast<double> (capture.written)
                      : static_cast<double> (sampleClock - orderStart) * orderRate + sourcePos;
    spec.rate = orderRate;
    spec.loopLength = stepSamples;
    spec.length = loop ? track[trackLoop].length : stepSamples;
    // The shorter of 20% of the step and 4 ms, but at least 8 samples. At 48 kHz a 6000-sample
    // step gets 192.
    spec.crossfade = std::max (8, static_cast<int> (std::floor (std::min (0.2 * stepSamples, 0.004 * sampleRate))));

    if (loop)
    {
        double v[kNumValues];
        values (trackLoop, v);
        spec = loopSpec (P, v, track[trackLoop].length, spec);
    }

    // The stage already passes the live input through, so a restart would only add a needless
    // crossfade.
    if (spec.isThroughLive() && time.isThrough())
        return;
    time.trigger (spec, std::max (spec.crossfade, 1));
}

//==============================================================================
void SliceMachine::stepWork (double position, bool continuous) noexcept
{
    // Set before anything else because the step record, the ORDER offset and the crossfade length
    // all depend on it.
    stepSamples = (stepEndBeat - stepStartBeat) * samplesPerBeat;
    frozen = freeze;

    if (! frozen && step >= 0 && step < kMaxSteps)
    {
        const auto s = static_cast<size_t> (step);
        // Kept because a freeze in mid-step needs the last complete recording of this step;
        // controlWork puts it back.
        prevStepStart[s] = stepStart[s];
        stepStart[s] = capture.written;
        stepLen[s] = stepSamples;
        // Masking with 63 wraps the index over the 64 entries, matching the modulo 64 with which
        // triggerTime reads them.
        history[static_cast<size_t> (histCount & 63)] = capture.written;
        ++histCount;
    }

    // Both results go into locals so that both evaluations run before the source is chosen.
    // triggerTime is called even when both are false, since a frozen step must still restart.
    const bool o = evaluate (trackOrder, position, continuous);
    const bool l = evaluate (trackLoop, position, continuous);
    triggerTime (o, l);

    if (evaluate (trackShape, position, continuous))
        triggerShape();
    // Relies on the FILTER, FX A and FX B track numbers being consecutive.
    for (int t = trackFilter; t <= trackFxB; ++t)
        if (evaluate (t, position, continuous))
            triggerTrack (t);
}

void SliceMachine::stopActions() noexcept
{
    // Clearing the states first makes the trigger calls below pass a type of 0, which tells the
    // stages that their cells have ended.
    for (auto& ts : track)
    {
        ts.type = 0;
        ts.fired = 0;
    }
    if (! time.isThrough())
        time.trigger (TimeSpec {}, std::max (8, static_cast<int> (std::floor (std::min (1e9, 0.004 * sampleRate)))));
    triggerShape();
    for (int t = trackFilter; t <= trackFxB; ++t)
        triggerTrack (t);
    live = true;
    frozen = freeze;
}

// Retriggers come first so that the values and smoother targets computed afterwards belong to the
// cells now running.
void SliceMachine::controlWork (double position) noexcept
{
    if (playing && recheck)
    {
        // Freeze, edits of the playing pattern, track switches and solo act within one control tick,
        // retriggering from the cell's head with the remaining length.
        bool freezeChanged = false;
        if (freeze != frozen)
        {
            frozen = freeze;
            freezeChanged = true;
            // The current step's recording is incomplete: the previous complete one stands for it.
            if (frozen && step >= 0 && step < kMaxSteps)
                stepStart[static_cast<size_t> (step)] = prevStepStart[static_cast<size_t> (step)];
        }

        // Types are compared, not fired values, so a cell rejected by its condition or chance is
        // left alone here.
        int expected[kNumTracks];
        for (int t = 0; t < kNumTracks; ++t)
            expected[t] = expectedType (t);

        // A change in any of the three re-evaluates both tracks, because ORDER and LOOP share one
        // source. The true flags then restart the stage from it whatever the evaluations returned.
        if (freezeChanged || expected[trackOrder] != track[trackOrder].type || expected[trackLoop] != track[trackLoop].type)
        {
            evaluate (trackOrder, position, false);
            evaluate (trackLoop, position, false);
            triggerTime (true, true);
        }
        if (expected[trackShape] != track[trackShape].type && evaluate (trackShape, position, false))
            triggerShape();
        for (int t = trackFilter; t <= trackFxB; ++t)
            if (expected[t] != track[static_cast<size_t> (t)].type && evaluate (t, position, false))
                triggerTrack (t);
    }
    recheck = false;

    // TIME values.
    double level = 1.0, mix = 1.0;
    if (track[trackOrder].fired != 0)
    {
        double v[kNumValues];
        values (trackOrder, v);
        // Maps 0..1 to -24..+12 dB, with unity gain at two thirds. Anything within 0.01 dB snaps
        // to exactly 1, which lets renderTime skip the multiplication.
        const double g = clamp01 (v[3]) * 36.0 - 24.0;  // Gain [dB]
        level = std::abs (g) < 0.01 ? 1.0 : std::pow (10.0, g / 20.0);
        mix = v[5];
    }
    if (track[trackLoop].fired != 0)
    {
        double v[kNumValues];
        values (trackLoop, v);
        // A running loop follows its modulated values without restarting.
        TimePlayer& a = time.activePlayer();
        TimeSpec s = loopSpec (track[trackLoop].fired, v, track[trackLoop].length, a.spec);
        // If the player runs another mode, for instance because a freeze suppressed the loop, its
        // spec is left untouched. Otherwise the fields that fix its source and extent are
        // restored, so just the modulated settings move.
        if (s.mode == a.spec.mode)
        {
            s.start = a.spec.start;
            s.length = a.spec.length;
            s.loopLength = a.spec.loopLength;
            s.live = a.spec.live;
            a.spec = s;
        }
        // When both cells run, the LOOP mix replaces the one from ORDER.
        mix = v[5];
    }
    timeMix.target = mix;
    // The ORDER gain applies to recorded material; when the cell fell back to live input the level
    // stays at 1.
    timeLevel.target = live ? 1.0 : level;

    shapeControl();
    filterControl();
    fxControl (trackFxA);
    fxControl (trackFxB);

    // Bit t stands for track t: ORDER and FX B running together give 1 + 32 = 33.
    uint32_t mask = 0;
    for (int t = 0; t < kNumTracks; ++t)
        if (track[static_cast<size_t> (t)].fired != 0)
            mask |= 1u << t;
    activeMask.store (mask, std::memory_order_relaxed);

    updateLoopPos();
}

void SliceMachine::updateLoopPos() noexcept
{
    // Finds the recorded step that contains the read position, taking the one that starts closest
    // before it. Example: step 3 recorded at 48000 with length 12000 and a read position of 51000
    // give 3.25. Without a match it stays -1.
    float pos = -1.0f;
    if (playing && ! time.isThrough())
    {
        const double r = time.activePlayer().lastPos;
        const int steps = std::clamp (playingPattern().steps, 1, kMaxSteps);
        double best = 1e18;
        for (int j = 0; j < steps; ++j)
        {
            const auto js = static_cast<size_t> (j);
            if (stepStart[js] < 0 || stepLen[js] <= 1.0)
                continue;
            const double d = r - static_cast<double> (stepStart[js]);
            if (d >= 0.0 && d < best && d < stepLen[js])
            {
                pos = static_cast<float> (j + d / stepLen[js]);
                best = d;
            }
        }
    }
    loopPos.store (pos, std::memory_order_relaxed);
}

//==============================================================================
void SliceMachine::renderTime (float* left, float* right, int n) noexcept
{
    // With plain pass-through and both smoothers at rest the block is left as it is, but it must
    // still be recorded for later ORDER and LOOP cells.
    if (! time.isFading() && time.isThrough() && timeMix.settled() && timeLevel.settled())
    {
        if (! frozen)
            capture.write (left, right, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // The input is copied first because the output is written into the same buffers.
        const float inL = left[i], inR = right[i];
        // Written before the tick, so the ring already holds the current sample when the stage
        // reads it.
        if (! frozen)
            capture.write (inL, inR);
        float wl, wr;
        time.tick (capture, inL, inR, wl, wr);
        const double lv = timeLevel.step();
        if (lv != 1.0)
        {
            wl = static_cast<float> (wl * lv);
            wr = static_cast<float> (wr * lv);
        }
        const auto m = static_cast<float> (timeMix.step());
        blend (left[i], right[i], wl, wr, m);
    }
}

//==============================================================================
void SliceMachine::triggerShape() noexcept
{
    const auto& ts = track[trackShape];
    // A fired value of 0 ends the cell. The start is a sampleClock value, and renderShape passes
    // the same clock so the stage can place its audio within the cell.
    shape.trigger (ts.fired, ts.start, ts.length);
}

void SliceMachine::triggerTrack (int t) noexcept
{
    const auto& ts = track[static_cast<size_t> (t)];
    if (t == trackShape)
    {
        triggerShape();
    }
    else if (t == trackFilter)
    {
        // The slope is a choice of mode: the stored value decides, its modulation does not.
        const auto& head = playingPattern().cell[trackFilter][static_cast<size_t> (std::clamp (ts.head, 0, kMaxSteps - 1))];
        filter.trigger (ts.fired, head.value[4]);
    }
    else if (t == trackFxA || t == trackFxB)
    {
        (t == trackFxA ? fxA : fxB).trigger (ts.fired, ts.length);
    }
}

void SliceMachine::shapeControl() noexcept
{
    // With no running cell the stage keeps its last settings, and liveValues keep what was last
    // published for the track.
    if (track[trackShape].fired == 0)
        return;
    double v[kNumValues];
    values (trackShape, v);
    shape.set (v);
}

void SliceMachine::filterControl() noexcept
{
    if (track[trackFilter].fired == 0)
        return;
    double v[kNumValues];
    values (trackFilter, v);
    filter.set (v, progress (trackFilter));
}

void SliceMachine::fxControl (int t) noexcept
{
    if (track[static_cast<size_t> (t)].fired == 0)
        return;
    double v[kNumValues];
    values (t, v);
    (t == trackFxA ? fxA : fxB).set (v, samplesPerBeat, progress (t));
}

void SliceMachine::renderShape (float* left, float* right, int n) noexcept
{
    shape.process (left, right, n, sampleClock);
}

void SliceMachine::renderFilter (float* left, float* right, int n) noexcept
{
    filter.process (left, right, n);
}

void SliceMachine::renderFx (int t, float* left, float* right, int n) noexcept
{
    (t == trackFxA ? fxA : fxB).process (left, right, n);
}

void SliceMachine::renderPiece (float* left, float* right, int n, double) noexcept
{
    // The stages work in place, each on the output of the one before. The ring therefore records
    // the signal where TIME stands in the order: with FILTER ahead of it, the captured audio is
    // already filtered.
    const auto& order = playingPattern().order;
    for (int k = 0; k < kNumStages; ++k)
    {
        switch (order[static_cast<size_t> (k)])
        {
            case stageTime:   renderTime (left, right, n); break;
            case stageShape:  renderShape (left, right, n); break;
            case stageFilter: renderFilter (left, right, n); break;
            case stageFxA:    renderFx (trackFxA, left, right, n); break;
            default:          renderFx (trackFxB, left, right, n); break;
        }
    }
}

} // namespace nib
