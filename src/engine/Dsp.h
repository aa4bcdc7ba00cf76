#pragma once

// Small signal-processing building blocks shared by the engine, the machines and every effect unit.
// All of them are plain records or pure functions: nothing allocates after prepare, nothing locks.

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace nib
{

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// One-pole smoother. coef is the per-step share of the remaining distance (1 = follow at once).
struct Smoother
{
    double value = 0.0;   // current smoothed value
    double target = 0.0;  // value it moves toward
    double coef = 1.0;    // 0..1

    // Coefficient for a time constant of `seconds` at `ratePerSecond` steps per second.
    static double coefFor (double seconds, double ratePerSecond) noexcept
    {
        const double steps = seconds * ratePerSecond;
        return steps > 0.0 ? 1.0 - std::exp (-1.0 / steps) : 1.0;
    }

    void setTime (double seconds, double ratePerSecond) noexcept { coef = coefFor (seconds, ratePerSecond); }
    void jumpTo (double v) noexcept { value = target = v; }
    bool settled() const noexcept { return value == target; }

    double step() noexcept
    {
        const double d = target - value;
        if (std::abs (d) < 1e-7)
            value = target;
        else
            value += d * coef;
        return value;
    }
};

// A rise from 0 to 1 that rests at 1: the share of the input let into a cleared delay line, so
// that its first delayed copy comes in instead of stepping in one delay later.
struct FadeIn
{
    double value = 1.0;
    double step = 1.0;  // per sample

    void setTime (double seconds, double sampleRate) noexcept { step = 1.0 / std::max (seconds * sampleRate, 1.0); }
    void restart() noexcept { value = 0.0; }
    void finish() noexcept { value = 1.0; }

    // An S-shaped rise: its users feed it into delay lines, whose taps bring the rise's end to the output
    // after every fade that could hide a corner there.
    double next() noexcept
    {
        if (value >= 1.0) [[likely]]
            return 1.0;
        value = std::min (1.0, value + step);
        return value * value * (3.0 - 2.0 * value);
    }
};

// Rational tanh: exact +-1 beyond |x| = 5, never outside -1..1.
inline double fastTanh (double x) noexcept
{
    const double x2 = x * x;
    if (x2 > 25.0)
        return x < 0.0 ? -1.0 : 1.0;
    const double num = x * (135135.0 + x2 * (17325.0 + x2 * (378.0 + x2)));
    const double den = 135135.0 + x2 * (62370.0 + x2 * (3150.0 + 28.0 * x2));
    const double y = num / den;
    return y < -1.0 ? -1.0 : (y > 1.0 ? 1.0 : y);
}

// fastTanh on two lanes, each giving exactly what fastTanh gives.
inline Double2 fastTanh (Double2 x) noexcept
{
    const Double2 x2 = x * x;
    const Double2 num = x * (Double2 (135135.0) + x2 * (Double2 (17325.0) + x2 * (Double2 (378.0) + x2)));
    const Double2 den = Double2 (135135.0) + x2 * (Double2 (62370.0) + x2 * (Double2 (3150.0) + 28.0 * x2));
    const Double2 y = num / den;
    const Double2 one (1.0), minusOne (-1.0);
    const Double2 limited = Double2::select (y < minusOne, minusOne, Double2::select (y > one, one, y));
    return Double2::select (x2 > Double2 (25.0), Double2::select (x < Double2 (0.0), minusOne, one), limited);
}

namespace detail
{
    // sin(y) for |y| <= pi/2: odd Taylor terms up to y^13, Horner form; on doubles or on pairs.
    template <typename T>
    inline T sinTaylor13 (T y) noexcept
    {
        const T y2 = y * y;
        constexpr double c3 = -1.0 / 6.0;
        constexpr double c5 = 1.0 / 120.0;
        constexpr double c7 = -1.0 / 5040.0;
        constexpr double c9 = 1.0 / 362880.0;
        constexpr double c11 = -1.0 / 39916800.0;
        constexpr double c13 = 1.0 / 6227020800.0;
        return y * (T (1.0) + y2 * (T (c3) + y2 * (T (c5) + y2 * (T (c7) + y2 * (T (c9) + y2 * (T (c11) + y2 * T (c13)))))));
    }
}

// sin(2 pi p) for a phase p in cycles; any p, wrapped into one cycle first.
inline double fastSin (double p) noexcept
{
    double x = (p - std::floor (p)) - 0.5;  // -0.5..0.5
    if (x > 0.25)
        x = 0.5 - x;
    else if (x < -0.25)
        x = -0.5 - x;
    return detail::sinTaylor13 (-kTwoPi * x);
}

// fastSin on two phases within the int32 range, each lane exactly as fastSin alone.
inline Double2 fastSin (Double2 p) noexcept
{
    Double2 x = (p - p.floor()) - Double2 (0.5);
    x = Double2::select (x > Double2 (0.25), Double2 (0.5) - x, Double2::select (x < Double2 (-0.25), Double2 (-0.5) - x, x));
    return detail::sinTaylor13 (-kTwoPi * x);
}

// Fractional part for small positive steps: a result of 1 or more (rounding) becomes 0.
inline double wrapPhase (double p) noexcept
{
    p -= std::floor (p);
    return p >= 1.0 ? 0.0 : p;
}

// Band-limited saw -1..1 at phase p (cycles, 0..1) advancing by inc per sample: the polyBLEP residual
// smooths the jump at the wrap.
inline double polyBlepSaw (double p, double inc) noexcept
{
    double b = 0.0;
    if (inc > 0.0)
    {
        if (p < inc)
        {
            const double t = p / inc;
            b = 2.0 * t - t * t - 1.0;
        }
        else if (p > 1.0 - inc)
        {
            const double t = (p - 1.0) / inc;
            b = t * t + 2.0 * t + 1.0;
        }
    }
    return 2.0 * p - 1.0 - b;
}

// Moves a dry stereo sample the share f toward the wet one; at f == 1 it becomes exactly the wet sample.
inline void blend (float& left, float& right, float wetLeft, float wetRight, float f) noexcept
{
    if (f == 1.0f)
    {
        left = wetLeft;
        right = wetRight;
    }
    else
    {
        left += (wetLeft - left) * f;
        right += (wetRight - right) * f;
    }
}

// Mono ring of floats with a power-of-two size. writeIndex counts every sample ever written.
struct DelayLine
{
    std::vector<float> buffer;  // empty until prepared
    uint32_t mask = 63;         // frames - 1
    uint64_t writeIndex = 0;

    // Room for `seconds` at `sampleRate` plus 8 frames of interpolation margin, at least 64 frames.
    // Allocates: call while audio is stopped.
    void prepare (double seconds, double sampleRate);
    // Clears the samples and the write count, keeps the size.
    void clear() noexcept;

    uint32_t frames() const noexcept { return mask + 1; }
    bool prepared() const noexcept { return ! buffer.empty(); }

    void write (float x) noexcept
    {
        if (buffer.empty()) [[unlikely]]
            return;
        buffer[static_cast<size_t> (writeIndex & mask)] = x;
        ++writeIndex;
    }

    // The sample written at write position `position` (0 = the first sample ever written).
    float at (uint64_t position) const noexcept
    {
        return buffer.empty() ? 0.0f : buffer[static_cast<size_t> (position & mask)];
    }

    // The sample written `distance` samples ago (1 = the latest one).
    float read (uint32_t distance) const noexcept { return at (writeIndex - distance); }
};

// Catmull-Rom interpolation at t (0..1) between p1 and p2, p0 and p3 their outer neighbours.
inline double catmullRom (double t, double p0, double p1, double p2, double p3) noexcept
{
    return p1 + t * (p2 - p0) * 0.5
         + t * t * (p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3)
         + t * t * t * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
}

// catmullRom on two lanes, each exactly as the scalar form.
inline Double2 catmullRom (Double2 t, Double2 p0, Double2 p1, Double2 p2, Double2 p3) noexcept
{
    return p1 + t * (p2 - p0) * 0.5 + t * t * (p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3)
         + t * t * t * (1.5 * (p1 - p2) + 0.5 * (p3 - p0));
}

// Four-point Catmull-Rom read of `line` at the fractional distance d (d >= 1) before the write count `pos`.
// Callers clamp d to 2 .. frames - 4.
inline double cubicTap (const DelayLine& line, uint64_t pos, double d) noexcept
{
    if (line.buffer.empty()) [[unlikely]]
        return 0.0;
    const double fl = std::floor (d);
    const auto n = static_cast<uint64_t> (fl);
    const double t = d - fl;
    const float* b = line.buffer.data();
    const uint64_t m = line.mask;
    return catmullRom (t, b[(pos - n + 1) & m], b[(pos - n) & m], b[(pos - n - 1) & m], b[(pos - n - 2) & m]);
}

// cubicTap on two prepared lines at the same distance, each lane exactly as cubicTap alone.
inline Double2 cubicTapPair (const DelayLine& a, uint64_t posA, const DelayLine& b, uint64_t posB, double d) noexcept
{
    const double fl = std::floor (d);
    const auto n = static_cast<uint64_t> (fl);
    const double t = d - fl;
    const float* x = a.buffer.data();
    const float* y = b.buffer.data();
    const uint64_t ma = a.mask, mb = b.mask;
    auto at = [&] (uint64_t back) noexcept
    {
        return Double2 (static_cast<double> (x[(posA - back) & ma]), static_cast<double> (y[(posB - back) & mb]));
    };
    return catmullRom (Double2 (t), at (n - 1), at (n), at (n + 1), at (n + 2));
}

// cubicTap (line, first + i, d) for i = 0 .. n - 1 into out, for a run in which nothing is written to the
// line: with d >= n + 1 it reads nothing the run's own writes would change. One straight pass unless the
// four-point window wraps.
inline void cubicTapRun (const DelayLine& line, uint64_t first, double d, double* out, int n) noexcept
{
    if (line.buffer.empty()) [[unlikely]]
    {
        std::fill (out, out + n, 0.0);
        return;
    }
    const double fl = std::floor (d);
    const auto back = static_cast<uint64_t> (fl);
    const double t = d - fl;
    const float* b = line.buffer.data();
    const uint64_t m = line.mask, low = (first - back - 2) & m;
    if (low + static_cast<uint64_t> (n) + 3 <= static_cast<uint64_t> (m) + 1)
    {
        const float* p = b + low;
        for (int i = 0; i < n; ++i)
            out[i] = catmullRom (t, p[i + 3], p[i + 2], p[i + 1], p[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const uint64_t pos = first + static_cast<uint64_t> (i);
        out[i] = catmullRom (t, b[(pos - back + 1) & m], b[(pos - back) & m], b[(pos - back - 1) & m], b[(pos - back - 2) & m]);
    }
}

// cubicTap at a distance that holds for many samples: the floor and the four weights are worked out once.
struct FixedCubicTap
{
    uint64_t n = 2;
    double w0 = 0.0, w1 = 1.0, w2 = 0.0, w3 = 0.0;

    // d >= 2, clamped by the caller like cubicTap's.
    void setDistance (double d) noexcept
    {
        const double fl = std::floor (d);
        n = static_cast<uint64_t> (fl);
        const double t = d - fl, t2 = t * t, t3 = t2 * t;
        w0 = -0.5 * t + t2 - 0.5 * t3;
        w1 = 1.0 - 2.5 * t2 + 1.5 * t3;
        w2 = 0.5 * t + 2.0 * t2 - 1.5 * t3;
        w3 = -0.5 * t2 + 0.5 * t3;
    }

    double read (const DelayLine& line) const noexcept
    {
        if (line.buffer.empty()) [[unlikely]]
            return 0.0;
        const float* b = line.buffer.data();
        const uint64_t m = line.mask, pos = line.writeIndex;
        return w0 * b[(pos - n + 1) & m] + w1 * b[(pos - n) & m] + w2 * b[(pos - n - 1) & m] + w3 * b[(pos - n - 2) & m];
    }
};

// One trapezoidal state-variable filter section (zero-delay feedback).
struct Svf
{
    double g = 0.1;     // tan(pi fc / fs)
    double k = 1.414;   // damping, 1/Q
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0;  // integrator states

    struct Out
    {
        double low, band, high;
    };

    // The owner limits fc below Nyquist.
    void design (double fc, double q, double sampleRate) noexcept
    {
        setCoefficients (std::tan (kPi * fc / sampleRate), 1.0 / q);
    }

    void setCoefficients (double newG, double newK) noexcept
    {
        g = newG;
        k = newK;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void reset() noexcept { ic1 = ic2 = 0.0; }

    Out tick (double x) noexcept
    {
        const double d = x - ic2;
        const double band = a1 * ic1 + a2 * d;
        const double low = ic2 + a2 * ic1 + a3 * d;
        const double n1 = 2.0 * band - ic1;
        const double n2 = 2.0 * low - ic2;
        // Flushing tiny states keeps a decaying filter out of denormal range even without FTZ.
        ic1 = std::abs (n1) < 1e-18 ? 0.0 : n1;
        ic2 = std::abs (n2) < 1e-18 ? 0.0 : n2;
        return { low, band, x - k * band - low };
    }
};

// Two Svf sections ticked side by side (a left and a right one), each lane exactly as Svf::tick alone.
// Takes their coefficients and states; storeTo hands the states back.
struct SvfPair
{
    Double2 k, a1, a2, a3, ic1, ic2;

    struct Out
    {
        Double2 low, band, high;
    };

    SvfPair (const Svf& l, const Svf& r) noexcept
        : k (l.k, r.k), a1 (l.a1, r.a1), a2 (l.a2, r.a2), a3 (l.a3, r.a3), ic1 (l.ic1, r.ic1), ic2 (l.ic2, r.ic2)
    {
    }

    void storeTo (Svf& l, Svf& r) const noexcept
    {
        double s1[2], s2[2];
        ic1.store (s1);
        ic2.store (s2);
        l.ic1 = s1[0];
        r.ic1 = s1[1];
        l.ic2 = s2[0];
        r.ic2 = s2[1];
    }

    Out tick (Double2 x) noexcept
    {
        const Double2 d = x - ic2;
        const Double2 band = a1 * ic1 + a2 * d;
        const Double2 low = ic2 + a2 * ic1 + a3 * d;
        const Double2 n1 = 2.0 * band - ic1;
        const Double2 n2 = 2.0 * low - ic2;
        ic1 = n1.flushed();
        ic2 = n2.flushed();
        return { low, band, x - k * band - low };
    }
};

// Stereo bipolar tone control: negative tone is a low-pass (18 kHz down to 350 Hz), positive a high-pass
// (25 Hz up to 3 kHz), near zero it is off.
struct ToneFilter
{
    Svf left { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 };
    Svf right { 0.1, 1.414, 0.0, 0.0, 0.0, 0.0, 0.0 };
    double sampleRate = 48000.0;
    double lastTone = 99.0;  // 99: never designed
    int32_t mode = 0;        // -1 low-pass, 0 off, +1 high-pass

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        lastTone = 99.0;
    }

    void reset() noexcept
    {
        left.reset();
        right.reset();
    }

    // Redesigns both sections when the tone changed; their states are kept.
    void setTone (double tone) noexcept;

    double processLeft (double x) noexcept { return run (left, x); }
    double processRight (double x) noexcept { return run (right, x); }

    void process (float* l, float* r, int numSamples) noexcept
    {
        if (mode == 0)
            return;
        for (int i = 0; i < numSamples; ++i)
        {
            l[i] = static_cast<float> (run (left, l[i]));
            r[i] = static_cast<float> (run (right, r[i]));
        }
    }

private:
    double run (Svf& s, double x) const noexcept
    {
        if (mode == 0)
            return x;
        const auto o = s.tick (x);
        return mode < 0 ? o.low : o.high;
    }
};

// One-pole DC blocker y = x - x1 + pole y1: a high-pass of about `hz`, inaudible at a few hertz.
struct DcBlocker
{
    double x1 = 0.0, y1 = 0.0;
    double pole = 0.0;

    void setCutoff (double hz, double sampleRate) noexcept { pole = std::exp (-kTwoPi * hz / sampleRate); }
    void reset() noexcept { x1 = y1 = 0.0; }

    double process (double x) noexcept
    {
        const double y = x - x1 + pole * y1;
        x1 = x;
        y1 = std::abs (y) < 1e-18 ? 0.0 : y;
        return y1;
    }
};

// Unit random numbers: each unit keeps its own uint32 state (never 0) and advances it with the
// xorshift step (13, 17, 5); the new state is the drawn value.
inline uint32_t xorshiftNext (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A draw read as a signed 32-bit integer times 2^-31: -1..1.
inline double randomBipolar (uint32_t& state) noexcept
{
    return static_cast<int32_t> (xorshiftNext (state)) * (1.0 / 2147483648.0);
}

// A draw read as an unsigned 32-bit integer times 2^-32: 0..1.
inline double randomUnipolar (uint32_t& state) noexcept
{
    return xorshiftNext (state) * (1.0 / 4294967296.0);
}

} // namespace nib
