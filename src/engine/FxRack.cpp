/*
 * Runs the effects of one track: a cell start picks the effect that opens, live values steer it,
 * and audio then passes through a fixed chain. The order of calls is prepare once, trigger for
 * each cell, set for its values and process for each piece. They share type, which tells set whose
 * unit to write, and quiet, which process raises once no slot is busy and trigger and set lower
 * again. An effect that was left keeps its last settings while its slot closes, because set
 * touches only the current one.
 */
#include "engine/FxRack.h"

#include "model/Catalogue.h"
#include "model/Formats.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
constexpr int kFxTrack = 4;  // FX A and FX B share one catalogue table

// Raises carrier frequencies below 0.5 Hz and keeps them under the oscillator's limit.
double ringLimit (double f, double fs) noexcept
{
    // At 48 kHz the ceiling is 21600 Hz, a little under the Nyquist frequency of 24000 Hz; zero
    // and negative frequencies come out as 0.5 Hz.
    return f < 0.5 ? 0.5 : std::min (f, 0.45 * fs);
}
} // namespace

// Turns a fixed time per effect into whole samples: at 48 kHz Space gets 28800 and Reso 9600.
// Types other than the four sends get 0.
int FxRack::tailSamples (int32_t fxType, double fs) noexcept
{
    switch (fxType)
    {
        case fx::kEcho: return static_cast<int> (fs * 3.2);
        case fx::kSpace: return static_cast<int> (fs * 0.6);
        case fx::kReso: return static_cast<int> (fs * 0.2);
        // Just below 3.2: at 8, 16 and 32 kHz one sample shorter than the echo's tail.
        case fx::kPrism: return static_cast<int> (fs * 3.1999999999999997);
        default: return 0;
    }
}

void FxRack::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    echo.prepare (sampleRate);
    space.prepare (sampleRate);
    drive.prepare (sampleRate);
    ringMod.prepare (sampleRate);
    freqShift.prepare (sampleRate);
    phaser.prepare (sampleRate);
    flanger.prepare (sampleRate);
    chorus.prepare (sampleRate);
    pitchShift.prepare (sampleRate);
    resonator.prepare (sampleRate);
    crush.prepare (sampleRate);
    dust.prepare (sampleRate);
    synth.prepare (sampleRate);
    wide.prepare (sampleRate);
    grain.prepare (sampleRate);
    prism.prepare (sampleRate);
    for (Slot& s : slots)
        s.prepare (sampleRate);
    type = fx::kNone;
    quiet = false;
}

void FxRack::reset() noexcept
{
    echo.reset();
    space.reset();
    drive.reset();
    ringMod.reset();
    freqShift.reset();
    phaser.reset();
    flanger.reset();
    chorus.reset();
    pitchShift.reset();
    resonator.reset();
    crush.reset();
    dust.reset();
    synth.reset();
    wide.reset();
    grain.reset();
    prism.reset();
    for (Slot& s : slots)
        s.reset();
    // Without a type, set returns at once until the next trigger chooses one.
    type = fx::kNone;
    quiet = false;
}

void FxRack::trigger (int32_t newType, double cellSamples) noexcept
{
    quiet = false;
    // An unknown type, such as 17, becomes 0 before it serves as an index into slots.
    if (newType < fx::kNone || newType >= fx::kNumTypes)
        newType = fx::kNone;

    // Only the gate targets are written here, so the gate read below still tells whether the new
    // type was audible before this cell.
    for (int k = 1; k < fx::kNumTypes; ++k)
        slots[k].gateTarget = k == newType ? 1.0 : 0.0;
    type = newType;

    // A unit that is not being heard starts from a cleared state; one still sounding carries on
    // without a click.
    const bool closed = slots[newType].gate == 0.0;
    switch (newType)
    {
        case fx::kDrive:
            if (closed)
                drive.reset();
            break;
        case fx::kRing:
            if (closed)
                ringMod.snap = true;
            // The phases restart at each ring cell, even when the previous one still sounds.
            ringMod.phaseL = ringMod.phaseR = ringMod.lfoPhase = 0.0;
            break;
        case fx::kShift:
            if (closed)
                freqShift.reset();
            break;
        case fx::kPhase:
        case fx::kFlange:
        case fx::kChorus:
            (newType == fx::kPhase ? phaser : (newType == fx::kFlange ? flanger : chorus)).start (closed);
            break;
        case fx::kPitch:
            if (closed)
                pitchShift.wake();
            break;
        case fx::kCrush:
            if (closed)
                crush.reset();
            break;
        case fx::kDust:
            if (closed)
                dust.reset();
            break;
        case fx::kWide:
            if (closed)
                wide.reset();
            break;
        case fx::kSynth:
            // Restarted even while it sounds: process runs the synth outside the slots, so a gate
            // says nothing about whether it is heard.
            synth.restart (cellSamples);
            break;
        case fx::kGrain:
            if (closed)
                grain.wake();
            break;
        case fx::kPrism:
            prism.drawOffsets();
            break;
        default:  // Echo, Space and Reso carry on as they are
            break;
    }
}

void FxRack::set (const double* values, double samplesPerBeat, double cellProgress) noexcept
{
    // Returning before quiet is lowered lets a track without an effect stay on the short path of
    // process.
    if (type == fx::kNone)
        return;

    quiet = false;
    // The sixth value is the mix and skips the catalogue mapping, which covers the first five;
    // Synth also takes it unmapped as its level.
    slots[type].setMix (values[5]);

    const CellInfo& info = cellInfo (kFxTrack, type);
    double P[5];
    for (int k = 0; k < 5; ++k)
        P[k] = mapValue (info.param[static_cast<size_t> (k)].fmt, values[k]);
    // The clamp keeps the cast within the int32_t range. Fractions are cut toward zero, so 2.9
    // gives 2.
    auto truncated = [] (double v) noexcept { return static_cast<int32_t> (std::clamp (v, -1.0e9, 1.0e9)); };
    // At 120 BPM and 48 kHz a beat is 24000 samples, so a division of half a beat gives 24000 *
    // 0.5 / 48000 = 0.25 seconds.
    auto divisionSeconds = [&] {
        return samplesPerBeat * divisionBeats (std::clamp (truncated (P[0]), 0, 15)) / sampleRate;
    };

    switch (type)
    {
        case fx::kEcho: echo.set (divisionSeconds(), P[1], P[2], P[3], P[4]); break;
        case fx::kSpace: space.set (P[0], P[1], P[2], P[3], P[4]); break;
        // Drive and Crush take their arguments in an order of their own, not the catalogue's, so
        // check each index when a parameter row changes.
        case fx::kDrive: drive.set (truncated (P[1]), P[0], P[3], P[2], P[4]); break;
        case fx::kRing:
        {
            // P[2] is a sweep in octaves over the whole cell: with 1 the factor is 1 at the start,
            // about 1.41 halfway and 2 at the end.
            const double sweep = std::exp2 (P[2] * cellProgress);
            const double fs = ringMod.sampleRate;
            ringMod.wave = RingMod::kSine;
            ringMod.shapeAmount = 11.0 * P[1] * P[1] + 1.0;
            // Makes fastTanh (shapeAmount) * shapeNorm equal 1 at each amount; P[1] = 0.5, for
            // example, gives an amount of 3.75.
            ringMod.shapeNorm = 1.0 / fastTanh (ringMod.shapeAmount);
            ringMod.lfoStep = 0.0;
            ringMod.lfoDepth = 0.0;
            // P[3] is the distance between the channels in octaves, half down on the left and half
            // up on the right: 440 Hz with P[3] = 1 and no sweep gives about 311 and 622 Hz.
            ringMod.setTargets (ringLimit (P[0] * sweep * std::exp2 (-P[3] / 2.0), fs),
                                ringLimit (P[0] * sweep * std::exp2 (P[3] / 2.0), fs), 1.0);
            break;
        }
        case fx::kShift: freqShift.set (P[0], P[1], P[2]); break;
        case fx::kPhase:
        case fx::kFlange:
        case fx::kChorus:
        {
            Swirl& s = type == fx::kPhase ? phaser : (type == fx::kFlange ? flanger : chorus);
            // Relies on the three types being neighbours in the enum: phaser 0, flanger 1, chorus
            // 2.
            s.mode = type - fx::kPhase;
            s.lfoStep = P[0] / s.sampleRate;
            // Chorus keeps its spread in P[2] and has no second modulation value; the other two
            // keep that value in P[2] and the spread in P[3].
            if (type == fx::kChorus)
            {
                s.spread = 0.5 * P[2];
                s.setModulation (P[1], 0.0);
            }
            else
            {
                s.spread = 0.5 * P[3];
                s.setModulation (P[1], std::clamp (P[2], -1.0, 1.0));
            }
            break;
        }
        case fx::kPitch: pitchShift.set (P[0], P[1], P[2], P[3]); break;
        case fx::kReso: resonator.set (truncated (P[0]), truncated (P[2]), P[1], P[3], P[4]); break;
        case fx::kCrush: crush.set (P[0], P[1], P[3], P[2], 0.0); break;
        case fx::kDust: dust.set (P[0], P[1], P[2], P[3]); break;
        case fx::kSynth:
            synth.note = truncated (P[0]);
            synth.morph = std::clamp (P[1], 0.0, 1.0);
            synth.drop = P[2];
            synth.decay = P[3];
            synth.level = values[5];
            synth.setTone (P[4]);
            break;
        // Milliseconds to samples: 10 becomes 480 at 48 kHz.
        case fx::kWide: wide.setTargets (P[0], P[1] * 0.001 * wide.sampleRate); break;
        case fx::kGrain: grain.set (P[0], truncated (P[1]), P[2], P[3], P[4]); break;
        case fx::kPrism: prism.set (divisionSeconds(), P[1], P[2], P[3], P[4]); break;
        default: break;
    }
}

void FxRack::process (float* left, float* right, int numSamples) noexcept
{
    if (quiet)
    {
        // Nothing open, closing or ringing: only the recordings and the synth's own envelope go on.
        pitchShift.record (left, right, numSamples);
        grain.record (left, right, numSamples);
        synth.process (left, right, numSamples);
        return;
    }

    // The inserts work in place, so the order of these calls is the order of the chain.
    slots[fx::kCrush].insert (crush, left, right, numSamples);
    slots[fx::kDrive].insert (drive, left, right, numSamples);
    slots[fx::kRing].insert (ringMod, left, right, numSamples);
    slots[fx::kShift].insert (freqShift, left, right, numSamples);

    // The granular units keep recording while they are not heard, so a new cell starts from recent audio.
    int k = slots[fx::kPitch].insert (pitchShift, left, right, numSamples);
    // Recording takes over at sample k: with k = 10 in a piece of 16, the last six samples are
    // recorded here.
    pitchShift.record (left + k, right + k, numSamples - k);
    k = slots[fx::kGrain].insert (grain, left, right, numSamples);
    grain.record (left + k, right + k, numSamples - k);

    slots[fx::kPhase].insert (phaser, left, right, numSamples);
    slots[fx::kFlange].insert (flanger, left, right, numSamples);
    slots[fx::kChorus].insert (chorus, left, right, numSamples);
    slots[fx::kDust].insert (dust, left, right, numSamples);
    slots[fx::kWide].insert (wide, left, right, numSamples);

    synth.process (left, right, numSamples);  // its own envelope, whatever the slots do

    // The sends come after the inserts and the synth, so they work on what those have left in the
    // buffers.
    slots[fx::kReso].send (resonator, left, right, numSamples, tailSamples (fx::kReso, sampleRate));
    slots[fx::kPrism].send (prism, left, right, numSamples, tailSamples (fx::kPrism, sampleRate));
    slots[fx::kEcho].send (echo, left, right, numSamples, tailSamples (fx::kEcho, sampleRate));
    slots[fx::kSpace].send (space, left, right, numSamples, tailSamples (fx::kSpace, sampleRate));

    // Worked out afresh after each full pass; a single busy slot keeps it false.
    quiet = true;
    for (int k = 1; k < fx::kNumTypes; ++k)
        quiet = quiet && slots[k].quiet();
}

} // namespace nib
