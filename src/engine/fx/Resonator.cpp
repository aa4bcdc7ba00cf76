#include "engine/fx/Resonator.h"

#include "model/Formats.h"

#include <algorithm>
#include <cmath>

namespace nib
{

void Resonator::prepare (double fs)
{
    sampleRate = fs;
    for (auto& side : comb)
        for (auto& c : side)
            c.line.prepare (1.0 / 25.0, fs);
    for (auto& d : dc)
        d.setCutoff (10.0, fs);
    tone.prepare (fs);
    tone.reset();
    reset();
}

void Resonator::reset() noexcept
{
    for (auto& side : comb)
        for (auto& c : side)
        {
            c.line.clear();
            c.last = 0.0;
            c.delay = 0.0;
        }
    for (auto& d : dc)
        d.reset();
    tone.reset();
}

void Resonator::set (int32_t note, int32_t chord, double decay, double toneAmount, double spread) noexcept
{
    const double t60 = 0.05 * std::pow (120.0, std::clamp (decay, 0.0, 1.0));  // 50 ms .. 6 s
    const double w = 0.12 * spread;                                             // semitones
    const int32_t row = std::clamp (chord, 0, 7);
    const auto& offsets = chordNotes (row);
    // A unison is thickened by a slight detune; every other chord is played in tune.
    static constexpr double kUnisonDetune[kCombs] = { -0.06, -0.02, 0.02, 0.06 };

    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < kCombs; ++k)
        {
            const double sign = ((k & 1) == 0) == (side == 0) ? 1.0 : -1.0;
            const double pitch = note + offsets[static_cast<size_t> (k)] + (row == 0 ? kUnisonDetune[k] : 0.0) + sign * w;
            const double f = std::min (0.2 * sampleRate, 440.0 * std::exp2 ((pitch - 69.0) / 12.0));
            Comb& c = comb[side][k];
            c.target = sampleRate / f - 0.5;
            if (c.delay == 0.0)
                c.delay = c.target;
            c.feedback = std::pow (0.001, 1.0 / (f * t60));
            c.inputGain = 0.33 * std::sqrt (1.0 - c.feedback * c.feedback);
        }

    tone.setTone (toneAmount);
}

void Resonator::process (float* left, float* right, int numSamples) noexcept
{
    if (comb[0][0].line.buffer.empty()) [[unlikely]]
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    const double maxDistance = static_cast<double> (comb[0][0].line.mask) - 3.0;  // frames - 4
    const uint64_t mask = comb[0][0].line.mask;
    Comb* combs = &comb[0][0];  // left 0..3, right 4..7
    constexpr int kAll = 2 * kCombs;

    // Both channels side by side, the eight reads laid out as lanes: the Catmull-Rom arithmetic of the
    // shared cubic read then runs as one vectorised loop. All lines are written in step.
    for (int s = 0; s < numSamples; ++s)
    {
        const uint64_t pos = combs[0].line.writeIndex;
        alignas (16) double frac[kAll], p0[kAll], p1[kAll], p2[kAll], p3[kAll], y[kAll];
        for (int k = 0; k < kAll; ++k)
        {
            Comb& c = combs[k];
            c.delay += 0.002 * (c.target - c.delay);
            const double d = std::clamp (c.delay, 2.0, maxDistance);
            const auto n = static_cast<uint64_t> (d);  // d >= 2: truncation is the floor
            frac[k] = d - static_cast<double> (n);
            const float* b = c.line.buffer.data();
            const uint64_t base = pos - n;
            p0[k] = b[(base + 1) & mask];
            p1[k] = b[base & mask];
            p2[k] = b[(base - 1) & mask];
            p3[k] = b[(base - 2) & mask];
        }
        for (int k = 0; k < kAll; ++k)
            y[k] = catmullRom (frac[k], p0[k], p1[k], p2[k], p3[k]);
        const double x[2] = { dc[0].process (left[s]), dc[1].process (right[s]) };
        for (int k = 0; k < kAll; ++k)
        {
            Comb& c = combs[k];
            const double w = c.inputGain * x[k / kCombs] + c.feedback * 0.5 * (y[k] + c.last);
            c.line.write (static_cast<float> (std::abs (w) < 1e-18 ? 0.0 : w));  // a dying ring ends at zero
            c.last = std::abs (y[k]) < 1e-18 ? 0.0 : y[k];
        }
        const double outL = 1.4 * fastTanh (0.7 * (y[0] + y[1] + y[2] + y[3]));
        const double outR = 1.4 * fastTanh (0.7 * (y[4] + y[5] + y[6] + y[7]));
        left[s] = static_cast<float> (tone.processLeft (outL));
        right[s] = static_cast<float> (tone.processRight (outR));
    }
}

} // namespace nib
