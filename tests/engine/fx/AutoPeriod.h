#pragma once

// Period of a pitched signal by normalised autocorrelation, for signals rich in harmonics (combs, grains)
// where zero crossings mislead. Searches lags minLag..maxLag and refines the best with a parabola.

#include <cmath>
#include <span>

namespace kit
{

inline double autoPeriod (std::span<const float> x, int minLag, int maxLag)
{
    auto score = [&] (int lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = 0; i + (size_t) lag < x.size(); ++i)
        {
            xy += (double) x[i] * x[i + (size_t) lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        return xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
    };
    int best = minLag;
    double bestScore = -2.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double s = score (lag);
        if (s > bestScore)
        {
            bestScore = s;
            best = lag;
        }
    }
    const double a = score (best - 1), b = bestScore, c = score (best + 1);
    const double den = a - 2.0 * b + c;
    return den < 0.0 ? best + 0.5 * (a - c) / den : (double) best;
}

} // namespace kit
