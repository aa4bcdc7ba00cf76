#pragma once

#include "engine/Simd.h"

#include <array>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
 #include <arm_neon.h>
#endif

namespace nib
{

// Coefficients of a polyphase IIR half-band filter: two parallel chains of first-order
// all-pass sections (even coefficients on path 0, odd on path 1). Smaller transition
// bandwidth [normalised to the higher rate] means a steeper filter and needs more coefficients.
template <int N>
struct HalfbandDesign
{
    static_assert (N >= 1, "a half-band design needs at least one coefficient");

    std::array<double, N> coef {};

    explicit HalfbandDesign (double transition) noexcept;
};

// The three shared stages of every 8x oversampler, built on first use (a thread-safe static).
// Call them from prepare so the build never lands on the audio thread.
const HalfbandDesign<10>& halfbandSteep() noexcept;   // 1x <-> 2x
const HalfbandDesign<4>& halfbandWide() noexcept;     // 2x <-> 4x
const HalfbandDesign<3>& halfbandWider() noexcept;    // 4x <-> 8x
// The frequency shifter's all-pass pair (transition 0.0024), built the first time a shifter asks for it.
const HalfbandDesign<12>& halfbandShifter() noexcept;

namespace simd
{
// One double per lane, with the few operations an all-pass section needs. D2 holds left and right
// side by side in one vector register; D1 is the plain scalar form.
struct D1
{
    double v;

    static D1 set (double x) noexcept { return { x }; }
    static D1 load (const double* p) noexcept { return { *p }; }
    void store (double* p) const noexcept { *p = v; }
    friend D1 operator+ (D1 a, D1 b) noexcept { return { a.v + b.v }; }
    friend D1 operator- (D1 a, D1 b) noexcept { return { a.v - b.v }; }
    friend D1 operator* (D1 a, D1 b) noexcept { return { a.v * b.v }; }
    // 0 below 1e-18 in magnitude (and for NaN, so a bad sample cannot stay in the state).
    D1 flushed() const noexcept { return { std::abs (v) >= 1.0e-18 ? v : 0.0 }; }
};

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
struct D2
{
    __m128d v;

    static D2 set (double x) noexcept { return { _mm_set1_pd (x) }; }
    static D2 load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    friend D2 operator+ (D2 a, D2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend D2 operator- (D2 a, D2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend D2 operator* (D2 a, D2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    D2 flushed() const noexcept
    {
        const __m128d magnitude = _mm_and_pd (v, _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL)));
        return { _mm_and_pd (v, _mm_cmpge_pd (magnitude, _mm_set1_pd (1.0e-18))) };
    }
};
#elif defined(__ARM_NEON) && defined(__aarch64__)
struct D2
{
    float64x2_t v;

    static D2 set (double x) noexcept { return { vdupq_n_f64 (x) }; }
    static D2 load (const double* p) noexcept { return { vld1q_f64 (p) }; }
    void store (double* p) const noexcept { vst1q_f64 (p, v); }
    friend D2 operator+ (D2 a, D2 b) noexcept { return { vaddq_f64 (a.v, b.v) }; }
    friend D2 operator- (D2 a, D2 b) noexcept { return { vsubq_f64 (a.v, b.v) }; }
    friend D2 operator* (D2 a, D2 b) noexcept { return { vmulq_f64 (a.v, b.v) }; }
    D2 flushed() const noexcept
    {
        const uint64x2_t keep = vcgeq_f64 (vabsq_f64 (v), vdupq_n_f64 (1.0e-18));
        return { vreinterpretq_f64_u64 (vandq_u64 (vreinterpretq_u64_f64 (v), keep)) };
    }
};
#else
struct D2
{
    double a, b;

    static D2 set (double x) noexcept { return { x, x }; }
    static D2 load (const double* p) noexcept { return { p[0], p[1] }; }
    void store (double* p) const noexcept { p[0] = a; p[1] = b; }
    friend D2 operator+ (D2 x, D2 y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend D2 operator- (D2 x, D2 y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend D2 operator* (D2 x, D2 y) noexcept { return { x.a * y.a, x.b * y.b }; }
    D2 flushed() const noexcept
    {
        return { std::abs (a) >= 1.0e-18 ? a : 0.0, std::abs (b) >= 1.0e-18 ? b : 0.0 };
    }
};
#endif

template <int Lanes>
struct LaneType;
template <>
struct LaneType<1> { using type = D1; };
template <>
struct LaneType<2> { using type = D2; };
} // namespace simd

// State of one half-band stage for Lanes channels run in lockstep (one lane is one channel; two lanes
// keep left and right side by side in one vector register).
template <int N, int Lanes = 1>
struct Halfband
{
    using Vec = typename simd::LaneType<Lanes>::type;

    const HalfbandDesign<N>* design = nullptr;
    Vec coef[N] {};  // the design's coefficients, one per lane
    Vec x1[N] {};    // previous input of each section
    Vec y1[N] {};    // previous output of each section

    void setDesign (const HalfbandDesign<N>& d) noexcept
    {
        design = &d;
        for (int i = 0; i < N; ++i)
            coef[i] = Vec::set (d.coef[(size_t) i]);
    }

    void clear() noexcept { fill (Vec::set (0.0)); }
    // The states an input held at v forever leaves (an all-pass passes a constant unchanged).
    void fill (Vec v) noexcept
    {
        for (int i = 0; i < N; ++i)
            x1[i] = y1[i] = v;
    }

    // Path 0 (even sections) runs on p0, path 1 (odd sections) on p1, in place.
    void run (Vec& p0, Vec& p1) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            Vec& v = (i & 1) == 0 ? p0 : p1;
            const Vec y = coef[i] * (v - y1[i]) + x1[i];
            x1[i] = v;
            y1[i] = y;
            v = y;
        }
    }

    // Sets every state below 1e-18 in magnitude (and any NaN) to 0. Done once per piece of at most
    // 16 samples rather than after every section: a decay cannot get from 1e-18 to denormal range
    // within a piece, and it nearly halves the cost of the sections.
    void flushStates() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            x1[i] = x1[i].flushed();
            y1[i] = y1[i].flushed();
        }
    }

    void run (double& p0, double& p1) noexcept requires (Lanes == 1)
    {
        Vec a { p0 }, b { p1 };
        run (a, b);
        p0 = a.v;
        p1 = b.v;
    }

    // One input gives two outputs at twice the rate: path 0's, then path 1's.
    void up (Vec x, Vec& first, Vec& second) noexcept
    {
        first = x;
        second = x;
        run (first, second);
    }

    // Two inputs (earlier a, later b) give one output at half the rate.
    Vec down (Vec a, Vec b) noexcept
    {
        run (b, a);
        return (b + a) * Vec::set (0.5);
    }
};

// Runs a memoryless curve at eight times the sample rate through three cascaded half-band
// stages up and three down. Lanes channels run in lockstep with the same curve.
// The round trip delays the signal by about 5.5 samples.
template <int Lanes = 1>
struct Oversampler8
{
    using Vec = typename simd::LaneType<Lanes>::type;

    Halfband<10, Lanes> steepUp, steepDown;
    Halfband<4, Lanes> wideUp, wideDown;
    Halfband<3, Lanes> widerUp, widerDown;

    void prepare() noexcept
    {
        steepUp.setDesign (halfbandSteep());
        steepDown.setDesign (halfbandSteep());
        wideUp.setDesign (halfbandWide());
        wideDown.setDesign (halfbandWide());
        widerUp.setDesign (halfbandWider());
        widerDown.setDesign (halfbandWider());
        clear();
    }

    bool fresh = true;  // cleared: the next sample settles the stages first
    void clear() noexcept
    {
        steepUp.clear(); steepDown.clear();
        wideUp.clear(); wideDown.clear();
        widerUp.clear(); widerDown.clear();
        fresh = true;
    }

    // Call once per piece (see Halfband::flushStates).
    void flushStates() noexcept
    {
        steepUp.flushStates(); steepDown.flushStates();
        wideUp.flushStates(); wideDown.flushStates();
        widerUp.flushStates(); widerDown.flushStates();
    }

    // io: one sample per lane in, the shaped sample per lane out.
    template <class Curve>
    void process (double* io, Curve&& curve) noexcept
    {
        if (fresh)
            settle (io, curve);
        Vec x2[2], x4[4], x8[8];
        steepUp.up (Vec::load (io), x2[0], x2[1]);
        wideUp.up (x2[0], x4[0], x4[1]);
        wideUp.up (x2[1], x4[2], x4[3]);
        for (int j = 0; j < 4; ++j)
            widerUp.up (x4[j], x8[2 * j], x8[2 * j + 1]);

        // The curve is memoryless: all eight sub-samples of every lane are shaped in one pass.
        alignas (16) double flat[8 * Lanes];
        for (int j = 0; j < 8; ++j)
            x8[j].store (flat + j * Lanes);
        if constexpr (std::is_invocable_v<Curve&, Double2>)
            for (int j = 0; j < 8 * Lanes; j += 2)  // two sub-samples at a time (Simd.h)
                curve (Double2::load (flat + j)).store (flat + j);
        else
            for (int j = 0; j < 8 * Lanes; ++j)
                flat[j] = curve (flat[j]);
        for (int j = 0; j < 8; ++j)
            x8[j] = Vec::load (flat + j * Lanes);

        for (int j = 0; j < 4; ++j)
            x4[j] = widerDown.down (x8[2 * j], x8[2 * j + 1]);
        x2[0] = wideDown.down (x4[0], x4[1]);
        x2[1] = wideDown.down (x4[2], x4[3]);
        steepDown.down (x2[0], x2[1]).store (io);
    }

    // Cleared stages fed a signal mid-swing ring as after a step from 0 to it, at up to the level of the
    // shaped signal: the unit would start with a click. They start instead as if the first sample had
    // always been there, so the signal comes in with its slope as the only change.
    template <class Curve>
    void settle (const double* io, Curve& curve) noexcept
    {
        fresh = false;
        const Vec x = Vec::load (io);
        steepUp.fill (x);
        wideUp.fill (x);
        widerUp.fill (x);
        alignas (16) double flat[2 * Lanes];
        x.store (flat);
        x.store (flat + Lanes);
        if constexpr (std::is_invocable_v<Curve&, Double2>)
            for (int j = 0; j < 2 * Lanes; j += 2)
                curve (Double2::load (flat + j)).store (flat + j);
        else
            for (int j = 0; j < Lanes; ++j)
                flat[j] = curve (flat[j]);
        const Vec y = Vec::load (flat);
        widerDown.fill (y);
        wideDown.fill (y);
        steepDown.fill (y);
    }
    template <class Curve>
    double process (double x, Curve&& curve) noexcept requires (Lanes == 1)
    {
        process (&x, curve);
        return x;
    }
};

template <int N>
HalfbandDesign<N>::HalfbandDesign (double transition) noexcept
{
    // Polyphase half-band design from elliptic functions (nome q of the transition).
    const double pi = 3.14159265358979323846;
    const double kr = std::tan ((1.0 - 2.0 * transition) * pi / 4.0);
    const double k = kr * kr;
    const double s = std::pow (1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - s) / (1.0 + s);
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
    const int order = 2 * N + 1;

    for (int i = 0; i < N; ++i)
    {
        const double c = i + 1;

        double num = 0.0;
        for (int m = 0; m < 40; ++m)
        {
            const double sign = (m & 1) != 0 ? -1.0 : 1.0;
            const double term = sign * std::pow (q, double (m * (m + 1))) * std::sin ((2 * m + 1) * c * pi / order);
            num += term;
            if (std::abs (term) < 1.0e-100)
                break;
        }

        double den = 0.5;
        for (int m = 1; m < 40; ++m)
        {
            const double sign = (m & 1) != 0 ? -1.0 : 1.0;
            const double term = sign * std::pow (q, double (m * m)) * std::cos (2 * m * c * pi / order);
            den += term;
            if (std::abs (term) < 1.0e-100)
                break;
        }

        const double r = num * std::pow (q, 0.25) / den;
        const double w = r * r;
        const double x = std::sqrt ((1.0 - w / k) * (1.0 - w * k)) / (1.0 + w);
        coef[size_t (i)] = (1.0 - x) / (1.0 + x);
    }
}

} // namespace nib
