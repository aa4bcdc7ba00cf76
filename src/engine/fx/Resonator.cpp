#include "engine/fx/Resonator.h"

#include "engine/Simd.h"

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
            c.delayHalfway = 0.0;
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
            c.feedbackTarget = std::pow (0.001, 1.0 / (f * t60));
            c.inputGainTarget = 0.33 * std::sqrt (1.0 - c.feedbackTarget * c.feedbackTarget);
            if (c.delay == 0.0)
            {
                c.delay = c.delayHalfway = c.target;
                c.feedback = c.feedbackTarget;
                c.inputGain = c.inputGainTarget;
            }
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

    // Both channels side by side, the eight combs in four pairs (Simd.h: each lane exactly as it would be
    // alone): delay glides, scattered four-point reads, Catmull-Rom and the comb feedback. All lines are
    // written in step.
    constexpr int kPairs = kAll / 2;
    double delay[kAll], halfway[kAll], target[kAll], feedback[kAll], inputGain[kAll], last[kAll];
    double feedbackTarget[kAll], inputGainTarget[kAll];
    float* line[kAll];
    for (int k = 0; k < kAll; ++k)
    {
        delay[k] = combs[k].delay;
        halfway[k] = combs[k].delayHalfway;
        target[k] = combs[k].target;
        feedback[k] = combs[k].feedback;
        inputGain[k] = combs[k].inputGain;
        feedbackTarget[k] = combs[k].feedbackTarget;
        inputGainTarget[k] = combs[k].inputGainTarget;
        last[k] = combs[k].last;
        line[k] = combs[k].line.buffer.data();
    }
    // The delay glides through two stages of 0.004 (together about as quick as one of 0.002): a read
    // head that set off at full speed would bend the ringing pitch with a corner.
    const Double2 two (2.0), far (maxDistance), glide (0.002), stage (0.004);
    uint64_t pos = combs[0].line.writeIndex;

    for (int s = 0; s < numSamples; ++s, ++pos)
    {
        alignas (16) int32_t whole[kAll];
        alignas (16) double y[kAll];
        Double2 frac[kPairs];
        for (int k = 0; k < kPairs; ++k)
        {
            const Double2 hv = Double2::load (halfway + 2 * k);
            const Double2 half = hv + stage * (Double2::load (target + 2 * k) - hv);
            half.store (halfway + 2 * k);
            const Double2 dv = Double2::load (delay + 2 * k);
            const Double2 now = dv + stage * (half - dv);
            now.store (delay + 2 * k);
            // Loop gain and input gain move with the delay: a jump in either would write a step into the
            // line, heard a delay later as a tick in the ringing.
            const Double2 fb = Double2::load (feedback + 2 * k);
            (fb + glide * (Double2::load (feedbackTarget + 2 * k) - fb)).store (feedback + 2 * k);
            const Double2 in = Double2::load (inputGain + 2 * k);
            (in + glide * (Double2::load (inputGainTarget + 2 * k) - in)).store (inputGain + 2 * k);
            const Double2 d = now.clamp (two, far);
            d.truncate (whole + 2 * k);  // d >= 2: truncation is the floor
            frac[k] = d - d.truncated();
        }
        const double x[2] = { dc[0].process (left[s]), dc[1].process (right[s]) };
        alignas (16) float written[kAll];
        for (int k = 0; k < kPairs; ++k)
        {
            // The reads of both combs straight into registers (through float arrays each pair stalled on
            // stores a wider load cannot be forwarded from).
            const float* ba = line[2 * k];
            const float* bb = line[2 * k + 1];
            const uint64_t baseA = pos - static_cast<uint64_t> (whole[2 * k]);
            const uint64_t baseB = pos - static_cast<uint64_t> (whole[2 * k + 1]);
            auto at = [&] (uint64_t back) noexcept
            {
                return Double2 (static_cast<double> (ba[(baseA - back) & mask]), static_cast<double> (bb[(baseB - back) & mask]));
            };
            const Double2 yk = catmullRom (frac[k], at (static_cast<uint64_t> (-1)), at (0), at (1), at (2));
            yk.store (y + 2 * k);
            const Double2 w = Double2::load (inputGain + 2 * k) * Double2 (x[(2 * k) / kCombs])
                            + Double2::load (feedback + 2 * k) * 0.5 * (yk + Double2::load (last + 2 * k));
            w.flushed().store (written + 2 * k);  // a dying ring ends at zero
            yk.flushed().store (last + 2 * k);
        }
        for (int k = 0; k < kAll; ++k)
            line[k][pos & mask] = written[k];
        const double outL = 1.4 * fastTanh (0.7 * (y[0] + y[1] + y[2] + y[3]));
        const double outR = 1.4 * fastTanh (0.7 * (y[4] + y[5] + y[6] + y[7]));
        left[s] = static_cast<float> (tone.processLeft (outL));
        right[s] = static_cast<float> (tone.processRight (outR));
    }

    for (int k = 0; k < kAll; ++k)
    {
        combs[k].delay = delay[k];
        combs[k].delayHalfway = halfway[k];
        combs[k].feedback = feedback[k];
        combs[k].inputGain = inputGain[k];
        combs[k].last = last[k];
        combs[k].line.writeIndex = pos;
    }
}

} // namespace nib
