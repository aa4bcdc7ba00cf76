/*
 * Turns the values of a track's running cell into sound changes: gain shapes, a reducer and a
 * clipper, a swept filter, and an effect rack. For SHAPE and FILTER, a trigger stores the fired
 * type and moves the slot gates or the filter mode. A later set maps the six normalised values by
 * that type, so it has to follow the trigger. The process calls then work in place and split long
 * blocks, because the scratch arrays hold one piece. Gates, mixes and gains glide from sample to
 * sample, so a change of cell takes effect gradually.
 */
#include "engine/SliceStages.h"

#include "model/Catalogue.h"
#include "model/Formats.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
constexpr int kShapeTrack = 2;
constexpr int kFilterTrack = 3;

// x - floor(x), read as 0 when rounding makes it 1.
inline double frac (double x) noexcept
{
    // For a tiny negative x such as -1e-20, floor gives -1 and the difference rounds to exactly
    // 1.0, which would fall outside [0, 1).
    const double f = x - std::floor (x);
    return f >= 1.0 ? 0.0 : f;
}

inline double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

// The meaning of each mapped value depends on the type, since every parameter has its own format:
// mapped[0] is a level in dB for kLevel but a rate in Hz for kRate. Both callers turn type 0 away
// first.
void mapValues (int track, int32_t type, const double* values, double* norm, double* mapped) noexcept
{
    const CellInfo& info = cellInfo (track, type);
    for (int k = 0; k < 6; ++k)
    {
        norm[k] = values[k];
        mapped[k] = mapValue (info.param[(size_t) k].fmt, values[k]);
    }
}
} // namespace

//==============================================================================
// SHAPE

void ShapeStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    crush.prepare (sampleRate);
    clipper.prepare (sampleRate);
    crushSlot.prepare (sampleRate);
    clipSlot.prepare (sampleRate);
    gainL.setTime (0.0005, sampleRate);
    gainR.setTime (0.0005, sampleRate);
    reset();
}

void ShapeStage::reset() noexcept
{
    crush.reset();
    clipper.reset();
    crushSlot.reset();
    clipSlot.reset();
    gainL.jumpTo (1.0);
    gainR.jumpTo (1.0);
    std::fill (std::begin (norm), std::end (norm), 0.0);
    // Entry 5 is the Mix; at 1 a gain shape acts in full until set writes another value.
    norm[5] = 1.0;
    std::fill (std::begin (mapped), std::end (mapped), 0.0);
    type = kNone;
    start = 0;
    length = 1.0;
}

void ShapeStage::trigger (int32_t firedType, int64_t cellStart, double cellLength) noexcept
{
    type = firedType;
    start = cellStart;
    // At least one sample, because progress through the cell divides by it.
    length = std::max (cellLength, 1.0);

    if (type == kBits || type == kRate)
    {
        // A reducer that is not being heard starts from cleared state.
        if (crushSlot.gate == 0.0)
            crush.reset();
        // Bits and Rate share one unit, so a change between them leaves the gate open and only the
        // settings change. A gate still closing turns round from where it is.
        crushSlot.gateTarget = 1.0;
        clipSlot.gateTarget = 0.0;
    }
    else if (type == kClip)
    {
        if (clipSlot.gate == 0.0)
            clipper.reset();
        crushSlot.gateTarget = 0.0;
        clipSlot.gateTarget = 1.0;
    }
    else
    {
        crushSlot.gateTarget = 0.0;
        clipSlot.gateTarget = 0.0;
    }
}

void ShapeStage::set (const double* values) noexcept
{
    // The last values stay in place, so a unit whose gate is closing fades out with the settings
    // it had.
    if (type == kNone)
        return;
    mapValues (kShapeTrack, type, values, norm, mapped);
    const double p0 = mapped[0], p1 = mapped[1];

    switch (type)
    {
        case kClip:
            // Ceilings above 0 dB act as 0 dB.
            clipper.set (dbToGain (p0), dbToGain (std::min (p1, 0.0)));
            clipSlot.setMix (norm[5]);
            break;

        case kBits:
        {
            // Written field by field: no rate reduction, no skew, no tone.
            const double e = p0 < 1.0 ? 0.0 : std::min (p0, 16.0) - 1.0;
            // 8 bits gives e = 7 and 128 levels; 16 bits gives 32768, the value the Rate case also
            // writes.
            crush.levels = std::exp2 (e);
            crush.bitsOn = p0 < 15.99;
            crush.stepL = crush.stepR = std::min (1e9 / sampleRate, 1.0);
            crush.rateOn = false;
            crush.jitter = 0.0;
            crush.dither = p1;
            crush.tone.setTone (0.0);
            crushSlot.setMix (norm[5]);
            break;
        }

        case kRate:
            // Every field the Bits case sets is written here too, otherwise its dither or bit
            // depth would carry over into a Rate cell.
            crush.levels = 32768.0;
            crush.bitsOn = false;
            // At 48 kHz a rate of 12000 gives a step of 0.25 per sample.
            crush.stepL = crush.stepR = std::min (p0 / sampleRate, 1.0);
            // The reduction switches off at 44000 or at the sample rate, whichever is lower.
            crush.rateOn = p0 < std::min (44000.0, sampleRate);
            crush.jitter = p1;
            crush.dither = 0.0;
            crush.tone.setTone (0.0);
            crushSlot.setMix (norm[5]);
            break;

        default:
            break;  // the gain types read norm and mapped while rendering
    }
}

// Each gain is worked out from the sample clock alone and nothing is stored, so the result does
// not depend on how a block is cut into pieces.
bool ShapeStage::cellGains (double* gl, double* gr, int n, int64_t clock) const noexcept
{
    const double len = length;
    const double e0 = static_cast<double> (clock - start);  // samples since the cell's evaluation
    const double p0 = mapped[0], p1 = mapped[1], p2 = mapped[2], p3 = mapped[3], p4 = mapped[4];
    auto progress = [len] (double e) noexcept { return std::clamp (e / len, 0.0, 1.0); };

    switch (type)
    {
        case kGate:
        {
            // Attack ramp, hold to Length, then a linear release; a release of a sample or less is a hard
            // step (and never divides by zero).
            const double attack = p1 * 0.5 * len;
            // With len 1000, p0 0.5 and p2 0.2, the hold ends at sample 500 and the release lasts
            // 100, so at sample 550 x is 0.5. With full depth the gain there is 0.5.
            const double hold = std::max (p0, 0.02) * len;
            const double release = p2 * 0.5 * len;
            const double depth = p3;
            for (int i = 0; i < n; ++i)
            {
                const double e = e0 + i;
                // An attack of 0 never enters this branch, so the division by it is not reached.
                if (e < attack)
                    gl[i] = 1.0 + depth * (e / attack - 1.0);
                else if (e < hold)
                    gl[i] = 1.0;
                else
                {
                    double x = 0.0;
                    if (release > 1.0)
                        x = std::max (1.0 - (e - hold) / release, 0.0);
                    gl[i] = 1.0 + depth * (x - 1.0);
                }
            }
            return false;
        }

        case kFadeIn:
        case kFadeOut:
        {
            // p0 = 0 gives an exponent of 1, a straight line that skips pow. p0 = 1 gives 4, so
            // the halfway point drops from 0.5 to 0.0625.
            const double curve = std::exp2 (2.0 * p0);
            const bool out = type == kFadeOut;
            for (int i = 0; i < n; ++i)
            {
                double w = progress (e0 + i);
                if (out)
                    w = 1.0 - w;
                const double shaped = curve == 1.0 ? w : std::pow (w, curve);
                gl[i] = 1.0 + p1 * (shaped - 1.0);
            }
            return false;
        }

        case kPump:
        {
            // The floor of 16 samples keeps the division below from meeting zero.
            const double time = std::max (p1 * len, 16.0);
            const double curve = std::exp2 (2.0 * p2);
            for (int i = 0; i < n; ++i)
            {
                // Falls from 1 to 0 over the recovery time, so the gain starts at 1 - p0 and
                // climbs back to 1. With p0 0.8 and a straight curve, it is 0.6 halfway.
                const double rest = 1.0 - std::min ((e0 + i) / time, 1.0);
                gl[i] = 1.0 - p0 * (curve == 1.0 ? rest : std::pow (rest, curve));
            }
            return false;
        }

        case kPulse:
        {
            const double duty = std::clamp (p1, 0.03, 1.0);
            // Edge length as a fraction of one pulse. At p2 = 1 it is half the duty, so rise and
            // fall meet in the middle; the minimum avoids a division by zero.
            const double smooth = std::max (p2 * 0.5 * duty, 0.001);
            const double accent = 1.0 - 0.75 * p4;
            for (int i = 0; i < n; ++i)
            {
                // The factor just below 1 stops an extra pulse from starting at the cell's end:
                // with p0 = 4 the count tops out at 3.999996, still pulse 3.
                const double c = p0 * progress (e0 + i) * 0.999999;
                const double k = std::floor (c);
                double phase = c - k;
                if (phase >= 1.0)
                    phase = 0.0;
                // Only the first pulse keeps full level; with p4 = 1 the later ones drop to 0.25.
                const double a = k == 0.0 ? 1.0 : accent;
                const double f = (duty >= 1.0 || duty > phase)
                                     ? std::clamp (std::min (duty - phase, phase) / smooth, 0.0, 1.0)
                                     : 0.0;
                gl[i] = 1.0 + p3 * (a * f - 1.0);
            }
            return false;
        }

        case kMute:
            std::fill (gl, gl + n, 1.0 - p0);
            return false;

        case kLevel:
            std::fill (gl, gl + n, dbToGain (p0));
            return false;

        case kPan:
            for (int i = 0; i < n; ++i)
            {
                // p1 = 1 travels the whole width, from -1 to 1 when p0 is -1. At q = 0.5 the left
                // gain is 0.5 and the right stays at 1, since the near side is never raised.
                const double q = std::clamp (p0 + p1 * 2.0 * progress (e0 + i), -1.0, 1.0);
                gl[i] = std::min (1.0 - q, 1.0);
                gr[i] = std::min (1.0 + q, 1.0);
            }
            return true;

        case kWobble:
        {
            // Left and right side by side (Simd.h: each lane exactly as alone).
            const double offset = p4 * 0.5;
            // Phase counts cycles: p0 of them over the cell, starting at p3. With p4 = 1 the right
            // channel runs half a cycle apart.
            for (int i = 0; i < n; ++i)
            {
                const double phase = p0 * progress (e0 + i) + p3;
                const Double2 s = fastSin (Double2 (frac (phase), frac (phase + offset)));
                const Double2 t = fastTanh (6.0 * s);
                // p2 blends the sine towards a nearly square wave. The gain then swings between 1
                // at y = 1 and 1 - p1 at y = -1.
                const Double2 y = s + (t - s) * p2;
                alignas (16) double g[2];
                (Double2 (1.0) - p1 * (Double2 (0.5) - 0.5 * y)).store (g);
                gl[i] = g[0];
                gr[i] = g[1];
            }
            return true;
        }

        default:
            // processGain treats any type outside its four exceptions as a gain type, so an
            // unlisted one ends here at unity.
            std::fill (gl, gl + n, 1.0);
            return false;
    }
}

void ShapeStage::processGain (float* left, float* right, int n, int64_t clock) noexcept
{
    const bool shaping = type != kNone && type != kBits && type != kRate && type != kClip;

    if (! shaping)
    {
        // Glide back to unity, then cost nothing.
        if (gainL.value == 1.0 && gainL.target == 1.0 && gainR.value == 1.0 && gainR.target == 1.0)
            return;
        gainL.target = gainR.target = 1.0;
        for (int i = 0; i < n; ++i)
        {
            left[i] = static_cast<float> (left[i] * gainL.step());
            right[i] = static_cast<float> (right[i] * gainR.step());
        }
        return;
    }

    const double m = norm[5];
    for (int pos = 0; pos < n; pos += kMaxPiece)
    {
        const int k = std::min (kMaxPiece, n - pos);
        double gl[kMaxPiece], gr[kMaxPiece];
        const bool stereo = cellGains (gl, gr, k, clock + pos);
        // gr is left unwritten when both channels share a gain, so it must not be read then.
        const double* grUsed = stereo ? gr : gl;
        float* l = left + pos;
        float* r = right + pos;
        for (int i = 0; i < k; ++i)
        {
            // Mix pulls the gain towards unity: a gain of 0.2 at Mix 0.5 becomes 0.6.
            gainL.target = 1.0 + (gl[i] - 1.0) * m;
            gainR.target = 1.0 + (grUsed[i] - 1.0) * m;
            l[i] = static_cast<float> (l[i] * gainL.step());
            r[i] = static_cast<float> (r[i] * gainR.step());
        }
    }
}

void ShapeStage::process (float* left, float* right, int n, int64_t clock) noexcept
{
    // The slots' scratch holds one piece; longer calls are taken piece by piece.
    for (int pos = 0; pos < n; pos += kMaxPiece)
    {
        const int k = std::min (kMaxPiece, n - pos);
        processGain (left + pos, right + pos, k, clock + pos);
        // Called even while the slot is closed, because insert still moves the wet amount on.
        crushSlot.insert (crush, left + pos, right + pos, k);
        clipSlot.insert (clipper, left + pos, right + pos, k);
    }
}

//==============================================================================
// FILTER

void SliceFilterStage::prepare (double sampleRate)
{
    filter.prepare (sampleRate);
    mix.setTime (0.003, sampleRate);
    reset();
}

void SliceFilterStage::reset() noexcept
{
    filter.reset();
    mix.jumpTo (1.0);
    type = kNone;
}

int32_t SliceFilterStage::modeFor (int32_t firedType, double storedSlope) noexcept
{
    // Values below 0.5 pick 12 dB and the rest 24 dB; 1.0 doubles to 2, which also counts as 24.
    const bool slope12 = std::floor (std::clamp (storedSlope, 0.0, 1.0) * 2.0) == 0.0;
    switch (firedType)
    {
        case kNone:  return -1;
        case kLow:   return slope12 ? MultiFilter::kLow12 : MultiFilter::kLow24;
        case kHigh:  return slope12 ? MultiFilter::kHigh12 : MultiFilter::kHigh24;
        case kBand:  return MultiFilter::kBand;
        case kNotch: return MultiFilter::kNotch;
        case kPeak:  return MultiFilter::kPeak;
        case kComb:  return MultiFilter::kComb;
        case kVowel: return MultiFilter::kVowel;
        default:     return MultiFilter::kLadder;
    }
}

void SliceFilterStage::trigger (int32_t firedType, double storedSlope) noexcept
{
    type = firedType;
    // Type 0 passes mode -1. filtering() stays true until the crossfade out of the old mode has
    // ended, so process keeps running the filter meanwhile.
    filter.setMode (modeFor (firedType, storedSlope));
}

void SliceFilterStage::set (const double* values, double progress) noexcept
{
    if (type == kNone)
        return;

    double norm[6], p[6];
    mapValues (kFilterTrack, type, values, norm, p);
    const double u = std::clamp (progress, 0.0, 1.0);
    const double f = p[0], r = p[1], s = p[2];

    if (type == kVowel)
    {
        // Positions on the vowel line: Morph travels up to four vowels over the cell.
        const double q = f + s * 4.0 * u;
        const double half = p[4] * 0.5;
        // Each side is clamped on its own, so the spread narrows at the ends of the line: q 3.8
        // with half 0.5 gives 3.3 and 4.0.
        filter.set (std::clamp (q - half, 0.0, 4.0), std::clamp (q + half, 0.0, 4.0), r, p[3]);
    }
    else
    {
        // The sweep is in octaves: s = 2 has doubled the cutoff halfway through the cell.
        const double sweep = std::exp2 (u * s);
        const bool ladder = type == kLadder;
        // Ladder keeps drive in p[3] and spread in p[4]; the other types have no drive and keep
        // spread in p[3].
        const double spread = ladder ? p[4] : p[3];
        const double drive = ladder ? p[3] : 0.0;
        const double centre = f * sweep;
        // The spread is split evenly in octaves around the centre: one octave at 1000 puts the
        // sides near 707 and 1414.
        filter.set (centre * std::exp2 (-spread * 0.5), centre * std::exp2 (spread * 0.5), r, drive);
    }
    mix.target = values[5];
}

void SliceFilterStage::process (float* left, float* right, int n) noexcept
{
    // The dry copy holds one piece; longer calls are taken piece by piece.
    while (n > kMaxPiece)
    {
        // A call with exactly kMaxPiece samples skips this loop, so the recursion goes one level
        // deep.
        process (left, right, kMaxPiece);
        left += kMaxPiece;
        right += kMaxPiece;
        n -= kMaxPiece;
    }

    if (! filtering())
    {
        // Off and settled: only the dry/wet moves on.
        if (! mix.settled())
            for (int i = 0; i < n; ++i)
                mix.step();
        return;
    }

    // Fully wet and not moving, so the filter can work straight on the buffers without a dry copy.
    if (mix.value == 1.0 && mix.target == 1.0)
    {
        filter.process (left, right, n);
        return;
    }

    alignas (16) float wetL[kMaxPiece];
    alignas (16) float wetR[kMaxPiece];
    std::copy (left, left + n, wetL);
    std::copy (right, right + n, wetR);
    filter.process (wetL, wetR, n);
    for (int i = 0; i < n; ++i)
    {
        const auto m = static_cast<float> (mix.step());
        blend (left[i], right[i], wetL[i], wetR[i], m);
    }
}

//==============================================================================
// FX

void FxStage::process (float* left, float* right, int n) noexcept
{
    // A block of 40 samples runs as 16, 16 and 8.
    for (int pos = 0; pos < n; pos += Slot::kMaxPiece)
        rack.process (left + pos, right + pos, std::min (Slot::kMaxPiece, n - pos));
}

} // namespace nib
