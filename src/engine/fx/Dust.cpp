/*
 * Ages a stereo signal in place. Each sample goes into a delay line, is read back at a swinging
 * distance when wow is on, then passes the age low-pass and high-pass before noise and band-passed
 * impulses are added. Call set after prepare, because the filter coefficients depend on the stored
 * rate and prepare does not redesign them.
 */
#include "engine/fx/Dust.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
void designPair (Svf& l, Svf& r, double g, double k) noexcept
{
    l.setCoefficients (g, k);
    r.setCoefficients (g, k);
}
} // namespace

void Dust::prepare (double fs)
{
    sampleRate = fs;
    lineL.prepare (0.03, fs);
    lineR.prepare (0.03, fs);
    reset();
}

void Dust::reset() noexcept
{
    lineL.clear();
    lineR.clear();
    for (Svf* s : { &lowL, &lowR, &highL, &highR, &bandL, &bandR })
        s->reset();
    wowPhase = flutterPhase = 0.0;
    // The fixed seed makes crackle and hiss repeat exactly after each reset.
    rng = 0xD057D057u;
}

void Dust::set (double crackle, double hiss, double wowAmount, double age) noexcept
{
    // Squared, so low settings move gently: crackle 0.5 gives 0.25, about 11 impulses per second.
    crackleLevel = crackle * crackle;
    hissLevel = 0.05 * hiss * hiss;
    wow = wowAmount;
    setAge (std::clamp (age, 0.0, 1.0));
}

void Dust::setAge (double age) noexcept
{
    const double a = std::clamp (age, 0.0, 1.0);
    auto g = [this] (double f, bool floorAtOne) noexcept {
        // The cap keeps tan short of its pole at half the sample rate: at 32 kHz, 19000 Hz becomes
        // 15680.
        const double fc = floorAtOne && f < 1.0 ? 1.0 : std::min (f, 0.49 * sampleRate);
        return std::tan (kPi * fc / sampleRate);
    };
    constexpr double kAgeDamping = 1.3333333333333333;
    // Powers of age sweep by equal ratios: at 0.5 the low-pass sits near 7.0 kHz and the high-pass
    // near 92 Hz.
    designPair (lowL, lowR, g (19000.0 * std::pow (0.1368421052631579, a), true), kAgeDamping);  // 19 .. 2.6 kHz
    designPair (highL, highR, g (20.0 * std::pow (21.0, a), true), kAgeDamping);                 // 20 .. 420 Hz
    designPair (bandL, bandR, g (2400.0, false), 0.8333333333333334);
}

void Dust::process (float* left, float* right, int numSamples) noexcept
{
    if (lineL.buffer.empty() || lineR.buffer.empty()) [[unlikely]]
        return;

    const double maxDistance = static_cast<double> (lineL.mask) - 3.0;  // frames - 4
    const double crackleChance = 45.0 * crackleLevel / sampleRate;       // about 45 x Crackle^2 per second
    const double wowStep = 0.55 / sampleRate;
    const double flutterStep = 6.3 / sampleRate;
    const bool wowOn = wow > 0.0;

    // Left and right side by side (Simd.h: each lane computes exactly what it computes alone).
    SvfPair low (lowL, lowR), high (highL, highR), band (bandL, bandR);
    for (int i = 0; i < numSamples; ++i)
    {
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
        double X = 0.0;
        if (wowOn)
        {
            const double w = 0.5 - 0.5 * fastSin (wowPhase + 0.25);  // raised cosine 0..1
            const double f = fastSin (flutterPhase);
            // In samples: at 48 kHz and full wow, X swings from 3 to about 240, roughly 5 ms.
            X = (0.0045 * w + 0.00022 * (f + 1.0)) * sampleRate * wow + 3.0;
        }

        double imp = 0.0;
        if (crackleLevel > 0.0 && crackleChance > randomUnipolar (rng))
        {
            const double a = randomUnipolar (rng);
            const bool positive = static_cast<int32_t> (xorshiftNext (rng)) > 0;
            pan = randomUnipolar (rng);
            imp = positive ? 9.0 * a * a : -9.0 * a * a;
        }

        const double xl = left[i], xr = right[i];
        // Written even without wow, so the lines already hold recent input when wow is turned on.
        lineL.write (static_cast<float> (xl));
        lineR.write (static_cast<float> (xr));
        Double2 y (xl, xr);
        if (wowOn)
        {
            // Distance X - 1 from the sample just written is X from the next write position.
            const double d = std::clamp (X, 2.0, maxDistance) - 1.0;
            y = Double2 (cubicTap (lineL, lineL.writeIndex - 1, d), cubicTap (lineR, lineR.writeIndex - 1, d));
        }
        const Double2 h = high.tick (low.tick (y).low).high;
        const double nl = static_cast<int32_t> (xorshiftNext (rng)) * (1.0 / 2147483648.0);
        const double nr = static_cast<int32_t> (xorshiftNext (rng)) * (1.0 / 2147483648.0);
        // Ticked on every sample, since the band-pass rings on after a one-sample impulse. Its
        // output joins after the age filters, so they do not dull the crackle.
        const Double2 b = band.tick (Double2 (pan, 1.0 - pan) * imp).band;
        alignas (16) float out[2];
        (Double2 (nl, nr) * hissLevel + (0.5 * b + h)).store (out);
        left[i] = out[0];
        right[i] = out[1];
    }
    // The loop ran on the local pairs; without this the next call would resume from stale states.
    low.storeTo (lowL, lowR);
    high.storeTo (highL, highR);
    band.storeTo (bandL, bandR);
}

} // namespace nib
