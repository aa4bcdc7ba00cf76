#include "kit/Clicks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit
{

namespace
{

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    const auto mid = v.begin() + (std::ptrdiff_t) (v.size() / 2);
    std::nth_element (v.begin(), mid, v.end());
    return *mid;
}

// The louder of the medians of the values within `reach` before and after index i (each side taking i
// itself): where the material turns brighter or duller, the edge is judged against the brighter side
// and is no click or burst of its own.
double sidesMedian (const std::vector<double>& v, int i, int reach)
{
    const int last = (int) v.size() - 1;
    const std::vector<double> before (v.begin() + std::max (0, i - reach), v.begin() + i + 1);
    const std::vector<double> after (v.begin() + i, v.begin() + std::min (last, i + reach) + 1);
    return std::max (median (before), median (after));
}

// Second-order high-pass (bilinear, Butterworth Q), written out here so the measure does not lean on the
// engine's own filter code.
struct HighPass
{
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    HighPass (double fc, double fs)
    {
        const double w = 2.0 * 3.141592653589793 * fc / fs;
        const double alpha = std::sin (w) / (2.0 * 0.7071067811865476);
        const double c = std::cos (w), a0 = 1.0 + alpha;
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
        b2 = b0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double tick (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

ClickReport worstClick (std::span<const float> x, int from, int to, int span)
{
    constexpr int kWindow = 1024;
    const int n = (int) x.size();
    to = to < 0 ? n : std::min (to, n);
    ClickReport report;
    if (n < 4)
        return report;

    std::vector<double> d3 ((size_t) n, 0.0);
    for (int i = 3; i < n; ++i)
        d3[(size_t) i] = std::abs ((double) x[(size_t) i] - 3.0 * x[(size_t) i - 1] + 3.0 * x[(size_t) i - 2]
                                   - (double) x[(size_t) i - 3]);

    const int windows = (n + kWindow - 1) / kWindow;
    std::vector<double> top ((size_t) windows, 0.0);
    for (int i = 0; i < n; ++i)
        top[(size_t) (i / kWindow)] = std::max (top[(size_t) (i / kWindow)], d3[(size_t) i]);

    for (int w = std::max (0, from / kWindow); w < windows && w * kWindow < to; ++w)
    {
        const double ref = std::max (sidesMedian (top, w, span), 1e-9);
        for (int i = std::max (from, w * kWindow); i < std::min (to, (w + 1) * kWindow); ++i)
            if (d3[(size_t) i] / ref > report.ratio)
                report = { d3[(size_t) i] / ref, i };
    }
    return report;
}

BurstReport worstBurst (std::span<const float> x, double sampleRate, int from, int to, int around, double floorDb)
{
    constexpr int kFrame = 128;
    const int n = (int) x.size();
    to = to < 0 ? n : std::min (to, n);

    // 24 dB per octave below 12 kHz.
    HighPass first (12000.0, sampleRate), second (12000.0, sampleRate);
    const int frames = n / kFrame;
    std::vector<double> energy ((size_t) frames, 0.0);
    for (int i = 0; i < frames * kFrame; ++i)
    {
        const double y = second.tick (first.tick (x[(size_t) i]));
        energy[(size_t) (i / kFrame)] += y * y / kFrame;
    }

    const double floor = std::pow (10.0, floorDb / 10.0);
    const int reach = std::max (1, around / kFrame);
    BurstReport report;
    for (int f = std::max (0, from / kFrame); f < frames && f * kFrame < to; ++f)
    {
        const double ref = std::max (sidesMedian (energy, f, reach), floor);
        const double over = 10.0 * std::log10 (std::max (energy[(size_t) f], 1e-30) / ref);
        if (over > report.overDb)
            report = { over, f * kFrame };
    }
    return report;
}

} // namespace kit
