#pragma once

// Waveshaping run at eight times the sample rate: the five-curve Drive and the SHAPE stage's Clipper.

#include "engine/Dsp.h"
#include "engine/fx/Oversampler.h"

#include <algorithm>
#include <cstdint>

namespace nib
{

// The drive curves on one 8x sample u with drive gain g and bias b.
namespace driveCurve
{
enum : int32_t { kWarm = 0, kHard, kFold, kTube, kRect };

inline double warm (double u, double g, double b) noexcept { return fastTanh (g * u + b); }

inline double hard (double u, double g, double b) noexcept { return std::clamp (g * u + b, -1.0, 1.0); }

// sin(pi v / 2): reaches 1 at v = 1 and folds back beyond.
inline double fold (double u, double g, double b) noexcept { return fastSin ((g * u + b) * 0.25); }

// Softer and quieter on the negative half.
inline double tube (double u, double g, double b) noexcept
{
    const double v = g * u + b;
    return v >= 0.0 ? fastTanh (v) : fastTanh (0.55 * v) * (1.0 / 0.75);
}

// The bias sets how much of the negative half is folded up: the negative half is scaled by 1 - 2r.
inline double rect (double u, double g, double b) noexcept
{
    const double s = fastTanh (g * u);
    const double r = std::clamp (b + 0.75, 0.0, 1.0);
    return s + r * (std::abs (s) - s);
}
// The same curves on two 8x samples at once, lane by lane exactly as above (fold stays one at a time).
inline Double2 warm (Double2 u, double g, double b) noexcept { return fastTanh (g * u + Double2 (b)); }

inline Double2 hard (Double2 u, double g, double b) noexcept
{
    const Double2 v = g * u + Double2 (b), one (1.0), minusOne (-1.0);
    return Double2::select (v < minusOne, minusOne, Double2::select (one < v, one, v));
}

inline Double2 tube (Double2 u, double g, double b) noexcept
{
    const Double2 v = g * u + Double2 (b);
    const Double2 positive = v >= Double2 (0.0);
    const Double2 t = fastTanh (Double2::select (positive, v, 0.55 * v));
    return Double2::select (positive, t, t * (1.0 / 0.75));
}

inline Double2 rect (Double2 u, double g, double b) noexcept
{
    const Double2 s = fastTanh (g * u);
    const double r = std::clamp (b + 0.75, 0.0, 1.0);
    return s + r * (s.abs() - s);
}
} // namespace driveCurve

struct Drive
{
    struct DcBlocker
    {
        double x1 = 0.0, y1 = 0.0;
        double pole = 0.0;
    };

    Oversampler8<2> oversampler;  // left and right side by side
    DcBlocker dc[2];              // 8 Hz one-pole high-pass per channel
    ToneFilter tone;
    Smoother drive;               // input gain [linear]
    Smoother output;              // output gain [linear]
    Smoother bias;                // added before the curve (Rect: sets the rectification)
    double sampleRate = 48000.0;
    int32_t curve = driveCurve::kWarm;
    bool snap = true;
    // The settings the drive and output targets were worked out for.
    int32_t designedCurve = -1;
    double designedAmount = 0.0, designedLevel = 0.0;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    // curve 0 Warm, 1 Hard, 2 Fold, 3 Tube, 4 Rect (others act as Warm); amount 0..1;
    // bias -1..1; tone -1..1; level [dB].
    void set (int32_t newCurve, double amount, double newBias, double newTone, double levelDb) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

private:
    template <int32_t C>
    void run (float* left, float* right, int numSamples) noexcept;
};

struct Clipper
{
    Oversampler8<2> oversampler;  // left and right side by side
    Smoother drive;               // input gain [linear]
    Smoother ceiling;             // clip level [linear, at most 1]
    bool snap = true;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    // Writes both targets; the first write after prepare or reset jumps.
    void set (double driveGain, double ceilingGain) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
