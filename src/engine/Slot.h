#pragma once

// Gate, mix and sleep wrapper around one effect unit. A 3 ms linear gate fades the unit in and out,
// a 4 ms one-pole smooths the wet amount, and a send keeps a ringing unit audible after its gate has
// closed until the unit's output has stayed silent for a tail, then puts it to sleep.
//
// A unit is anything with process (float* left, float* right, int numSamples), working in place on at
// most kMaxPiece samples.

#include "engine/Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nib
{

struct Slot
{
    static constexpr int kMaxPiece = 16;

    double gate = 0.0;        // 0..1
    double gateTarget = 0.0;  // 0 closed, 1 open
    double gateStep = 1.0;    // per-sample step; 3 ms ramp once prepared
    double mix = 0.0;         // smoothed wet amount 0..1
    double mixTarget = 0.0;   // wet amount asked for by the owner
    double mixCoef = 1.0;     // 4 ms one-pole once prepared
    int32_t silentSamples = 0;  // consecutive closed and silent samples of a send
    bool asleep = true;         // a send whose tail has died is skipped
    bool mixSet = false;        // the first wet amount after construction, prepare or reset is taken at once

    void prepare (double sampleRate) noexcept
    {
        gateStep = 1.0 / std::max (0.003 * sampleRate, 1.0);
        mixCoef = 1.0 - std::exp (-1.0 / (0.004 * sampleRate));
        reset();
    }

    void reset() noexcept
    {
        gate = gateTarget = 0.0;
        mix = mixTarget = 1.0;
        silentSamples = 0;
        asleep = true;
        mixSet = false;
    }

    void open() noexcept { gateTarget = 1.0; }
    void close() noexcept { gateTarget = 0.0; }
    void setOpen (bool shouldBeOpen) noexcept { gateTarget = shouldBeOpen ? 1.0 : 0.0; }

    void setMix (double wet) noexcept
    {
        mixTarget = wet;
        if (! mixSet)
        {
            mix = wet;
            mixSet = true;
        }
    }

    bool idle() const noexcept { return gate == 0.0 && gateTarget == 0.0; }

    // Closed, silent and with a settled wet amount: insert and send would leave the audio and every
    // state exactly as they are, so an owner may skip the call.
    bool quiet() const noexcept { return idle() && asleep && mix == mixTarget; }

    void stepMix() noexcept
    {
        const double d = mixTarget - mix;
        if (std::abs (d) < 1e-7)
            mix = mixTarget;
        else
            mix += d * mixCoef;
    }

    void stepMix (int count) noexcept
    {
        if (mix == mixTarget)
            return;  // a settled smoother does not move
        for (int i = 0; i < count; ++i)
            stepMix();
    }

    void stepGate() noexcept
    {
        if (gate < gateTarget)
            gate = std::min (gate + gateStep, gateTarget);
        else if (gate > gateTarget)
            gate = std::max (gate - gateStep, gateTarget);
    }

    // Runs an in-line unit. Returns how many samples went through it (0 when idle). While closing, the
    // unit runs only until the gate reaches 0; the rest of the piece stays dry.
    template <typename Unit>
    int insert (Unit& unit, float* left, float* right, int numSamples) noexcept
    {
        if (idle())
        {
            stepMix (numSamples);
            return 0;
        }

        int k = numSamples;
        if (gateTarget == 0.0)
        {
            const double c = std::ceil (gate / gateStep);
            if (c < numSamples)
                k = std::max (0, static_cast<int> (c));
        }
        const int m = std::max (k, 1);

        alignas (16) float wetL[kMaxPiece];
        alignas (16) float wetR[kMaxPiece];
        std::copy (left, left + m, wetL);
        std::copy (right, right + m, wetR);
        unit.process (wetL, wetR, m);

        for (int i = 0; i < m; ++i)
        {
            stepGate();
            stepMix();
            const auto f = static_cast<float> (gate * mix);
            blend (left[i], right[i], wetL[i], wetR[i], f);
        }
        stepMix (numSamples - m);
        return m;
    }

    // Runs a time-based unit as a send: the gate shapes what goes in, the wet amount what comes out.
    // At mix 0.5 the wet signal is added to the untouched dry one; towards 1 an open send turns fully
    // wet, while a ringing tail after the gate has closed is always added to the dry signal.
    template <typename Unit>
    void send (Unit& unit, float* left, float* right, int numSamples, int tailSamples) noexcept
    {
        if (idle() && asleep)
        {
            stepMix (numSamples);
            return;
        }
        if (asleep)
        {
            if constexpr (requires { unit.wake(); })
                unit.wake();
            asleep = false;
        }

        alignas (16) float gains[kMaxPiece];
        alignas (16) float wetL[kMaxPiece];
        alignas (16) float wetR[kMaxPiece];
        for (int i = 0; i < numSamples; ++i)
        {
            stepGate();
            gains[i] = static_cast<float> (gate);
            wetL[i] = left[i] * gains[i];
            wetR[i] = right[i] * gains[i];
        }

        unit.process (wetL, wetR, numSamples);

        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            stepMix();
            const auto w = static_cast<float> (2.0 * mix);
            const float dryGain = 1.0f - std::max (w - 1.0f, 0.0f) * gains[i];
            const float wetGain = std::min (w, 1.0f);
            peak = std::max (peak, std::max (std::abs (wetL[i]), std::abs (wetR[i])));
            left[i] = left[i] * dryGain + wetL[i] * wetGain;
            right[i] = right[i] * dryGain + wetR[i] * wetGain;
        }

        if (idle() && peak < 3e-6f)
        {
            silentSamples += numSamples;
            if (silentSamples > tailSamples)
                asleep = true;
        }
        else
        {
            silentSamples = 0;
        }
    }
};

} // namespace nib
