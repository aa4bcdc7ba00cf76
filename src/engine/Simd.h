#pragma once

// Two doubles worked on side by side. Every lane is plain IEEE double arithmetic without fused
// multiply-adds, so an expression written with Double2 gives bit for bit what the same expression gives
// on each lane alone: code can run two delay lines or two channels at once and keep its exact sound.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define NIB_SSE2 1
#endif

namespace nib
{

#if NIB_SSE2

struct Double2
{
    __m128d v;

    Double2() noexcept : v (_mm_setzero_pd()) {}
    Double2 (__m128d x) noexcept : v (x) {}
    explicit Double2 (double x) noexcept : v (_mm_set1_pd (x)) {}
    Double2 (double a, double b) noexcept : v (_mm_set_pd (b, a)) {}

    static Double2 load (const double* p) noexcept { return _mm_loadu_pd (p); }
    // Two floats widened to double.
    static Double2 load (const float* p) noexcept
    {
        return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
    }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    // Both lanes rounded to float.
    void store (float* p) const noexcept
    {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (_mm_cvtpd_ps (v)));
    }
    // Truncation toward zero into 32-bit integers (lanes within the int32 range).
    void truncate (int32_t* p) const noexcept { _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_cvttpd_epi32 (v)); }
    // The lanes with their fraction removed by truncation, as doubles.
    Double2 truncated() const noexcept { return _mm_cvtepi32_pd (_mm_cvttpd_epi32 (v)); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return _mm_add_pd (a.v, b.v); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return _mm_sub_pd (a.v, b.v); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return _mm_mul_pd (a.v, b.v); }
    friend Double2 operator* (Double2 a, double b) noexcept { return _mm_mul_pd (a.v, _mm_set1_pd (b)); }
    friend Double2 operator* (double a, Double2 b) noexcept { return _mm_mul_pd (_mm_set1_pd (a), b.v); }

    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return _mm_div_pd (a.v, b.v); }

    // std::clamp (x, lo, hi) for lanes that are not NaN.
    Double2 clamp (Double2 lo, Double2 hi) const noexcept { return _mm_min_pd (_mm_max_pd (v, lo.v), hi.v); }

    // Lane masks of comparisons (a NaN compares false, as in scalar code), and a choice by mask.
    friend Double2 operator< (Double2 a, Double2 b) noexcept { return _mm_cmplt_pd (a.v, b.v); }
    friend Double2 operator> (Double2 a, Double2 b) noexcept { return _mm_cmpgt_pd (a.v, b.v); }
    friend Double2 operator>= (Double2 a, Double2 b) noexcept { return _mm_cmpge_pd (a.v, b.v); }
    static Double2 select (Double2 mask, Double2 yes, Double2 no) noexcept
    {
        return _mm_or_pd (_mm_and_pd (mask.v, yes.v), _mm_andnot_pd (mask.v, no.v));
    }
    Double2 abs() const noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }
    // std::floor for lanes within the int32 range.
    Double2 floor() const noexcept
    {
        const __m128d t = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (v));
        return _mm_sub_pd (t, _mm_and_pd (_mm_cmplt_pd (v, t), _mm_set1_pd (1.0)));
    }

    // Lanes below 1e-18 in magnitude become 0 (a NaN stays).
    Double2 flushed() const noexcept
    {
        const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), v);
        return _mm_andnot_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (1.0e-18)), v);
    }
};

#else

struct Double2
{
    double a = 0.0, b = 0.0;

    Double2() noexcept = default;
    explicit Double2 (double x) noexcept : a (x), b (x) {}
    Double2 (double x, double y) noexcept : a (x), b (y) {}

    static Double2 load (const double* p) noexcept { return { p[0], p[1] }; }
    static Double2 load (const float* p) noexcept { return { p[0], p[1] }; }
    void store (double* p) const noexcept { p[0] = a; p[1] = b; }
    void store (float* p) const noexcept { p[0] = static_cast<float> (a); p[1] = static_cast<float> (b); }
    void truncate (int32_t* p) const noexcept { p[0] = static_cast<int32_t> (a); p[1] = static_cast<int32_t> (b); }
    Double2 truncated() const noexcept { return { static_cast<double> (static_cast<int32_t> (a)), static_cast<double> (static_cast<int32_t> (b)) }; }

    friend Double2 operator+ (Double2 x, Double2 y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend Double2 operator- (Double2 x, Double2 y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend Double2 operator* (Double2 x, Double2 y) noexcept { return { x.a * y.a, x.b * y.b }; }
    friend Double2 operator* (Double2 x, double y) noexcept { return { x.a * y, x.b * y }; }
    friend Double2 operator* (double x, Double2 y) noexcept { return { x * y.a, x * y.b }; }

    friend Double2 operator/ (Double2 x, Double2 y) noexcept { return { x.a / y.a, x.b / y.b }; }

    Double2 clamp (Double2 lo, Double2 hi) const noexcept
    {
        const auto c = [] (double x, double l, double h) { return x < l ? l : (h < x ? h : x); };
        return { c (a, lo.a, hi.a), c (b, lo.b, hi.b) };
    }

    // Masks are lanes of 1 (true) or 0 (false) here.
    friend Double2 operator< (Double2 x, Double2 y) noexcept { return { x.a < y.a ? 1.0 : 0.0, x.b < y.b ? 1.0 : 0.0 }; }
    friend Double2 operator> (Double2 x, Double2 y) noexcept { return { x.a > y.a ? 1.0 : 0.0, x.b > y.b ? 1.0 : 0.0 }; }
    friend Double2 operator>= (Double2 x, Double2 y) noexcept { return { x.a >= y.a ? 1.0 : 0.0, x.b >= y.b ? 1.0 : 0.0 }; }
    static Double2 select (Double2 mask, Double2 yes, Double2 no) noexcept
    {
        return { mask.a != 0.0 ? yes.a : no.a, mask.b != 0.0 ? yes.b : no.b };
    }
    Double2 abs() const noexcept { return { a < 0.0 ? -a : a, b < 0.0 ? -b : b }; }
    Double2 floor() const noexcept
    {
        const auto f = [] (double x) { const double t = static_cast<double> (static_cast<int32_t> (x)); return x < t ? t - 1.0 : t; };
        return { f (a), f (b) };
    }

    Double2 flushed() const noexcept
    {
        const auto f = [] (double x) { return (x < 0.0 ? -x : x) < 1.0e-18 ? 0.0 : x; };
        return { f (a), f (b) };
    }
};

#endif

} // namespace nib
