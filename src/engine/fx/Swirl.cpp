/*
 * Turns a stereo block into one of three modulated effects picked by mode: 0 is a phaser of eight
 * all-pass stages, 1 a single short swept delay, and other values a three-voice chorus. One LFO
 * phase advances per sample and the right channel reads it offset by spread; depth and feedback
 * are smoothed alongside. prepare has to come before process, and the first setModulation after
 * prepare or reset lands at once instead of gliding. An LFO restart blends the old course into the
 * new one, so the sweep does not jump.
 */
#include "engine/fx/Swirl.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
// Feedback into a float line: a dying loop ends at zero instead of crawling through denormals.
float flush (double v) noexcept
{
    // 1e-18 is far above the smallest normal float, about 1.2e-38, so a decaying loop reaches zero
    // well before it gets there.
    return std::abs (v) < 1e-18 ? 0.0f : static_cast<float> (v);
}

// tan(h) for h up to 0.4 pi, as a rational approximation: one division instead of a library call.
double rationalTan (double h) noexcept
{
    // At h = 0.4 pi this gives about 3.078, as tan does. The denominator nears zero close to pi /
    // 2, so callers must cap h.
    const double h2 = h * h;
    return h * (h2 * h2 - 105.0 * h2 + 945.0) / (15.0 * h2 * h2 - 420.0 * h2 + 945.0);
}
} // namespace

void Swirl::prepare (double fs)
{
    sampleRate = fs;
    // 60 ms covers the longest reach, the third chorus voice: 1.8 x 11 + 4.5 = 24.3 ms at depth 1.
    left.line.prepare (0.06, fs);
    right.line.prepare (0.06, fs);
    depth.setTime (0.02, fs);
    feedback.setTime (0.02, fs);
    restartFade.setTime (0.02, fs);
    restartFadeOut.setTime (0.02, fs);
    restartFade.jumpTo (0.0);
    restartFadeOut.jumpTo (0.0);
    lineFill.setTime (0.003, fs);
    lineFill.finish();
    for (Channel* c : { &left, &right })
    {
        std::fill (std::begin (c->ap), std::end (c->ap), 0.0);
        c->apOut = 0.0;
    }
    snap = true;
}

// Leaves lfoPhase where it was; start zeroes it separately when it clears the unit.
void Swirl::reset() noexcept
{
    for (Channel* c : { &left, &right })
    {
        c->line.clear();
        std::fill (std::begin (c->ap), std::end (c->ap), 0.0);
        c->apOut = 0.0;
    }
    restartFade.jumpTo (0.0);
    restartFadeOut.jumpTo (0.0);
    lineFill.finish();
    snap = true;
}

void Swirl::wake() noexcept
{
    reset();
    // Must follow reset, which finishes this ramp. It fades the input into the emptied lines.
    lineFill.restart();
}

void Swirl::restartLfo() noexcept
{
    // A restart in the middle of a fade carries on from whichever course is heard more.
    if (restartFadeOut.value < 0.5)
        restartPhase = lfoPhase;
    // The old phase has to be saved before this. With the fade at 0.3 the current phase becomes
    // the one faded from; at 0.8 the earlier restartPhase stays.
    lfoPhase = 0.0;
    restartFade.jumpTo (1.0);
    restartFade.target = 0.0;
    restartFadeOut.jumpTo (1.0);
}

void Swirl::start (bool cleared) noexcept
{
    if (cleared)
    {
        // With the lines and all-pass states emptied there is no old sweep to blend from, so the
        // phase may jump.
        wake();
        lfoPhase = 0.0;
    }
    else
    {
        restartLfo();
    }
}

void Swirl::setModulation (double depthTarget, double feedbackTarget) noexcept
{
    depth.target = depthTarget;
    feedback.target = feedbackTarget;
    if (snap)
    {
        depth.value = depthTarget;
        feedback.value = feedbackTarget;
        snap = false;
    }
}

void Swirl::process (float* l, float* r, int numSamples) noexcept
{
    // Before prepare there is no storage to index, so the buffers are left as they came.
    if (left.line.buffer.empty() || right.line.buffer.empty()) [[unlikely]]
        return;
    switch (mode)
    {
        case 0: run<0> (l, r, numSamples); break;
        case 1: run<1> (l, r, numSamples); break;
        default: run<2> (l, r, numSamples); break;
    }
}

void Swirl::fadeFromRestart (double* sines) noexcept
{
    // Steps the fade, so it must run once per sample. f is the share of the old course: old 0.8,
    // new 0 and f = 0.25 give 0.2.
    const double f = stepRestart();
    alignas (16) double before[2];
    fastSin (Double2 (restartPhase, wrapPhase (restartPhase + spread))).store (before);
    for (int side = 0; side < 2; ++side)
        sines[side] += (before[side] - sines[side]) * f;
}

template <int Mode>
void Swirl::run (float* l, float* r, int numSamples) noexcept
{
    const double fs = sampleRate;
    // Interpolation reads one frame newer and two older than the whole distance. The lower bound
    // of 2 thus touches the last written frame at the newest, and this upper bound keeps the
    // oldest inside the ring.
    const double maxDistance = static_cast<double> (left.line.mask) - 3.0;  // frames - 4
    auto distance = [maxDistance] (double d) noexcept { return std::clamp (d, 2.0, maxDistance); };
    Channel* channels[2] = { &left, &right };
    float* io[2] = { l, r };

    // The phaser's all-pass states of both channels side by side, so each stage runs as one two-lane step.
    alignas (16) double ap[8][2];
    alignas (16) double apOut[2] = { left.apOut, right.apOut };
    if constexpr (Mode == 0)
        for (int j = 0; j < 8; ++j)
        {
            ap[j][0] = left.ap[j];
            ap[j][1] = right.ap[j];
        }

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase = wrapPhase (lfoPhase + lfoStep);
        const double D = depth.step();
        const double B = feedback.step();
        const double p[2] = { lfoPhase, wrapPhase (lfoPhase + spread) };

        if constexpr (Mode == 0)
        {
            alignas (16) double a[2], v[2], x[2], sines[2];
            fastSin (Double2 (p[0], p[1])).store (sines);
            if (restartFadeOut.value != 0.0) [[unlikely]]
                fadeFromRestart (sines);
            for (int side = 0; side < 2; ++side)
            {
                // At depth 1 this sweeps from about 170 Hz to 4750 Hz. The 0.4 fs cap keeps the
                // argument within rationalTan's range.
                const double fc = std::min (0.4 * fs, 900.0 * std::exp2 (2.4 * D * sines[side]));
                const double t = rationalTan (kPi * fc / fs);
                a[side] = (t - 1.0) / (t + 1.0);
                x[side] = io[side][i];
                // Feeds back the previous sample's output. The all-pass chain has unit gain, so
                // 0.85 keeps the loop below 1 for B within -1..1.
                v[side] = apOut[side] * 0.85 * B + x[side];
            }
            // Stages run in order, each feeding the next through v, while the two sides stay
            // independent.
            for (int j = 0; j < 8; ++j)
                for (int side = 0; side < 2; ++side)
                {
                    const double y = a[side] * v[side] + ap[j][side];
                    const double nextState = v[side] - a[side] * y;
                    ap[j][side] = std::abs (nextState) < 1e-18 ? 0.0 : nextState;
                    v[side] = y;
                }
            for (int side = 0; side < 2; ++side)
            {
                apOut[side] = std::abs (v[side]) < 1e-18 ? 0.0 : v[side];
                io[side][i] = static_cast<float> ((v[side] + x[side]) * 0.5);
            }
        }
        else if constexpr (Mode == 2)
        {
            // Three voices per channel, voice k of both channels side by side (Simd.h: each lane exactly as
            // it would be alone): the LFOs, the reads, one Catmull-Rom pass per voice.
            const double base = 0.011 * fs;
            // At depth 1 the voices cover 6.5..15.5, 10.35..19.35 and 15.3..24.3 ms.
            const double swing = 0.0045 * D * fs;
            const Double2 phase (p[0], p[1]);
            Double2 lfo[3] = { fastSin (phase), fastSin (phase + Double2 (0.33)), fastSin (phase + Double2 (0.67)) };
            if (restartFadeOut.value != 0.0) [[unlikely]]
            {
                // Stepped once for all three voices, so they share one weight and the fade keeps
                // its length.
                const double f = stepRestart();
                const Double2 was (restartPhase, wrapPhase (restartPhase + spread));
                const Double2 before[3] = { fastSin (was), fastSin (was + Double2 (0.33)), fastSin (was + Double2 (0.67)) };
                for (int k = 0; k < 3; ++k)
                    lfo[k] = lfo[k] + (before[k] - lfo[k]) * f;
            }
            const Double2 d[3] = { Double2 (base) + lfo[0] * swing, Double2 (1.35 * base) + lfo[1] * swing,
                                   Double2 (1.8 * base) + lfo[2] * swing };
            Double2 v[3];
            for (int k = 0; k < 3; ++k)
            {
                const Double2 dist = d[k].clamp (Double2 (2.0), Double2 (maxDistance));
                alignas (16) int32_t n[4];
                dist.truncate (n);  // dist >= 2: truncation is the floor
                alignas (16) float q[4][2];
                for (int side = 0; side < 2; ++side)
                {
                    const DelayLine& line = channels[side]->line;
                    const float* b = line.buffer.data();
                    // A distance of 528.25 gives n = 528 and reads 527 to 530 frames back,
                    // interpolating a quarter of the way from 528 to 529.
                    const uint64_t at = line.writeIndex - static_cast<uint64_t> (n[side]);
                    q[0][side] = b[(at + 1) & line.mask];
                    q[1][side] = b[at & line.mask];
                    q[2][side] = b[(at - 1) & line.mask];
                    q[3][side] = b[(at - 2) & line.mask];
                }
                v[k] = catmullRom (dist - dist.truncated(), Double2::load (q[0]), Double2::load (q[1]),
                                   Double2::load (q[2]), Double2::load (q[3]));
            }
            alignas (16) double y[2];
            ((v[2] + (v[0] + v[1])) * 0.45).store (y);
            const double fill = lineFill.next();
            for (int side = 0; side < 2; ++side)
            {
                const double x = io[side][i];
                // Written after the taps are read. Three voices in phase return 3 x 0.45 x 0.4 =
                // 0.54 of B, so the loop dies away at B up to 1.
                channels[side]->line.write (flush (x * fill + 0.4 * B * y[side]));
                io[side][i] = static_cast<float> (0.7 * x + y[side]);
            }
        }
        else
        {
            alignas (16) double sines[2];
            fastSin (Double2 (p[0], p[1])).store (sines);
            if (restartFadeOut.value != 0.0) [[unlikely]]
                fadeFromRestart (sines);
            const double fill = lineFill.next();
            for (int side = 0; side < 2; ++side)
            {
                Channel& ch = *channels[side];
                const double s = sines[side];
                const double x = io[side][i];
                // Depth stretches the sweep upward from 0.35 ms rather than around a centre: D =
                // 0.5 and s = 0 give 1.725 ms.
                const double d = distance (((0.5 * s + 0.5) * 5.5 * D + 0.35) * 0.001 * fs);  // 0.35..5.85 ms
                const double y = cubicTap (ch.line, ch.line.writeIndex, d);
                ch.line.write (flush (x * fill + 0.9 * B * y));
                // Stronger feedback of either sign lowers the output to offset the resonance: the
                // factor is 0.6 at B = 0 and 0.4 at B = 1 or -1.
                const double out = (y + x) * 0.6 / (1.0 + 0.5 * std::abs (B));
                io[side][i] = static_cast<float> (out);
            }
        }
    }

    if constexpr (Mode == 0)
    {
        // Carries the states into the next call. The local ap is filled in this mode alone, so
        // other modes must not store it.
        for (int j = 0; j < 8; ++j)
        {
            left.ap[j] = ap[j][0];
            right.ap[j] = ap[j][1];
        }
        left.apOut = apOut[0];
        right.apOut = apOut[1];
    }
}

} // namespace nib
