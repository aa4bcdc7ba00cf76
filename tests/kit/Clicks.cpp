#include "kit/Clicks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kit
{

namespace
{

constexpr int kClickWindow = 1024;
constexpr int kClickNeighbours = 4;     // windows on each side whose median is the envelope
constexpr double kClickFloor = 1.0e-4;  // an envelope below -80 dB counts as -80 dB: a fade to silence is not a click

constexpr int kPredictorOrder = 16;
constexpr int kPredictorSpan = 3072;          // samples the predictor is fitted to, centred on its window
constexpr double kPredictorNoiseFloor = 1e-9; // a sine alone would leave the fit singular
constexpr double kSmoothFloor = 1.0e-3;       // [linear] -60 dB

constexpr int kBurstWindow = 64;
constexpr int kBurstNeighbours = 30;    // 30 windows of 64 samples: 40 ms each side at 48 kHz
constexpr double kBurstFloorDb = -140.0;
constexpr double kBurstBelowSignal = 60.0;  // [dB]
constexpr double kBurstCornerHz = 12000.0;
constexpr int kBurstSettle = 4;         // windows the filters take to settle after the first sample

double medianOf (std::vector<double> v)
{
    const auto mid = v.begin() + (std::ptrdiff_t) (v.size() / 2);
    std::nth_element (v.begin(), mid, v.end());
    return *mid;
}

// For every window, the median of the values of the windows within `neighbours` of it (itself included).
std::vector<double> localMedians (const std::vector<double>& values, int neighbours)
{
    std::vector<double> out (values.size());
    const int n = (int) values.size();
    for (int w = 0; w < n; ++w)
    {
        const int from = std::max (0, w - neighbours), to = std::min (n, w + neighbours + 1);
        out[(size_t) w] = medianOf (std::vector<double> (values.begin() + from, values.begin() + to));
    }
    return out;
}

// For every window, the larger of the medians of the `neighbours` windows before it and after it: what
// stands above both sides is an event; a step from a duller to a brighter sound is not.
std::vector<double> sideMedians (const std::vector<double>& values, int neighbours)
{
    std::vector<double> out (values.size());
    const int n = (int) values.size();
    for (int w = 0; w < n; ++w)
    {
        const int from = std::max (0, w - neighbours), to = std::min (n, w + neighbours + 1);
        const auto before = w > from ? medianOf (std::vector<double> (values.begin() + from, values.begin() + w)) : -1.0e300;
        const auto after = to > w + 1 ? medianOf (std::vector<double> (values.begin() + w + 1, values.begin() + to)) : -1.0e300;
        out[(size_t) w] = std::max (before, after);
    }
    return out;
}

// The window's largest departures, the measure the largest against the median of its neighbours'.
std::vector<Spike> againstSurroundings (std::vector<Spike> profile, const std::vector<double>& largest, double floor)
{
    const auto envelope = localMedians (largest, kClickNeighbours);
    for (size_t w = 0; w < profile.size(); ++w)
    {
        profile[w].measure = largest[w] / std::max (envelope[w], floor);
        profile[w].size = largest[w];
    }
    return profile;
}

// Predictor coefficients a[1..order] (x[i] ~ sum a[k] x[i-k]) fitted to a Hann-windowed stretch by the
// autocorrelation method (Levinson-Durbin).
std::array<double, kPredictorOrder + 1> fitPredictor (std::span<const float> x)
{
    std::array<double, kPredictorOrder + 1> r {}, a {}, next {};
    const int n = (int) x.size();
    std::vector<double> w ((size_t) n);
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = x[(size_t) i] * (0.5 - 0.5 * std::cos (6.283185307179586 * (i + 0.5) / n));
    for (int lag = 0; lag <= kPredictorOrder; ++lag)
        for (int i = lag; i < n; ++i)
            r[(size_t) lag] += w[(size_t) i] * w[(size_t) (i - lag)];
    if (r[0] <= 0.0)
        return a;
    r[0] *= 1.0 + kPredictorNoiseFloor;
    double error = r[0];
    for (int m = 1; m <= kPredictorOrder; ++m)
    {
        double acc = r[(size_t) m];
        for (int k = 1; k < m; ++k)
            acc -= a[(size_t) k] * r[(size_t) (m - k)];
        const double reflection = acc / error;
        next = a;
        next[(size_t) m] = reflection;
        for (int k = 1; k < m; ++k)
            next[(size_t) k] = a[(size_t) k] - reflection * a[(size_t) (m - k)];
        a = next;
        error *= 1.0 - reflection * reflection;
        if (error <= 0.0)
            break;
    }
    return a;
}

// A second-order Butterworth section (bilinear high-pass), run in double precision.
struct HighPass
{
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

    HighPass (double cornerHz, double q, double sampleRate)
    {
        const double w = 2.0 * 3.141592653589793 * std::min (cornerHz, 0.49 * sampleRate) / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
        b2 = b0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double operator() (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace

std::vector<Spike> clickProfile (std::span<const float> x)
{
    const int n = (int) x.size();
    const int windows = (n + kClickWindow - 1) / kClickWindow;
    std::vector<Spike> profile ((size_t) windows);
    std::vector<double> largest ((size_t) windows, 0.0);
    for (int i = 3; i < n; ++i)
    {
        const double d = std::abs ((double) x[(size_t) i] - 3.0 * x[(size_t) i - 1] + 3.0 * x[(size_t) i - 2] - x[(size_t) i - 3]);
        const int w = i / kClickWindow;
        if (d > largest[(size_t) w])
        {
            largest[(size_t) w] = d;
            profile[(size_t) w].at = i;
        }
    }
    return againstSurroundings (std::move (profile), largest, kClickFloor);
}

std::vector<Spike> smoothClickProfile (std::span<const float> x)
{
    const int n = (int) x.size();
    const int windows = (n + kClickWindow - 1) / kClickWindow;
    std::vector<Spike> profile ((size_t) windows);
    std::vector<double> largest ((size_t) windows, 0.0);
    for (int w = 0; w < windows; ++w)
    {
        const int from = w * kClickWindow, to = std::min (n, from + kClickWindow);
        const int fitFrom = std::clamp (from + kClickWindow / 2 - kPredictorSpan / 2, 0, std::max (0, n - kPredictorSpan));
        const auto a = fitPredictor (x.subspan ((size_t) fitFrom, (size_t) std::min (kPredictorSpan, n - fitFrom)));
        for (int i = std::max (from, kPredictorOrder); i < to; ++i)
        {
            double guess = 0.0;
            for (int k = 1; k <= kPredictorOrder; ++k)
                guess += a[(size_t) k] * x[(size_t) (i - k)];
            const double d = std::abs (x[(size_t) i] - guess);
            if (d > largest[(size_t) w])
            {
                largest[(size_t) w] = d;
                profile[(size_t) w].at = i;
            }
        }
    }
    return againstSurroundings (std::move (profile), largest, kSmoothFloor);
}

std::vector<Spike> burstProfile (std::span<const float> x, double sampleRate)
{
    // Eighth-order Butterworth (four sections with the Q of its pole pairs): what lies an octave below
    // the corner is 48 dB down.
    HighPass sections[] = { { kBurstCornerHz, 0.5097955791041592, sampleRate }, { kBurstCornerHz, 0.6013448869350453, sampleRate },
                            { kBurstCornerHz, 0.8999762231364156, sampleRate }, { kBurstCornerHz, 2.5629154477415055, sampleRate } };
    const int n = (int) x.size();
    const int windows = (n + kBurstWindow - 1) / kBurstWindow;
    std::vector<Spike> profile ((size_t) windows);
    std::vector<double> highDb ((size_t) windows), wholeDb ((size_t) windows);
    auto db = [] (double energy, int count) { return std::max (kBurstFloorDb, 10.0 * std::log10 (energy / count + 1e-30)); };
    for (int w = 0; w < windows; ++w)
    {
        double high = 0.0, whole = 0.0, loudest = -1.0;
        const int from = w * kBurstWindow, to = std::min (n, from + kBurstWindow);
        for (int i = from; i < to; ++i)
        {
            double y = x[(size_t) i];
            for (auto& section : sections)
                y = section (y);
            high += y * y;
            whole += (double) x[(size_t) i] * x[(size_t) i];
            if (std::abs (y) > loudest)
            {
                loudest = std::abs (y);
                profile[(size_t) w].at = i;
            }
        }
        highDb[(size_t) w] = db (high, to - from);
        wholeDb[(size_t) w] = db (whole, to - from);
    }
    // The filters' own start rings in the first windows: they take the first settled window's levels.
    const int settled = std::min (kBurstSettle, windows - 1);
    for (int w = 0; w < settled; ++w)
    {
        highDb[(size_t) w] = highDb[(size_t) settled];
        wholeDb[(size_t) w] = wholeDb[(size_t) settled];
    }
    // Where the material itself holds nothing up there, the band counts as kBurstBelowSignal under the
    // whole signal: a tick that far down is hidden, one closer to the signal is heard.
    const auto high = sideMedians (highDb, kBurstNeighbours), whole = sideMedians (wholeDb, kBurstNeighbours);
    for (int w = 0; w < windows; ++w)
        profile[(size_t) w].measure = highDb[(size_t) w] - std::max (high[(size_t) w], whole[(size_t) w] - kBurstBelowSignal);
    return profile;
}

std::vector<Spike> above (const std::vector<Spike>& profile, double limit)
{
    std::vector<Spike> events;
    bool inside = false;
    for (const auto& s : profile)
    {
        if (s.measure <= limit)
        {
            inside = false;
            continue;
        }
        if (inside && s.measure > events.back().measure)
            events.back() = s;
        else if (! inside)
            events.push_back (s);
        inside = true;
    }
    return events;
}

Spike worst (const std::vector<Spike>& profile)
{
    return worst (profile, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

Spike worst (const std::vector<Spike>& profile, int from, int to)
{
    Spike top;
    for (const auto& s : profile)
        if (s.at >= from && s.at < to && s.measure > top.measure)
            top = s;
    return top;
}

} // namespace kit
