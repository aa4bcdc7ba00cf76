#pragma once

// Banks that keep the whole engine busy, shared by the engine tests: every SLICE track playing a different
// cell on every step and every PAINT lane painted with changing blocks and both modulators running.

#include "engine/Engine.h"
#include "kit/Signals.h"
#include "model/Records.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <tuple>

namespace kit
{

// SLICE patterns 0..3: every track plays a different cell on every step (types walking their catalogues,
// values under modulation, chances, conditions and a few ties), each pattern with its own stage order,
// rate, length and swing.
void fillBusySlice (nib::Bank& bank);

// All sixteen lanes painted over the first sixteen steps with several block starts, own lane lengths,
// chances and both modulators, and the costlier settings of the filter, drive, echo and reverb lanes.
// `variant` moves starts, lengths and modulators, so several patterns differ.
void paintEveryLane (nib::PaintPattern& pattern, int variant = 0);

// fillBusySlice, and PAINT patterns 0..3 each painted by paintEveryLane with its own variant.
std::unique_ptr<nib::Bank> busyBank();

// Stereo noise bursts (0.5 s in every 1.5 s) with silent gaps in which tails decay toward zero.
Stereo noiseBursts (int n, double sampleRate);

// An engine on the heap driven the way a host does at 150 BPM with the macros set. run() renders in
// place: the SLICE pattern (0..3) changes every 2 s, the PAINT pattern (0..3) every 3 s, the routing
// every 5 s, and freeze comes and goes every 0.8 s. Changes apply at the first block start at or after
// their time, so two renders whose block sizes divide 640 samples at 48 kHz see them at the same sample.
struct BusyRender
{
    std::unique_ptr<nib::Engine> engine = std::make_unique<nib::Engine>();
    double fs;
    int block;
    nib::EngineParams params;
    nib::Transport transport;
    int64_t rendered = 0;  // samples run so far; the host position follows it

    BusyRender (double sampleRate, int blockSize, const nib::Bank& bank);
    void run (Stereo& io);
};

// The sample rates and host block sizes whole-engine runs are tried at, and test names such as "48000Hz_512".
using RateAndBlock = std::tuple<double, int>;
inline auto ratesAndBlocks()
{
    return ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0), ::testing::Values (1, 17, 64, 512, 4096));
}
std::string rateAndBlockName (const ::testing::TestParamInfo<RateAndBlock>& info);

// Passes when every sample is finite, not denormal and at most maxLevel in magnitude; otherwise names
// the first offending sample.
::testing::AssertionResult cleanAudio (std::span<const float> x, float maxLevel);

} // namespace kit
