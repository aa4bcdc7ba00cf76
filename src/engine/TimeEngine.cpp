#include "engine/TimeEngine.h"

#include "engine/Dsp.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{

constexpr double kPiD = 3.141592653589793;

inline double clamp01 (double x) noexcept { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }
inline double smoothstep (double x) noexcept { return (3.0 - 2.0 * x) * x * x; }

// Channel gains of a repeat's pan q (-1..1): the far side is turned down, the near side stays.
inline double panLeft (double q) noexcept { return std::min (1.0 - q, 1.0); }
inline double panRight (double q) noexcept { return std::min (1.0 + q, 1.0); }

// Level factor of one repeat's decay: -12 x decay dB.
inline double repeatDecay (double decay) noexcept { return decay != 0.0 ? std::pow (10.0, -0.6 * decay) : 1.0; }

} // namespace

//==============================================================================
void TimePlayer::prepare (double newSampleRate) noexcept
{
    granulator.prepare (newSampleRate);
    sampleRate = newSampleRate;
    smoothCoef = 1.0 - std::exp (-1.0 / (0.0012 * newSampleRate));
}

void TimePlayer::start (const TimeSpec& newSpec) noexcept
{
    spec = newSpec;
    lastPos = 0.0;
    lastRate = 1.0;
    lastGain = 0.0;
    lastPan = 0.0;
    fades = 0;
    granulator.rest();
    elapsed = 0;
    offset = 0.0;
    repeatStart = 0.0;
    repeats = 0;
    level = 1.0;
    pitchRatio = 1.0;
    gain = 1.0;
    jump = false;
    wrapped = false;
    held = false;

    const double seg = std::max (spec.repeatLength, 4.0);
    segLength = seg;
    base = spec.live ? spec.start : spec.start + seg;

    // A faster live replay starts behind the write head by what it gains over the cell,
    // so it meets the write head as the cell ends.
    if (spec.live && spec.timeMode() == TimeMode::Speed && spec.rate > 1.0)
    {
        const double g = clamp01 (spec.curve) * spec.length;
        offset = spec.length - ((spec.length - g) * spec.rate + (1.0 + spec.rate) * g / 2.0);
    }
}

void TimePlayer::tick (const Ring& ring, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    const TimeSpec& s = spec;
    const TimeMode mode = s.timeMode();

    if (mode == TimeMode::Through && s.live)
    {
        outLeft = inLeft;
        outRight = inRight;
        ++elapsed;
        return;
    }

    const double t = clamp01 (static_cast<double> (elapsed) / std::max (s.length, 1.0));

    if (mode == TimeMode::Granular)
    {
        if (s.pitch != cachedPitch)
        {
            cachedPitch = s.pitch;
            cachedRatio = std::exp2 (s.pitch / 12.0);
        }
        float l, r;
        granulator.process (ring, s.start + offset, cachedRatio, s.grainLength, s.jitter, s.spread, l, r, s.grains);
        offset += s.stretch;
        lastPos = s.start + offset;
        if (s.fadeOut > 0.0)
        {
            const auto f = static_cast<float> (1.0 - s.fadeOut * t);
            l *= f;
            r *= f;
        }
        outLeft = l;
        outRight = r;
        ++elapsed;
        return;
    }

    const double newest = static_cast<double> (ring.written - 1);
    const auto now = static_cast<double> (elapsed);
    bool jumpNow = jump;  // a jump flagged last frame acts in this one
    bool wrapNow = wrapped;
    jump = false;
    wrapped = false;
    double p = 0.0, rate = 1.0, g = 1.0;
    double xfade = s.crossfade;

    // Edge fades of one repeat of length segLength at offset o into it.
    auto edgeFades = [this, &s] (double o, bool fadeIn) {
        double f = 1.0;
        const double F = s.fade * 0.5 * segLength;
        if (F > 1.0)
        {
            if (fadeIn && F > o)
                f *= smoothstep (clamp01 (o / F));
            if (F > segLength - o)
                f *= smoothstep (clamp01 ((segLength - o) / F));
        }
        return f;
    };

    switch (mode)
    {
        case TimeMode::Through:
        {
            p = std::min (s.start + offset, newest);
            rate = s.rate;
            offset += s.rate;
            break;
        }

        case TimeMode::Repeat:
        {
            double o = now - repeatStart;
            if (o >= segLength)
            {
                const double old = segLength;
                repeatStart += old;
                ++repeats;
                o -= old;
                double seg;
                if (s.repeatEnd == s.repeatLength)
                {
                    seg = s.repeatLength;
                }
                else
                {
                    // The glide follows where this repeat starts in the cell.
                    const double u = clamp01 (repeatStart / std::max (s.length, 1.0));
                    const double q = std::pow (u, std::exp2 (-2.0 * s.repeatCurve));
                    seg = s.repeatLength * std::pow (s.repeatEnd / s.repeatLength, q);
                }
                segLength = seg >= 4.0 ? seg : 4.0;  // also catches a NaN ratio
                offset = s.keepPhase ? o : 0.0;
                jumpNow = true;
                wrapNow = false;
                if (! s.decayOverCell)
                    level *= repeatDecay (s.decay);
            }

            if ((elapsed & 15) == 0)
                pitchRatio = s.pitch != 0.0 ? std::exp2 (s.pitch * t / 12.0) : 1.0;

            const bool firstLivePass = s.live && repeats == 0;
            rate = firstLivePass ? 1.0 : pitchRatio * s.rate;
            p = s.start + offset;
            if (s.decayOverCell)
                g = s.decay > 0.0 ? std::pow (10.0, -2.4 * s.decay * t) : 1.0;
            else
                g = level;
            g *= edgeFades (o, ! firstLivePass);

            offset += rate;
            if (offset >= segLength)
            {
                // A faster read reaches the end of the piece before the repeat is over: the repeat (and
                // its edge fades) go on, only the read head starts over.
                offset -= segLength;
                jump = true;
                wrapped = true;
            }
            xfade = std::min (xfade, std::floor (0.3 * segLength));
            p = std::min (p, newest);
            break;
        }

        case TimeMode::Reverse:
        {
            double o = now - repeatStart;
            if (o >= segLength)
            {
                const double old = segLength;
                repeatStart += old;
                segLength = std::max (s.repeatLength, 4.0);
                base = s.live ? newest : s.start + (repeats + 2) * segLength;
                ++repeats;
                o -= old;
                level *= repeatDecay (s.decay);
                offset = 0.0;
                jumpNow = true;
            }
            p = std::floor (base) - 1.0 - offset;
            rate = -s.rate;
            g = level * edgeFades (o, true);
            offset += s.rate;
            xfade = std::min (xfade, std::floor (0.3 * segLength));
            p = std::min (p, newest);
            break;
        }

        case TimeMode::PingPong:
        {
            double o = now - repeatStart;
            if (o >= segLength)
            {
                repeatStart += segLength;
                o -= segLength;
                ++repeats;
                if ((repeats & 1) == 0)
                    level *= repeatDecay (s.decay);
            }
            double within;
            if (repeats & 1)
            {
                rate = -1.0;
                within = std::max (segLength - 1.0 - o, 0.0);
            }
            else
            {
                rate = 1.0;
                within = o;
            }
            p = std::min (std::floor (s.start) + std::floor (within), newest);
            const double x = gain + (level - gain) * smoothCoef;
            gain = std::abs (level - x) < 1e-6 ? level : x;
            g = gain;
            break;
        }

        case TimeMode::Speed:
        {
            const double G = clamp01 (s.curve) * s.length;
            rate = now < G ? 1.0 + (s.rate - 1.0) * now / G : s.rate;
            p = std::min (s.start + offset, newest);
            offset += rate;
            if (! s.live && s.loopLength > 8.0 && offset >= s.loopLength)
            {
                offset -= s.loopLength;
                jump = true;
            }
            break;
        }

        case TimeMode::TapeStop:
        case TimeMode::TapeStart:
        case TimeMode::StopGo:
        {
            const double T = std::max (s.tapeLength, 16.0);
            const double e = std::exp2 (-2.0 * s.curve);
            bool moving = true;
            if (mode == TimeMode::TapeStop)
            {
                rate = now < T ? std::pow (1.0 - now / T, e) : 0.0;  // stays stopped, and silent
            }
            else if (mode == TimeMode::TapeStart)
            {
                if (now < T)
                    rate = std::pow (now / T, 1.0 / e);
                else
                    moving = false;
            }
            else
            {
                const double H = 0.5 * T;
                if (now < H)
                    rate = std::pow (1.0 - now / H, e);
                else if (now < T)
                    rate = std::pow ((now - H) / H, 1.0 / e);
                else
                    moving = false;
            }

            if (moving)
            {
                p = std::min (s.start + offset, newest);
                g = smoothstep (clamp01 (16.0 * rate));
                offset += rate;
            }
            else if (! s.live)
            {
                rate = 1.0;
                p = std::min (s.start + offset, newest);
                offset += 1.0;
            }
            else
            {
                // Up to speed on live input: hand over to the input with one crossfade.
                rate = 1.0;
                p = newest;
                if (! held)
                {
                    held = true;
                    jumpNow = true;
                }
            }
            break;
        }

        case TimeMode::Wow:
        {
            const double P = std::max (s.period, 64.0);
            const double A = smoothstep (clamp01 (now / (0.25 * P))) * s.depth * 0.08 * P / kPiD;
            p = A != 0.0 ? newest - A * (0.5 - 0.5 * fastSin (now / P + 0.25)) : newest;  // cos (2 pi now / P)
            rate = 1.0;
            break;
        }

        case TimeMode::Scratch:
        {
            const double P = std::max (s.period, 64.0);
            const double cyc = now / P;
            const double w = cyc - std::floor (cyc);
            const double u = 0.5 + 0.35 * std::clamp (s.curve, -1.0, 1.0);
            const bool firstStroke = w < u;
            const double J = firstStroke ? w / u : (w - u) / (1.0 - u);
            const double D = 0.5 + 0.5 * fastSin (0.5 * J + 0.25);  // cos (pi J)
            const double sv = firstStroke ? 1.0 - D : D;
            double E = 2.0 * std::min (u, 1.0 - u) * P * s.depth * 1.27;
            if (s.live)
                E = -E;  // live scratches reach back into the past
            p = std::min (s.start + clamp01 (s.drift) * now + E * sv, newest);
            rate = elapsed == 0 ? 1.0 : p - lastPos;
            const bool backward = s.live ? firstStroke : ! firstStroke;
            const double target = backward ? 1.0 - s.dip : 1.0;
            gain += (target - gain) * smoothCoef;
            g = gain;
            break;
        }

        case TimeMode::Ramp:
        {
            const double q = std::pow (clamp01 (now / std::max (s.tapeLength, 16.0)), std::exp2 (-2.0 * s.curve));
            rate = s.rampFrom + (s.rampTo - s.rampFrom) * q;
            if (s.live)
                rate = std::min (rate, now + 1.0 - offset);  // never ahead of the input
            p = std::min (s.start + offset, newest);
            g = smoothstep (clamp01 (10.0 * std::abs (rate)));
            offset += rate;
            break;
        }

        case TimeMode::Granular:
            break;  // handled above
    }

    const int crossfade = static_cast<int> (xfade);
    if (jumpNow && ! wrapNow)
    {
        // A new repeat: heads that followed the envelope of the one that ended keep the gain it left them.
        for (int k = 0; k < fades; ++k)
            if (fade[k].follow)
            {
                fade[k].gain = lastGain;
                fade[k].follow = false;
            }
    }
    if (jumpNow && crossfade > 0 && lastGain > 0.0)
    {
        // Heads still fading go under the new one; the deepest, nearly faded, gives way when all are busy.
        // A head left by a wrap inside the repeat stays under the repeat's edge fades with the new one:
        // a frozen gain would bend the fade where it was caught.
        fades = std::min (fades + 1, kFadeHeads);
        for (int k = fades - 1; k > 0; --k)
            fade[k] = fade[k - 1];
        fade[0] = { lastPos + lastRate, std::clamp (lastRate, -4.0, 4.0), lastGain, lastPan, crossfade, crossfade, wrapNow };
    }

    float l = 0.0f, r = 0.0f;
    if (g != 0.0)
    {
        ring.read (p, SincTable::forRate (std::abs (rate)), l, r);
        if (g != 1.0)
        {
            l = static_cast<float> (l * g);
            r = static_cast<float> (r * g);
        }
    }

    // The repeats after the first alternate sides. A head carries its pan into its crossfade, so the
    // side changes with the head rather than at once under a fading one.
    double q = 0.0;
    if (s.pan != 0.0 && repeats > 0)
    {
        q = (repeats & 1) ? s.pan : -s.pan;
        l = static_cast<float> (l * panLeft (q));
        r = static_cast<float> (r * panRight (q));
    }

    if (fades > 0)
        mixFades (ring, newest, g, l, r);

    lastPos = p;
    lastRate = rate;
    lastGain = g;
    lastPan = q;

    outLeft = l;
    outRight = r;
    ++elapsed;
}

// What sounded before the newest jump fades out under what sounds now: each head's crossfade weighs it
// against the heads that were fading when it began.
void TimePlayer::mixFades (const Ring& ring, double newest, double envelope, float& l, float& r) noexcept
{
    float ol, orr;
    double v[kFadeHeads] {};
    for (int k = 0; k < fades; ++k)
        v[k] = smoothstep (static_cast<double> (fade[k].left) / (fade[k].length + 1));

    double outL = (1.0 - v[0]) * l, outR = (1.0 - v[0]) * r;
    double w = v[0];
    for (int k = 0; k < fades; ++k)
    {
        FadeHead& h = fade[k];
        const double share = k + 1 < fades ? w * (1.0 - v[k + 1]) : w;
        ring.read (std::min (h.pos, newest), SincTable::forRate (std::abs (h.rate)), ol, orr);
        const double gain = h.follow ? envelope : h.gain;
        outL += share * gain * panLeft (h.pan) * ol;
        outR += share * gain * panRight (h.pan) * orr;
        if (k + 1 < fades)
            w *= v[k + 1];
        h.pos += h.rate;
        --h.left;
    }
    l = static_cast<float> (outL);
    r = static_cast<float> (outR);

    // A head whose crossfade has ended takes the heads under it along.
    for (int k = 0; k < fades; ++k)
        if (fade[k].left <= 0)
        {
            fades = k;
            break;
        }
}

//==============================================================================
void TimeStage::prepare (double sampleRate) noexcept
{
    for (auto& p : player)
        p.prepare (sampleRate);
    reset();
}

void TimeStage::reset() noexcept
{
    for (auto& p : player)
        p.start (TimeSpec {});
    active = 0;
    fadeLeft = 0;
    fadeLength = 1;
}

} // namespace nib
