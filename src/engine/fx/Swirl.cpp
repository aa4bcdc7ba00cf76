#include "engine/fx/Swirl.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
double wrapPhase (double p) noexcept
{
    p -= std::floor (p);
    return p >= 1.0 ? 0.0 : p;
}

// Feedback into a float line: a dying loop ends at zero instead of crawling through denormals.
float flush (double v) noexcept
{
    return std::abs (v) < 1e-18 ? 0.0f : static_cast<float> (v);
}

// tan(h) for h up to 0.4 pi, as a rational approximation: one division instead of a library call.
double rationalTan (double h) noexcept
{
    const double h2 = h * h;
    return h * (h2 * h2 - 105.0 * h2 + 945.0) / (15.0 * h2 * h2 - 420.0 * h2 + 945.0);
}
} // namespace

void Swirl::prepare (double fs)
{
    sampleRate = fs;
    left.line.prepare (0.06, fs);
    right.line.prepare (0.06, fs);
    depth.setTime (0.02, fs);
    feedback.setTime (0.02, fs);
    for (Channel* c : { &left, &right })
    {
        std::fill (std::begin (c->ap), std::end (c->ap), 0.0);
        c->apOut = 0.0;
    }
    snap = true;
}

void Swirl::reset() noexcept
{
    for (Channel* c : { &left, &right })
    {
        c->line.clear();
        std::fill (std::begin (c->ap), std::end (c->ap), 0.0);
        c->apOut = 0.0;
    }
    snap = true;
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
    if (left.line.buffer.empty() || right.line.buffer.empty()) [[unlikely]]
        return;
    switch (mode)
    {
        case 0: run<0> (l, r, numSamples); break;
        case 1: run<1> (l, r, numSamples); break;
        default: run<2> (l, r, numSamples); break;
    }
}

template <int Mode>
void Swirl::run (float* l, float* r, int numSamples) noexcept
{
    const double fs = sampleRate;
    const double maxDistance = static_cast<double> (left.line.mask) - 3.0;  // frames - 4
    auto distance = [maxDistance] (double d) noexcept { return std::clamp (d, 2.0, maxDistance); };

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase = wrapPhase (lfoPhase + lfoStep);
        const double D = depth.step();
        const double B = feedback.step();

        for (int side = 0; side < 2; ++side)
        {
            Channel& ch = side == 0 ? left : right;
            float* io = side == 0 ? l : r;
            const double p = side == 0 ? lfoPhase : wrapPhase (lfoPhase + spread);
            const double s = fastSin (p);
            const double x = io[i];
            double out;

            if constexpr (Mode == 1)
            {
                const double d = distance (((0.5 * s + 0.5) * 5.5 * D + 0.35) * 0.001 * fs);  // 0.35..5.85 ms
                const double y = cubicTap (ch.line, ch.line.writeIndex, d);
                ch.line.write (flush (x + 0.9 * B * y));
                out = (y + x) * 0.6 / (1.0 + 0.5 * std::abs (B));
            }
            else if constexpr (Mode == 2)
            {
                const double base = 0.011 * fs;
                const double swing = 0.0045 * D * fs;
                const uint64_t pos = ch.line.writeIndex;
                const double v1 = cubicTap (ch.line, pos, distance (base + s * swing));
                const double v2 = cubicTap (ch.line, pos, distance (1.35 * base + fastSin (p + 0.33) * swing));
                const double v3 = cubicTap (ch.line, pos, distance (1.8 * base + fastSin (p + 0.67) * swing));
                const double y = (v3 + (v1 + v2)) * 0.45;
                ch.line.write (flush (x + 0.4 * B * y));
                out = 0.7 * x + y;
            }
            else
            {
                const double fc = std::min (0.4 * fs, 900.0 * std::exp2 (2.4 * D * s));
                const double t = rationalTan (kPi * fc / fs);
                const double a = (t - 1.0) / (t + 1.0);
                double v = ch.apOut * 0.85 * B + x;
                for (double& state : ch.ap)
                {
                    const double y = a * v + state;
                    const double nextState = v - a * y;
                    state = std::abs (nextState) < 1e-18 ? 0.0 : nextState;
                    v = y;
                }
                ch.apOut = std::abs (v) < 1e-18 ? 0.0 : v;
                out = (v + x) * 0.5;
            }
            io[i] = static_cast<float> (out);
        }
    }
}

} // namespace nib
