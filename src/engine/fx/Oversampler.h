#pragma once

#include <array>
#include <cmath>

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

// State of one half-band stage for Lanes channels run in lockstep (one lane is one channel;
// two lanes keep left and right side by side so the compiler can do both in one vector op).
template <int N, int Lanes = 1>
struct Halfband
{
    const HalfbandDesign<N>* design = nullptr;
    double x1[N][Lanes] {};
    double y1[N][Lanes] {};

    void clear() noexcept
    {
        for (auto& s : x1) for (auto& v : s) v = 0.0;
        for (auto& s : y1) for (auto& v : s) v = 0.0;
    }

    // Runs path 0 (even sections) on p0 and path 1 (odd sections) on p1, in place.
    void run (double* p0, double* p1) noexcept
    {
        const double* c = design->coef.data();
        for (int i = 0; i < N; ++i)
        {
            double* v = (i & 1) == 0 ? p0 : p1;
            const double a = c[i];
            for (int l = 0; l < Lanes; ++l)
            {
                double y = a * (v[l] - y1[i][l]) + x1[i][l];
                y = std::abs (y) < 1.0e-18 ? 0.0 : y;
                x1[i][l] = v[l];
                y1[i][l] = y;
                v[l] = y;
            }
        }
    }

    void run (double& p0, double& p1) noexcept requires (Lanes == 1) { run (&p0, &p1); }

    // One input gives two outputs at twice the rate: path 0's, then path 1's.
    void up (const double* x, double* first, double* second) noexcept
    {
        for (int l = 0; l < Lanes; ++l) { first[l] = x[l]; second[l] = x[l]; }
        run (first, second);
    }

    // Two inputs (earlier a, later b) give one output at half the rate.
    void down (const double* a, const double* b, double* out) noexcept
    {
        double p0[Lanes], p1[Lanes];
        for (int l = 0; l < Lanes; ++l) { p0[l] = b[l]; p1[l] = a[l]; }
        run (p0, p1);
        for (int l = 0; l < Lanes; ++l) out[l] = (p0[l] + p1[l]) * 0.5;
    }
};

// Runs a memoryless curve at eight times the sample rate through three cascaded half-band
// stages up and three down. Lanes channels run in lockstep with the same curve.
// The round trip delays the signal by about 5.5 samples.
template <int Lanes = 1>
struct Oversampler8
{
    Halfband<10, Lanes> steepUp, steepDown;
    Halfband<4, Lanes> wideUp, wideDown;
    Halfband<3, Lanes> widerUp, widerDown;

    void prepare() noexcept
    {
        steepUp.design = steepDown.design = &halfbandSteep();
        wideUp.design = wideDown.design = &halfbandWide();
        widerUp.design = widerDown.design = &halfbandWider();
        clear();
    }

    void clear() noexcept
    {
        steepUp.clear(); steepDown.clear();
        wideUp.clear(); wideDown.clear();
        widerUp.clear(); widerDown.clear();
    }

    // io: one sample per lane in, the shaped sample per lane out.
    template <class Curve>
    void process (double* io, Curve&& curve) noexcept
    {
        double x2[2][Lanes], x4[4][Lanes], x8[8][Lanes];

        steepUp.up (io, x2[0], x2[1]);
        wideUp.up (x2[0], x4[0], x4[1]);
        wideUp.up (x2[1], x4[2], x4[3]);
        for (int j = 0; j < 4; ++j)
            widerUp.up (x4[j], x8[2 * j], x8[2 * j + 1]);

        // The curve is memoryless, so all eight sub-samples of every lane are shaped in one loop.
        double* flat = &x8[0][0];
        for (int j = 0; j < 8 * Lanes; ++j)
            flat[j] = curve (flat[j]);

        for (int j = 0; j < 4; ++j)
            widerDown.down (x8[2 * j], x8[2 * j + 1], x4[j]);
        wideDown.down (x4[0], x4[1], x2[0]);
        wideDown.down (x4[2], x4[3], x2[1]);
        steepDown.down (x2[0], x2[1], io);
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
