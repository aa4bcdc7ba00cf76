#pragma once

// The generic run of an effect unit: many pieces at its defaults and at random settings (extremes
// included) must give finite, bounded output without denormals, and silent input must lead to silence
// within the unit's tail. Each unit enters through a small case type; adding a unit adds one case and
// one entry to a typed test's type list:
//
//   struct EchoCase
//   {
//       static constexpr const char* name = "Echo";
//       nib::Echo unit;
//       ...settings...
//       void prepare (double sampleRate);   // unit prepare, then defaults
//       void defaults();                    // the unit's default settings
//       void randomise (nib::Rng& rng);     // new random settings; use fxunits::pick for extremes
//       void apply();                       // write the settings, as the owner does before each piece
//       double silentAfter() const;         // seconds of silent input after which the output is below
//                                           // 3e-6 at the current settings; negative: it may ring on
//   };
//   using Units = ::testing::Types<EchoCase, ...>;
//   TYPED_TEST_SUITE (MyUnits, Units);
//   TYPED_TEST (MyUnits, RunClean) { fxunits::runClean<TypeParam>(); }

#include "kit/Signals.h"
#include "model/Rng.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

namespace fxunits
{

// A value in lo..hi; a fifth of the draws land exactly on each end.
inline double pick (nib::Rng& rng, double lo, double hi)
{
    const uint32_t r = rng.below (10);
    if (r < 2)
        return lo;
    if (r < 4)
        return hi;
    return lo + (hi - lo) * rng.uniform();
}

inline int pickInt (nib::Rng& rng, int lo, int hi) { return lo + (int) rng.below ((uint32_t) (hi - lo + 1)); }

// Outputs beyond this magnitude are a fault for any unit (the loudest settings stay well within it).
constexpr float kBound = 64.0f;
// The slot's silence threshold.
constexpr float kSilence = 3e-6f;
// Tails longer than this are not waited for in the test (only checked for being finite and bounded).
constexpr double kLongestWait = 8.0;

// Lets denormal numbers through while alive, so that a unit producing them shows it.
struct AllowDenormals
{
    AllowDenormals() { juce::FloatVectorOperations::disableDenormalisedNumberSupport (false); }
    ~AllowDenormals() { juce::FloatVectorOperations::disableDenormalisedNumberSupport (true); }
};

inline bool denormal (float x) { return x != 0.0f && std::abs (x) < FLT_MIN; }

template <typename Case>
::testing::AssertionResult runPieces (Case& c, int numSamples, const kit::Stereo* input, int& offset,
                                      nib::Rng* changeRng, int changeEvery, float* peakOut = nullptr)
{
    float l[16], r[16];
    float peak = 0.0f;
    for (int pos = 0; pos < numSamples; pos += 16)
    {
        const int n = std::min (16, numSamples - pos);
        if (changeRng != nullptr && changeEvery > 0 && pos % changeEvery == 0 && pos > 0)
            c.randomise (*changeRng);
        for (int i = 0; i < n; ++i)
        {
            if (input != nullptr)
            {
                const size_t k = (size_t) ((offset + pos + i) % input->size());
                l[i] = input->left[k];
                r[i] = input->right[k];
            }
            else
            {
                l[i] = r[i] = 0.0f;
            }
        }
        c.apply();
        c.unit.process (l, r, n);
        for (int i = 0; i < n; ++i)
        {
            for (float v : { l[i], r[i] })
            {
                if (! std::isfinite (v) || std::abs (v) > kBound || denormal (v))
                    return ::testing::AssertionFailure() << "sample " << (offset + pos + i) << " is " << v;
            }
            peak = std::max (peak, std::max (std::abs (l[i]), std::abs (r[i])));
        }
    }
    offset += numSamples;
    if (peakOut != nullptr)
        *peakOut = peak;
    return ::testing::AssertionSuccess();
}

// Silent input for the unit's tail (when it promises one within kLongestWait), then 0.1 s that must be
// below the slot's silence threshold; an endless tail only has to stay finite and bounded for a second.
template <typename Case>
void checkTail (Case& c, double sampleRate, int& offset, const std::string& what)
{
    const double wait = c.silentAfter();
    if (wait < 0.0 || wait > kLongestWait)
    {
        EXPECT_TRUE (runPieces (c, (int) sampleRate, nullptr, offset, nullptr, 0)) << what << ", ringing on";
        return;
    }
    EXPECT_TRUE (runPieces (c, (int) (wait * sampleRate) + 16, nullptr, offset, nullptr, 0)) << what << ", tail";
    float peak = 0.0f;
    EXPECT_TRUE (runPieces (c, (int) (0.1 * sampleRate), nullptr, offset, nullptr, 0, &peak)) << what << ", after tail";
    EXPECT_LT (peak, kSilence) << what << ": still sounding " << wait << " s after the input fell silent";
}

template <typename Case>
void runClean()
{
    AllowDenormals allow;
    const std::string name = Case::name;

    // Defaults at three rates.
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        auto c = std::make_unique<Case>();
        c->prepare (fs);
        c->defaults();
        const kit::Stereo in (kit::noise (9600, 1, 0.5f), kit::noise (9600, 2, 0.5f));
        int offset = 0;
        EXPECT_TRUE (runPieces (*c, (int) (0.5 * fs), &in, offset, nullptr, 0)) << name << " defaults at " << fs;
        checkTail (*c, fs, offset, name + " defaults at " + std::to_string ((int) fs));
    }

    // Random settings, changed every 50 ms, on quiet, hot and very hot input.
    nib::Rng rng (0x5EED1234u ^ (uint32_t) name.size());
    const double fs = 48000.0;
    for (int trial = 0; trial < 12; ++trial)
    {
        auto c = std::make_unique<Case>();
        c->prepare (fs);
        c->randomise (rng);
        const float amp = trial % 3 == 0 ? 0.05f : (trial % 3 == 1 ? 1.0f : 2.0f);
        kit::Stereo in (kit::noise (12000, (uint32_t) trial + 5, amp), kit::sine (220.0 * (trial + 1), fs, 12000, amp));
        int offset = 0;
        const std::string what = name + " random trial " + std::to_string (trial);
        EXPECT_TRUE (runPieces (*c, (int) (0.4 * fs), &in, offset, &rng, 2400)) << what;
        checkTail (*c, fs, offset, what);
    }
}

} // namespace fxunits
