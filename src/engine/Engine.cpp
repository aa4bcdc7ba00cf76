/*
 * Runs the two machines, slice and paint, over each audio block and mixes their result with the
 * dry input. prepare copies the bank and sizes the scratch buffers, setParams sets targets and
 * switches, and process then cuts the block at MIDI events and hands each piece to renderChunk.
 * Both parameters and keys choose patterns by writing a machine's requested index, so the latest
 * writer wins. The beat clock, the held-key counts and the gain smoothers carry over from one
 * block to the next.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace nib
{

namespace
{

// A float is infinite or NaN exactly when all of its exponent bits are set.
constexpr uint32_t kExponentMask = 0x7f800000u;

// Bit tests instead of std::isfinite: they vectorise and survive any floating-point model.
inline bool nonFinite (float x) noexcept { return (std::bit_cast<uint32_t> (x) & kExponentMask) == kExponentMask; }

void replaceNonFinite (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = nonFinite (x[i]) ? 0.0f : x[i];
}

bool anyNonFinite (const float* x, int n) noexcept
{
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
        bad |= (std::bit_cast<uint32_t> (x[i]) & kExponentMask) == kExponentMask ? 1u : 0u;
    return bad != 0;
}

double finiteOr (double x, double fallback) noexcept { return std::isfinite (x) ? x : fallback; }

double dbToGain (double db) noexcept { return db == 0.0 ? 1.0 : std::pow (10.0, db / 20.0); }

// A gain smoother over both channels; skipped while it sits at unity.
void applyGain (Smoother& gain, float* left, float* right, int n) noexcept
{
    // Both must be 1: a value passing through unity on its way to another target still has to be
    // stepped.
    if (gain.value == 1.0 && gain.target == 1.0)
        return;
    if (gain.settled())
    {
        const auto g = static_cast<float> (gain.value);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
        return;
    }
    // One step per frame serves both channels, so a gain change never shifts the stereo balance.
    for (int i = 0; i < n; ++i)
    {
        const auto g = static_cast<float> (gain.step());
        left[i] *= g;
        right[i] *= g;
    }
}

// Soft limiter above -1 dBFS: a tanh knee between the threshold and full scale, never above 0 dBFS.
constexpr float kLimitThreshold = 0.8912509f;  // 10^(-1/20) in single precision
constexpr float kLimitSpan = 1.0f - kLimitThreshold;

void softLimit (float* x, int n) noexcept
{
    // Non-finite samples never get here (the output guard comes first), so four running maxima of the
    // magnitudes are the peak.
    float lanes[4] = {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            lanes[k] = std::max (lanes[k], std::abs (x[i + k]));
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    for (; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    if (peak <= kLimitThreshold)
        return;  // the usual case: nothing near full scale

    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        if (a <= kLimitThreshold)
            continue;
        // The knee starts at t = 0 with out equal to the threshold and a slope of 1, so it joins
        // the untouched range smoothly. A sample of 1.0 gives t = 1, tanh about 0.762 and an
        // output of about 0.974.
        const float t = (a - kLimitThreshold) / kLimitSpan;
        const double y = fastTanh (static_cast<double> (t));
        const auto out = static_cast<float> (kLimitThreshold + kLimitSpan * y);
        x[i] = x[i] < 0.0f ? -out : out;
    }
}

} // namespace

Engine::Engine() = default;

Engine::~Engine() = default;

void Engine::prepare (double newSampleRate, int samplesPerBlock, const Bank& bankToPlay)
{
    // The machines are pointed at this copy below, so the caller's bank need not outlive the call.
    bank = bankToPlay;
    silencedChunks = 0;
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    // This is also the length of the scratch buffers, so no chunk may be longer; process splits
    // larger blocks to fit.
    maxBlock = std::max (16, samplesPerBlock);

    slice.bank = &bank;
    paint.bank = &bank;
    slice.prepare (sampleRate);
    paint.prepare (sampleRate);

    for (auto* v : { &dryL, &dryR, &parL, &parR })
        v->assign (static_cast<size_t> (maxBlock), 0.0f);

    for (auto* s : { &inGainSm, &outGainSm, &mixSm })
        s->setTime (0.01, sampleRate);
    // Shares per sample for a 5 ms rise and a 50 ms fall: 1/240 and 1/2400 at 48 kHz. The max
    // keeps them from exceeding 1 at very low rates.
    activityRise = 1.0 / std::max (0.005 * sampleRate, 1.0);
    activityFall = 1.0 / std::max (0.05 * sampleRate, 1.0);

    reset();
}

void Engine::reset() noexcept
{
    slice.reset();
    paint.reset();
    activity = 0.0;
    firstBlock = true;
    clockPpq = 0.0;
    noteDown.fill (false);
    heldSlice = heldPaint = 0;
    // No valid pattern is -1, so the next setParams requests both patterns again.
    lastSlicePattern = lastPaintPattern = -1;
}

void Engine::setParams (const EngineParams& p) noexcept
{
    // Kept whole because process and applyEvent read the tempo, routing, MIDI mode and switches
    // from it later.
    params = p;

    inGainSm.target = dbToGain (finiteOr (p.inGain, 0.0));
    outGainSm.target = dbToGain (finiteOr (p.outGain, 0.0));
    mixSm.target = std::clamp (finiteOr (p.mix, 1.0), 0.0, 1.0);
    // After a reset the gains start at their targets instead of gliding there from old values.
    if (firstBlock)
    {
        inGainSm.value = inGainSm.target;
        outGainSm.value = outGainSm.target;
        mixSm.value = mixSm.target;
    }

    // Only a changed parameter makes a request. If the parameter stays at 3 and a key asks for
    // pattern 7, later calls with 3 leave the 7 in place.
    if (p.slicePattern != lastSlicePattern)
    {
        lastSlicePattern = p.slicePattern;
        slice.requested = std::clamp (p.slicePattern, 0, kNumPatterns - 1);
    }
    if (p.paintPattern != lastPaintPattern)
    {
        lastPaintPattern = p.paintPattern;
        paint.requested = std::clamp (p.paintPattern, 0, kNumPatterns - 1);
    }

    auto machineMix = [] (auto& machine, float value) {
        machine.mixSm.target = std::clamp (finiteOr (value, 1.0), 0.0, 1.0);
        if (machine.firstMix)
        {
            machine.mixSm.value = machine.mixSm.target;
            machine.firstMix = false;
        }
    };
    machineMix (slice, p.sliceMix);
    machineMix (paint, p.paintMix);

    slice.freeze = p.freeze;
    slice.mixMode = p.mixMode;
    paint.mixMode = p.mixMode;
    slice.sliceSolo = p.sliceSolo;
    slice.trackOn = p.sliceTrack;
    paint.paintSolo = p.paintSolo;
    paint.laneOn = p.lane;

    firstBlock = false;
}

void Engine::requestPattern (int machine, int pattern) noexcept
{
    const int index = std::clamp (pattern, 0, kNumPatterns - 1);
    if (machine == 0)
        slice.requested = index;
    else if (machine == 1)
        paint.requested = index;
}

void Engine::releaseAllKeys() noexcept
{
    noteDown.fill (false);
    heldSlice = heldPaint = 0;
}

void Engine::applyEvent (const MidiEvent& e) noexcept
{
    // Dropping the low four bits removes the channel, so notes from every channel are accepted.
    const int type = e.status & 0xF0;
    const int data1 = e.data1 & 0x7F;

    // Releasing works in every MIDI mode, so a key let go after the mode was switched off does not stay
    // held and keep a machine sounding in Hold mode later.
    if (type == 0xB0)
    {
        // Controllers 120 and 123 are All Sound Off and All Notes Off.
        if (data1 == 120 || data1 == 123)
            releaseAllKeys();
        return;
    }

    const bool noteOn = type == 0x90 && e.data2 > 0;
    // MIDI allows a note-on with velocity 0 to stand for a note-off.
    const bool noteOff = type == 0x80 || (type == 0x90 && e.data2 == 0);
    if (! noteOn && ! noteOff)
        return;

    int machine = -1, index = 0;
    if (data1 >= kSliceKeyLow && data1 < kSliceKeyLow + kNumPatterns)
        machine = 0, index = data1 - kSliceKeyLow;
    else if (data1 >= kPaintKeyLow && data1 < kPaintKeyLow + kNumPatterns)
        machine = 1, index = data1 - kPaintKeyLow;
    if (machine < 0)
        return;

    int32_t& held = machine == 0 ? heldSlice : heldPaint;
    auto& down = noteDown[static_cast<size_t> (data1)];

    if (noteOff)
    {
        // Held counts keys, not messages: a release without a press changes nothing, and a
        // repeated press counts once.
        if (down)
        {
            down = false;
            held = std::max (held - 1, 0);
        }
        return;
    }

    if (params.midiMode == midiOff)
        return;
    if (! down)
    {
        down = true;
        ++held;
    }
    // Also reached by a repeated note-on, which asks for its pattern again without raising the
    // count.
    requestPattern (machine, index);
}

void Engine::process (float* left, float* right, int n, const MidiEvent* events, int count,
                      const Transport& transport) noexcept
{
    if (! isPrepared())
    {
        // Nothing to run yet: hand back silence rather than touching unsized buffers.
        if (n > 0)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
        }
        return;
    }

    const double bpm = std::clamp (finiteOr (transport.hasBpm ? transport.bpm : params.tempo, 120.0), 20.0, 999.0);
    bool running = params.run == 1;
    // A playing host with a usable position sets the clock at each block. Otherwise the clock goes
    // on from its last value, and only if run is 1.
    if (transport.playing && transport.hasPpq && std::isfinite (transport.ppq))
    {
        clockPpq = transport.ppq;
        running = true;
    }

    int e = 0;
    if (n >= 1)
    {
        // At 120 bpm and 48 kHz this is 1/24000, so a beat lasts 24000 samples.
        const double beatsPerSample = bpm / (sampleRate * 60.0);
        BlockContext context;
        context.bpm = bpm;
        context.beatsPerSample = beatsPerSample;
        context.beatsPerBar = std::clamp (finiteOr (transport.beatsPerBar, 4.0), 1.0, 16.0);
        context.running = running;
        context.switchQuant = params.switchQuant;
        context.macros = params.macro.data();

        for (int pos = 0; pos < n;)
        {
            // Events must come in order of offset. Those due by pos are applied first, so the next
            // one lies beyond pos and each chunk has at least one sample. With n = 512, maxBlock =
            // 256 and events at 0 and 100, the chunks are 0-100, 100-356 and 356-512.
            while (e < count && events[e].offset <= pos)
                applyEvent (events[e++]);
            int end = e < count ? std::min (events[e].offset, n) : n;
            end = std::min (end, pos + maxBlock);

            context.ppq = clockPpq;
            // Worked out for each chunk, so in Hold mode a key takes effect at its own offset and
            // not at the block's start.
            const bool hold = params.midiMode == midiHold;
            slice.active = params.sliceOn && (! hold || heldSlice > 0);
            paint.active = params.paintOn && (! hold || heldPaint > 0);

            const int len = end - pos;
            renderChunk (left + pos, right + pos, len, context);

            if (running)
                clockPpq += len * beatsPerSample;
            pos = end;
        }
    }

    // Events at or past the block's end still count, even when n is 0; otherwise a lost note-off
    // would leave its key held.
    while (e < count)
        applyEvent (events[e++]);
}

void Engine::renderChunk (float* left, float* right, int n, const BlockContext& context) noexcept
{
    // Must precede the dry copy, which would otherwise carry a bad sample past the machines into
    // the mix.
    replaceNonFinite (left, n);
    replaceNonFinite (right, n);
    std::copy (left, left + n, dryL.data());
    std::copy (right, right + n, dryR.data());

    applyGain (inGainSm, left, right, n);

    switch (std::clamp (params.routing, 0, 2))
    {
        case routePaintFirst:
            paint.process (left, right, n, context);
            slice.process (left, right, n, context);
            break;
        case routeParallel:
            // Copied before slice runs, because it overwrites left and right in place and paint
            // must hear the same input.
            std::copy (left, left + n, parL.data());
            std::copy (right, right + n, parR.data());
            slice.process (left, right, n, context);
            paint.process (parL.data(), parR.data(), n, context);
            for (int i = 0; i < n; ++i)
            {
                // Halving the sum keeps the level: two machines that pass the input unchanged give
                // the input back.
                left[i] = (left[i] + parL[(size_t) i]) * 0.5f;
                right[i] = (right[i] + parR[(size_t) i]) * 0.5f;
            }
            break;
        default:
            slice.process (left, right, n, context);
            paint.process (left, right, n, context);
            break;
    }

    MixLaw::apply (dryL.data(), dryR.data(), left, right, n, mixSm, activity, activityRise, activityFall,
                   params.mixMode);
    applyGain (outGainSm, left, right, n);

    // Checked before the limiter, which would turn an infinity into full scale and hide it.
    if (anyNonFinite (left, n) || anyNonFinite (right, n))
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        // A bad value could live on in a machine's feedback, so both restart from a clean state.
        // Held keys and the clock are left alone, so playing resumes in time with the next chunk.
        slice.reset();
        paint.reset();
        ++silencedChunks;
        return;
    }

    if (params.safety)
    {
        softLimit (left, n);
        softLimit (right, n);
    }
}

} // namespace nib
