#pragma once

// Measurements for effect-unit tests: the level of one frequency in a signal (windowed, so that a
// filter's deep stop band reads true), complex prototype responses, and running a unit in pieces
// with a settings call before each piece, as its owner does.

#include "kit/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>

namespace fxprobe
{

constexpr double kPi = 3.141592653589793;

// Amplitude of the component at freqHz, through a 4-term Blackman-Harris window (side lobes below
// -92 dB): a sine of amplitude a reads a, whatever its phase and whether whole periods fit.
inline double amplitude (std::span<const float> x, double freqHz, double sampleRate)
{
    const size_t n = x.size();
    if (n < 2)
        return 0.0;
    const double w = 2.0 * kPi * freqHz / sampleRate;
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double p = 2.0 * kPi * (double) i / (double) (n - 1);
        const double win = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2.0 * p) - 0.01168 * std::cos (3.0 * p);
        re += win * x[i] * std::cos (w * (double) i);
        im -= win * x[i] * std::sin (w * (double) i);
        wsum += win;
    }
    return 2.0 * std::sqrt (re * re + im * im) / wsum;
}

inline double amplitudeDb (std::span<const float> x, double freqHz, double sampleRate)
{
    return kit::toDb (amplitude (x, freqHz, sampleRate));
}

inline double db (std::complex<double> h) { return kit::toDb (std::abs (h)); }

// Runs unit.process over io in pieces of `piece`, calling before (position) ahead of every piece.
template <typename Unit, typename Before>
void run (Unit& unit, kit::Stereo& io, Before&& before, int piece = 16)
{
    for (int pos = 0; pos < io.size(); pos += piece)
    {
        const int n = std::min (piece, io.size() - pos);
        before (pos);
        unit.process (io.left.data() + pos, io.right.data() + pos, n);
    }
}

// A fresh Unit prepared at fs, run over a copy of input with set (unit) ahead of every piece.
template <typename Unit, typename Set>
kit::Stereo render (double fs, const kit::Stereo& input, Set&& set)
{
    Unit unit;
    unit.prepare (fs);
    kit::Stereo io = input;
    run (unit, io, [&] (int) { set (unit); });
    return io;
}

inline std::span<const float> tail (const kit::Buffer& b, int count)
{
    return std::span<const float> (b).subspan (b.size() - (size_t) count);
}

} // namespace fxprobe
