#include "engine/PaintMachine.h"

#include "engine/Conditions.h"
#include "engine/Hash.h"
#include "model/Blocks.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{

const PaintPattern defaultPaintPattern {};

inline double clamp01 (double x) noexcept { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }
inline double smoothstep (double x) noexcept { return (3.0 - 2.0 * x) * x * x; }

inline bool bitSet (uint32_t mask, int bit) noexcept { return bit >= 0 && bit < 32 && ((mask >> bit) & 1u) != 0; }

// Lane-mod source numbers.
enum ModSource : int
{
    srcOff = 0,
    srcSteps,
    srcSmoothSteps,
    srcSine,
    srcTri,
    srcSquare,
    srcSawUp,
    srcSawDown,
    srcPulse,
    srcRandom,
    srcRandomGlide,
    srcFollow,
    srcBlockUp,
    srcBlockDown,
    srcBlockArc,
    srcMacro1,
    srcMacro4 = srcMacro1 + 3
};

constexpr bool isBipolar (int src) noexcept
{
    return (src >= srcSine && src <= srcSawDown) || src == srcRandom || src == srcRandomGlide;
}

// The random value of a modulator cycle: depends only on the lane's modulator k and the cycle c.
inline uint32_t modHash (uint32_t c, uint32_t k) noexcept
{
    return hash32 ((c * 0x9e3779b1u) ^ (k * 0x85ebca77u + 0xc1cf3fc3u) ^ 0x4823032du);
}

// TAPE's Mode "Stop", "Start", "Stop+Go", "Ramp", "Wow" as time modes.
constexpr TimeMode kTapeModes[5] { TimeMode::TapeStop, TimeMode::TapeStart, TimeMode::StopGo, TimeMode::Ramp,
                                   TimeMode::Wow };

} // namespace

//==============================================================================
void PaintMachine::prepare (double newSampleRate)
{
    for (int i = 0; i < kTimeLanes; ++i)
    {
        ring[i].prepare (kRingSeconds * newSampleRate);
        time[i].prepare (newSampleRate);
    }
    pitchShift.prepare (newSampleRate);
    filter.prepare (newSampleRate);
    crush.prepare (newSampleRate);
    drive.prepare (newSampleRate);
    swirl.prepare (newSampleRate);
    ringMod.prepare (newSampleRate);
    resonator.prepare (newSampleRate);
    prism.prepare (newSampleRate);
    echo.prepare (newSampleRate);
    space.prepare (newSampleRate);
    wide.prepare (newSampleRate);

    level.attack = std::exp (-1.0 / (0.0003 * newSampleRate));
    level.release = std::exp (-1.0 / (0.12 * newSampleRate));
    level.detector = -120.0;
    for (Smoother* g : { &levelGainL, &levelGainR })
    {
        g->setTime (0.0005, newSampleRate);
        g->jumpTo (1.0);
    }

    resoTail = static_cast<int32_t> (0.2 * newSampleRate);
    prismTail = static_cast<int32_t> (3.1999999999999997 * newSampleRate);  // just below the echo's
    echoTail = static_cast<int32_t> (3.2 * newSampleRate);
    spaceTail = static_cast<int32_t> (0.6 * newSampleRate);

    for (auto& s : slots)
        s.prepare (newSampleRate);
    prepareBase (newSampleRate);
    resetState();
    reset();
}

void PaintMachine::reset() noexcept
{
    // Reads never reach frames older than the last clear, so forgetting them is enough; zeroing five
    // rings would stall the audio thread when the output guard resets the machine.
    for (int i = 0; i < kTimeLanes; ++i)
    {
        ring[i].clear();
        time[i].reset();
    }
    pitchShift.reset();
    filter.reset();
    crush.reset();
    drive.reset();
    swirl.reset();
    ringMod.reset();
    resonator.reset();
    prism.reset();
    echo.reset();
    space.reset();
    wide.reset();
    level.detector = -120.0;
    for (auto& s : slots)
        s.reset();
    resetBase();
    resetState();
}

void PaintMachine::resetState() noexcept
{
    for (auto& l : lanes)
        l = LaneState {};
    for (auto& s : laneStep)
        s.store (-1, std::memory_order_relaxed);
    levelGainL.jumpTo (1.0);
    levelGainR.jumpTo (1.0);
}

const PaintPattern& PaintMachine::patternAt (int index) const noexcept
{
    if (bank == nullptr)
        return defaultPaintPattern;
    return bank->paint[static_cast<size_t> (std::clamp (index, 0, kNumPatterns - 1))];
}

int PaintMachine::laneLength (int i) const noexcept
{
    return blocks::laneLength (playingPattern(), i);
}

bool PaintMachine::paintedNow (int i) const noexcept
{
    if (! laneOn[static_cast<size_t> (i)] || (paintSolo != 0 && ! bitSet (static_cast<uint32_t> (paintSolo), i))
        || step < 0)
        return false;
    const int s = laneStepOf (laneLength (i));
    return blocks::painted (playingPattern().lane[static_cast<size_t> (i)], s);
}

//==============================================================================
void PaintMachine::stepWork (double position, bool continuous) noexcept
{
    for (int i = 0; i < kNumLanes; ++i)
        evaluate (i, position, continuous);
}

void PaintMachine::stopActions() noexcept
{
    for (int i = 0; i < kNumLanes; ++i)
    {
        if (lanes[i].running)
            release (i);
        lanes[i].skipped = false;
        laneStep[i].store (-1, std::memory_order_relaxed);
    }
}

void PaintMachine::controlWork (double position) noexcept
{
    uint32_t mask = 0;
    for (int i = 0; i < kNumLanes; ++i)
    {
        // A lane enabled, unsoloed or painted while its step plays starts with what is left of its block;
        // one disabled, soloed away or erased ends.
        if (playing && recheck)
        {
            const bool state = lanes[i].running || lanes[i].skipped;
            if (state != paintedNow (i))
                evaluate (i, position, false);
        }
        if (lanes[i].running)
        {
            mask |= 1u << i;
            setLane (i, position);
        }
    }
    recheck = false;
    activeMask.store (mask, std::memory_order_relaxed);
}

void PaintMachine::renderPiece (float* left, float* right, int n, double) noexcept
{
    // Effect lanes that would leave the signal and their own state untouched are not visited at all
    // (the PITCH lane always is: its ring keeps recording).
    uint32_t done = 0;
    for (int i = laneLevel; i < kNumLanes; ++i)
    {
        bool still = slots[i].quiet();
        if (i == laneLevel)
            still = still && levelGainL.value == 1.0 && levelGainR.value == 1.0;
        else if (i == laneFilter)
            still = still && ! filter.crossfading() && filter.activeMode() == -1;
        done |= still ? 1u << i : 0u;
    }

    // Each lane runs exactly once per piece, in the pattern's order; an order that repeats or misses a
    // lane cannot make a ring record a frame twice or skip one.
    const auto& order = playingPattern().order;
    for (const uint8_t o : order)
    {
        const int i = o;
        if (i < kNumLanes && ! bitSet (done, i))
        {
            done |= 1u << i;
            processLane (i, left, right, n);
        }
    }
    for (int i = 0; i < kNumLanes && done != 0xffffu; ++i)
        if (! bitSet (done, i))
        {
            done |= 1u << i;
            processLane (i, left, right, n);
        }
}

//==============================================================================
void PaintMachine::evaluate (int i, double now, bool continuous) noexcept
{
    const auto& pat = playingPattern();
    const auto& lane = pat.lane[static_cast<size_t> (i)];
    auto& st = lanes[i];

    const int L = laneLength (i);
    const int s = laneStepOf (L);
    laneStep[i].store (s, std::memory_order_relaxed);

    if (! paintedNow (i))
    {
        if (st.running)
            release (i);
        st.skipped = false;
        return;
    }

    int head = s;
    if (continuous && (st.running || st.skipped))
    {
        if (! blocks::startsBlock (lane, s))
            return;  // the block goes on (a skipped one stays silent)
    }
    else
    {
        head = blocks::firstStep (lane, s);
    }

    const int64_t pass = passOf (L);
    const uint32_t owner = static_cast<uint32_t> (pattern) + 17u * static_cast<uint32_t> (i);
    const bool passes = conditionPasses (lane.cond[static_cast<size_t> (head)], pass)
                        && chancePasses (lane.chance[static_cast<size_t> (head)], owner, head, pass);
    if (! passes)
    {
        if (st.running)
            release (i);
        st.skipped = true;
        return;
    }

    st.running = true;
    st.skipped = false;
    st.head = head;
    st.start = sampleClock;
    st.startBeat = now;

    // The block ends at the next start bit, unpainted step or the end of the lane.
    const int n = blocks::length (lane, head, L - head);

    const int64_t e = globalStep + head + n - s;  // global step at which the block ends
    const double endBeat = StepGrid::of (pat.rate, pat.swing).start (e);
    const double samples = std::round ((endBeat - now) / beatsPerSample * 256.0) / 256.0;
    st.length = std::max (16.0, samples);

    double v[kNumValues];
    values (i, now, v);

    if (i < kTimeLanes)
    {
        TimeSpec base;
        base.start = static_cast<double> (ring[i].written);
        base.length = st.length;
        base.crossfade = static_cast<int32_t> (std::max (8.0, std::trunc (std::min (0.2 * st.length, 0.004 * sampleRate))));
        const TimeSpec spec = timeSpec (i, v, base);
        if (! (spec.isThroughLive() && time[i].isThrough()))
            time[i].trigger (spec, std::max (1, spec.crossfade));
        slots[i].setMix (v[5]);
    }
    else
    {
        // Effect lanes: the unit fades in through its slot (the filter cross-fades by mode instead).
        wakeUnit (i);
        if (i != laneFilter)
            slots[i].open();
        slots[i].setMix (v[5]);
        setLane (i, now);
    }
}

void PaintMachine::release (int i) noexcept
{
    lanes[i].running = false;
    if (i < kTimeLanes)
    {
        if (! time[i].isThrough())
        {
            const TimeSpec spec = releaseSpec();
            time[i].trigger (spec, spec.crossfade);
        }
    }
    else if (i == laneFilter)
    {
        filter.setMode (-1);  // its own crossfade fades the filtered sound out
    }
    else
    {
        slots[i].close();  // the unit fades out over 3 ms and its tail rings on
    }
}

TimeSpec PaintMachine::releaseSpec() const noexcept
{
    TimeSpec spec;
    spec.crossfade = static_cast<int32_t> (std::max (8.0, std::trunc (std::min (1e9, 0.004 * sampleRate))));
    return spec;
}

//==============================================================================
void PaintMachine::values (int i, double now, double* out) noexcept
{
    const auto& lane = playingPattern().lane[static_cast<size_t> (i)];
    for (int k = 0; k < kNumValues; ++k)
        out[k] = lane.value[static_cast<size_t> (k)];

    for (int m = 0; m < kNumLaneMods; ++m)
    {
        const auto& mod = lane.mod[static_cast<size_t> (m)];
        if (mod.src == srcOff || mod.depth == 0.0f)
            continue;

        const int src = std::min<int> (mod.src, srcMacro4);
        const double o = modSource (i, m, mod, now);
        double& d = out[std::min<int> (mod.dst, kNumValues - 1)];
        const double depth = mod.depth;
        if ((mod.flags & LaneMod::absolute) != 0)
        {
            const double a = isBipolar (src) ? o * 0.5 + 0.5 : o;
            d += (a - d) * std::abs (depth);
        }
        else
        {
            const double x = (src == srcSteps || src == srcSmoothSteps) ? 2.0 * o - 1.0 : o;
            d = clamp01 (d + depth * x);
        }
    }

    for (int k = 0; k < kNumValues; ++k)
        liveValues[i][k].store (static_cast<float> (out[k]), std::memory_order_relaxed);
}

double PaintMachine::modSource (int i, int m, const LaneMod& mod, double now) const noexcept
{
    const int src = std::min<int> (mod.src, srcMacro4);
    const auto& st = lanes[i];

    switch (src)
    {
        case srcSteps:
        case srcSmoothSteps:
        {
            const int L = laneLength (i);
            const int s = laneStepOf (L);
            const double here = mod.v[static_cast<size_t> (s)];
            if (src == srcSteps)
                return here;
            const double next = mod.v[static_cast<size_t> ((s + 1) % L)];
            const double q = clamp01 ((now - stepStartBeat) / std::max (stepEndBeat - stepStartBeat, 1e-9));
            return here + (next - here) * smoothstep (q);
        }
        case srcFollow:
            return clamp01 (20.0 * std::log10 (std::max (follower, 1e-12)) / 42.0 + 1.0);
        case srcBlockUp:
        case srcBlockDown:
        case srcBlockArc:
        {
            const double b = static_cast<double> (sampleClock - st.start) / st.length;
            if (src == srcBlockUp)
                return clamp01 (b);
            if (src == srcBlockDown)
                return b < 0.0 ? 1.0 : 1.0 - std::min (b, 1.0);
            const double c = clamp01 (b);
            return 4.0 * c * (1.0 - c);
        }
        default:
            break;
    }

    if (src >= srcMacro1)
        return macroSm[src - srcMacro1].value;

    // Cycle sources: the phase runs from quarter note 0, or from the block's start when retriggered.
    const double origin = (mod.flags & LaneMod::retrigger) != 0 ? st.startBeat : 0.0;
    const double cycles = (now - origin) / modRateBeats (std::min<int> (mod.rate, 7)) + 1e-9;
    const double c = std::floor (cycles);
    double ph = cycles - c;
    if (! (ph < 1.0))
        ph = 0.0;

    switch (src)
    {
        case srcSine:     return std::sin (kTwoPi * ph);
        case srcTri:      return ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph;
        case srcSquare:   return ph < 0.5 ? 1.0 : -1.0;
        case srcSawUp:    return 2.0 * ph - 1.0;
        case srcSawDown:  return 1.0 - 2.0 * ph;
        case srcPulse:    return ph < 0.25 ? 1.0 : 0.0;
        case srcRandom:
        case srcRandomGlide:
        {
            // The cycle count passes 2^32 at large host positions: take it as a 64-bit integer first
            // and keep its low 32 bits (a direct conversion of such a double is undefined).
            const auto cycle = static_cast<uint32_t> (static_cast<int64_t> (c));
            const auto k = static_cast<uint32_t> (7 * i + m);
            const double h0 = modHash (cycle, k);
            if (src == srcRandom)
                return 2.0 * h0 / 4294967296.0 - 1.0;
            // The glide's difference is signed: a wrapping unsigned difference would jump the wrong way.
            const double h1 = modHash (cycle + 1u, k);
            return 2.0 * (h0 + (h1 - h0) * smoothstep (clamp01 (ph))) / 4294967296.0 - 1.0;
        }
        default:
            return 0.0;
    }
}

//==============================================================================
TimeSpec PaintMachine::timeSpec (int i, const double* v, TimeSpec base) const noexcept
{
    const auto& info = laneInfo (i);
    double p[kNumValues];
    for (int k = 0; k < kNumValues; ++k)
        p[k] = mapValue (info.param[static_cast<size_t> (k)].fmt, v[k]);

    const auto division = [this] (double x) {
        const int d = static_cast<int> (std::clamp (std::trunc (x), 0.0, 15.0));
        return std::max (8.0, divisionBeats (d) * samplesPerBeat);
    };

    TimeSpec s = base;
    s.pan = 0.0;
    switch (i)
    {
        case laneStutter:  // Size, Accel, Pitch, Decay, Pan
            s.mode = static_cast<uint8_t> (TimeMode::Repeat);
            s.repeatLength = division (p[0]);
            s.repeatEnd = std::exp2 (-2.0 * p[1]) * s.repeatLength;
            s.repeatCurve = 0.0;
            s.pitch = p[2];
            s.decay = p[3];
            s.pan = p[4];
            s.fade = 0.08;
            break;
        case laneReverse:  // Size, Tune, Decay, Smooth
            s.mode = static_cast<uint8_t> (TimeMode::Reverse);
            s.repeatLength = division (p[0]);
            s.rate = std::exp2 (p[1] / 12.0);
            s.decay = p[2];
            s.fade = p[3];
            break;
        case laneStretch:  // Speed, Grain, Density, Pitch, Jitter
            s.mode = static_cast<uint8_t> (TimeMode::Granular);
            s.stretch = p[0];
            s.grainLength = p[1] * 0.001 * sampleRate;
            s.grains = static_cast<int32_t> (std::trunc (p[2]));
            s.pitch = p[3];
            s.jitter = p[4];
            s.spread = p[4];
            break;
        case laneScratch:  // Depth, Rate, Curve, Cut, Drift
            s.mode = static_cast<uint8_t> (TimeMode::Scratch);
            s.depth = p[0];
            s.period = division (p[1]);
            s.curve = p[2];
            s.dip = p[3];
            s.drift = p[4];
            break;
        case laneTape:  // Mode, Time, Curve, Start, End
        {
            const int mode = static_cast<int> (std::clamp (std::trunc (p[0]), 0.0, 4.0));
            s.mode = static_cast<uint8_t> (kTapeModes[mode]);
            s.tapeLength = s.period = division (p[1]);
            s.curve = p[2];
            s.depth = clamp01 (std::abs (p[3]) * 0.5);
            s.rampFrom = p[3];
            s.rampTo = p[4];
            break;
        }
        default:
            break;
    }
    return s;
}

void PaintMachine::setLane (int i, double now) noexcept
{
    double v[kNumValues];
    values (i, now, v);
    slots[i].mixTarget = v[5];

    if (i < kTimeLanes)
    {
        // The running player follows its modulated values without restarting; a new mode (TAPE's Mode
        // moved during a block) waits for the next block.
        auto& player = time[i].activePlayer();
        const TimeSpec spec = timeSpec (i, v, player.spec);
        if (spec.mode == player.spec.mode)
        {
            const TimeSpec kept = player.spec;
            player.spec = spec;
            player.spec.start = kept.start;
            player.spec.length = kept.length;
            player.spec.loopLength = kept.loopLength;
            player.spec.live = kept.live;
        }
    }
    else
    {
        setUnit (i, v);
    }
}

//==============================================================================
void PaintMachine::processLane (int i, float* left, float* right, int n) noexcept
{
    switch (i)
    {
        case laneStutter:
        case laneReverse:
        case laneStretch:
        case laneScratch:
        case laneTape:
            processTimeLane (i, left, right, n);
            break;
        case lanePitch:
        {
            // The ring keeps recording what the slot does not hand to the unit, so a new block starts
            // from recent audio.
            const int k = slots[i].insert (pitchShift, left, right, n);
            pitchShift.record (left + k, right + k, n - k);
            break;
        }
        case laneLevel: processLevel (left, right, n); break;
        case laneFilter: processFilter (left, right, n); break;
        case laneCrush: slots[i].insert (crush, left, right, n); break;
        case laneDrive: slots[i].insert (drive, left, right, n); break;
        case laneSwirl: slots[i].insert (swirl, left, right, n); break;
        case laneRing: slots[i].insert (ringMod, left, right, n); break;
        case laneReso: slots[i].send (resonator, left, right, n, resoTail); break;
        case lanePrism: slots[i].send (prism, left, right, n, prismTail); break;
        case laneEcho: slots[i].send (echo, left, right, n, echoTail); break;
        case laneSpace: slots[i].send (space, left, right, n, spaceTail); break;
        default: break;
    }
}

void PaintMachine::processTimeLane (int i, float* left, float* right, int n) noexcept
{
    auto& stage = time[i];
    auto& rec = ring[i];
    if (! stage.isFading() && stage.isThrough())
    {
        rec.write (left, right, n);
        return;
    }

    auto& slot = slots[i];
    for (int j = 0; j < n; ++j)
    {
        const float inL = left[j], inR = right[j];
        rec.write (inL, inR);
        float outL, outR;
        stage.tick (rec, inL, inR, outL, outR);
        slot.stepMix();
        const auto f = static_cast<float> (slot.mix);
        blend (left[j], right[j], outL, outR, f);
    }
}

//==============================================================================
// Effect lanes

double PaintMachine::divisionSeconds (double division) const noexcept
{
    const int d = static_cast<int> (std::clamp (std::trunc (division), 0.0, 15.0));
    return divisionBeats (d) * samplesPerBeat / sampleRate;
}

void PaintMachine::wakeUnit (int i) noexcept
{
    const bool closed = slots[i].gate == 0.0;  // not heard at all: start from a cleared state
    switch (i)
    {
        case lanePitch:
            if (closed)
                pitchShift.wake();  // grains at rest; the ring keeps its contents
            break;
        case laneLevel:
            if (closed)
            {
                level.detector = -120.0;
                wide.reset();
            }
            break;
        case laneCrush:
            if (closed)
                crush.reset();
            break;
        case laneDrive:
            if (closed)
                drive.reset();
            break;
        case laneSwirl:
            swirl.start (closed);
            break;
        case laneRing:
            if (closed)
                ringMod.snap = true;
            ringMod.phaseL = ringMod.phaseR = ringMod.lfoPhase = 0.0;
            break;
        case lanePrism:
            prism.drawOffsets();
            break;
        default:  // FILTER, RESO, ECHO and SPACE carry on as they are
            break;
    }
}

void PaintMachine::setUnit (int i, const double* v) noexcept
{
    const auto& info = laneInfo (i);
    double P[5];
    for (int k = 0; k < 5; ++k)
        P[k] = mapValue (info.param[static_cast<size_t> (k)].fmt, v[k]);
    const auto truncated = [] (double x) noexcept { return static_cast<int32_t> (std::clamp (std::trunc (x), -1.0e9, 1.0e9)); };

    switch (i)
    {
        case lanePitch:  // Shift, Fine, Grain, Detune, Feedback
            pitchShift.set (P[0] + 0.01 * P[1], P[2], P[3], P[4]);
            break;
        case laneLevel:  // Rate, Duty, Smooth, Comp, Width
        {
            level.duty = P[1];
            level.smooth = P[2];
            level.period = std::max (16.0, divisionBeats (std::clamp (truncated (P[0]), 0, 15)) * samplesPerBeat);
            const double c = clamp01 (P[3]);
            level.threshold = -30.0 * c;
            level.ratio = 1.0 + 7.0 * c;
            level.makeup = (1.0 - 1.0 / level.ratio) * level.threshold * -0.4;
            level.compOn = P[3] > 0.001;
            wide.setTargets (P[4], 0.0);
            break;
        }
        case laneFilter:  // Type, Freq, Reso, Drive, Spread
        {
            const int32_t m = truncated (P[0]);
            filter.setMode (m);
            const double x1 = clamp01 (v[1]);
            if (m == MultiFilter::kVowel)
            {
                filter.set (4.0 * x1, 4.0 * x1, P[2], P[4]);  // vowel position and formant shift [octaves]
            }
            else
            {
                const double f = m == MultiFilter::kComb ? 30.0 * std::pow (400.0 / 3.0, x1) : P[1];
                filter.set (f * std::exp2 (-P[4] / 2.0), f * std::exp2 (P[4] / 2.0), P[2], P[3]);
            }
            break;
        }
        case laneCrush:  // Bits, Rate, Jitter, Tone, Spread (the left/right skew)
            crush.set (P[0], P[1], P[2], P[3], P[4]);
            break;
        case laneDrive:  // Type, Amount, Bias, Tone, Level
            drive.set (truncated (P[0]), P[1], P[2], P[3], P[4]);
            break;
        case laneSwirl:  // Type, Rate, Depth, Feedback, Spread
            swirl.mode = truncated (P[0]);
            swirl.lfoStep = P[1] / swirl.sampleRate;
            swirl.spread = 0.5 * P[4];
            swirl.setModulation (P[2], std::clamp (P[3], -1.0, 1.0));
            break;
        case laneRing:  // Freq, Wave, LFO Rate, LFO Depth, Drive
        {
            const double fs = ringMod.sampleRate;
            const double f = P[0] < 0.5 ? 0.5 : std::min (P[0], 0.45 * fs);
            ringMod.wave = truncated (P[1]);
            ringMod.shapeAmount = 1.0;
            ringMod.shapeNorm = 1.3130352854965028;  // 1 / fastTanh (1)
            ringMod.lfoStep = P[2] / fs;
            ringMod.lfoDepth = 2.0 * clamp01 (P[3]);
            ringMod.setTargets (f, f, 1.0 + 15.0 * P[4] * P[4]);
            break;
        }
        case laneReso:  // Note, Chord, Decay, Tone, Spread
            resonator.set (truncated (P[0]), truncated (P[1]), P[2], P[3], P[4]);
            break;
        case lanePrism:  // Time, Spread, Feedback, Tilt, Scatter
            prism.set (divisionSeconds (P[0]), P[1], P[2], P[3], P[4]);
            break;
        case laneEcho:  // Time, Feedback, Tone, Cross, Spread
            echo.set (divisionSeconds (P[0]), P[1], P[2], P[3], P[4]);
            break;
        case laneSpace:  // Size, Decay, Tone, Pre, Width
            space.set (P[0], P[1], P[2], P[3], P[4]);
            break;
        default:
            break;
    }
}

void PaintMachine::processFilter (float* left, float* right, int n) noexcept
{
    Slot& slot = slots[laneFilter];
    if (! filter.crossfading() && filter.activeMode() == -1)
    {
        slot.stepMix (n);  // off and settled: the signal is untouched
        return;
    }

    alignas (16) float wetL[Slot::kMaxPiece];
    alignas (16) float wetR[Slot::kMaxPiece];
    std::copy (left, left + n, wetL);
    std::copy (right, right + n, wetR);
    filter.process (wetL, wetR, n);
    for (int j = 0; j < n; ++j)
    {
        slot.stepMix();
        const auto f = static_cast<float> (slot.mix);
        blend (left[j], right[j], wetL[j], wetR[j], f);
    }
}

namespace
{

// The LEVEL lane's compressor and width as one in-place unit for its slot.
struct LevelInsert
{
    PaintMachine::LevelState& level;
    Wide& wide;

    void process (float* left, float* right, int n) noexcept
    {
        if (level.compOn)
        {
            const double slope = 1.0 - 1.0 / level.ratio;
            for (int j = 0; j < n; ++j)
            {
                // The floor is added in double: in float it would be lost on any level above -30 dBFS.
                const double x = static_cast<double> (std::max (std::abs (left[j]), std::abs (right[j]))) + 1e-9;
                const double xdB = 20.0 * std::log10 (std::max (x, 1e-12));
                level.detector = xdB + (level.detector - xdB) * (xdB > level.detector ? level.attack : level.release);
                const double o = level.detector - level.threshold;
                double r = 0.0;  // gain reduction with a 6 dB soft knee [dB]
                if (o > 3.0)
                    r = o * slope;
                else if (o > -3.0)
                    r = slope * (o + 3.0) * (o + 3.0) / 12.0;
                const auto gain = static_cast<float> (std::pow (10.0, (level.makeup - r) / 20.0));
                left[j] *= gain;
                right[j] *= gain;
            }
        }
        wide.process (left, right, n);
    }
};

} // namespace

void PaintMachine::processLevel (float* left, float* right, int n) noexcept
{
    Slot& slot = slots[laneLevel];

    // Rhythmic gate on the lane's signal: each period from the block's start is open for the duty share
    // at its start, with linear edges, and closed (gain 1 - mix x gate) for the rest.
    const bool open = level.duty >= 0.999 && levelGainL.value == 1.0 && levelGainR.value == 1.0
                      && levelGainL.target == 1.0;
    const bool idle = slot.gate == 0.0 && slot.gateTarget == 0.0 && levelGainL.value == 1.0
                      && levelGainR.value == 1.0;
    if (! open && ! idle)
    {
        const double d = std::clamp (level.duty, 0.03, 1.0);
        const double e = std::max (0.001, 0.5 * level.smooth * d);
        double g = slot.gate, m = slot.mix;
        double w = 1.0;
        const int64_t elapsed = sampleClock - lanes[laneLevel].start;
        for (int j = 0; j < n; ++j)
        {
            // Copies of the slot's gate and mix: the slot itself steps them once more below.
            if (g < slot.gateTarget)
                g = std::min (g + slot.gateStep, slot.gateTarget);
            else if (g > slot.gateTarget)
                g = std::max (g - slot.gateStep, slot.gateTarget);
            const double dm = slot.mixTarget - m;
            m = std::abs (dm) < 1e-7 ? slot.mixTarget : m + dm * slot.mixCoef;

            double a = 0.0;
            if (d < 0.999)
            {
                const double x = static_cast<double> (elapsed + j) / level.period;
                double ph = x - std::floor (x);
                if (! (ph < 1.0))
                    ph = 0.0;
                a = ph >= d ? -1.0 : clamp01 (std::min (ph, d - ph) / e) - 1.0;
            }
            w = 1.0 + m * g * a;
            levelGainL.target = levelGainR.target = w;
            left[j] = static_cast<float> (left[j] * levelGainL.step());
            right[j] = static_cast<float> (right[j] * levelGainR.step());
        }
    }

    LevelInsert unit { level, wide };
    slot.insert (unit, left, right, n);
}

} // namespace nib
