// The host's block size is no part of the sound: every factory preset's pattern 1 rendered in blocks of
// 1, 17 and 4096 samples gives what blocks of 256 give, over material with no edges of its own (a slow
// sweep, then held tones with other notes left and right). The renders run three passes of the pattern,
// so a reverb or echo that fell asleep after one pass is woken again in a later one.

#include "factory/FactoryBank.h"
#include "engine/Engine.h"
#include "kit/Signals.h"
#include "kit/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr double kBpm = 120.0;

// An exponential sweep of 40 Hz to 16 kHz over 8 s at -6 dBFS, then held tones at -6 dBFS: A3 on the left,
// E4 on the right; each piece fades in and out over 10 ms.
kit::Stereo sweepThenTones (int n)
{
    const int sweep = (int) (8.0 * kRate), fade = (int) (0.01 * kRate), held = n - sweep;
    const auto glide = kit::sineSweep (40.0, 16000.0, kRate, sweep, 0.5f, fade);
    const auto low = kit::heldTones ({ 220.0 }, kRate, held, 0.5f, fade, held);
    const auto high = kit::heldTones ({ 329.63 }, kRate, held, 0.5f, fade, held);
    kit::Stereo s = kit::dual (glide);
    s.left.insert (s.left.end(), low.begin(), low.end());
    s.right.insert (s.right.end(), high.begin(), high.end());
    return s;
}

// Three passes of the longer of the two patterns 1, at least 4 s and at most 12 s.
int renderLength (const nib::Bank& bank)
{
    const auto seconds = [] (int steps, int rate) { return steps * nib::rateBeats (rate) * 60.0 / kBpm; };
    const double pass = std::max (seconds (bank.slice[0].steps, bank.slice[0].rate),
                                  seconds (bank.paint[0].steps, bank.paint[0].rate));
    return (int) (std::clamp (3.0 * pass, 4.0, 12.0) * kRate);
}

// Plays pattern 1 of both machines from a fresh engine prepared for `block`, in blocks of that size, the
// transport playing from quarter note 0 and placed at every block's first sample, as a host places it.
kit::Stereo render (const nib::Bank& bank, const kit::Stereo& input, int block)
{
    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (kRate, block, bank);
    engine->reset();
    nib::EngineParams params;
    params.slicePattern = 0;
    params.paintPattern = 0;
    nib::Transport transport;
    transport.bpm = kBpm;
    transport.hasBpm = transport.hasPpq = transport.playing = true;
    kit::Stereo out = input;
    for (int pos = 0; pos < out.size(); pos += block)
    {
        transport.ppq = pos * kBpm / (kRate * 60.0);
        engine->setParams (params);
        engine->process (out.left.data() + pos, out.right.data() + pos, std::min (block, out.size() - pos), nullptr, 0, transport);
    }
    return out;
}

} // namespace

TEST (FactoryBlockSize, EveryPresetsFirstPatternSoundsTheSameInAnyBlockSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Over a hundred renders of several seconds, one of them sample by sample: the sanitizer builds run the
    // same engine code in the engine tests.
    GTEST_SKIP();
#endif
    constexpr std::array<int, 4> kBlocks { 256, 1, 17, 4096 };
    // What single-precision rounding leaves: well below anything heard, far below the steps of a fault.
    constexpr float kTolerance = 1.0e-5f;

    const auto& presets = nib::getFactoryPresets();
    const int longest = (int) (12.0 * kRate);
    const kit::Stereo material = sweepThenTones (longest);
    std::vector<std::array<kit::Stereo, kBlocks.size()>> out (presets.size());
    kit::forEachParallel ((int) (presets.size() * kBlocks.size()), kit::defaultJobs(), [&] (int w)
    {
        const auto& bank = presets[(size_t) w / kBlocks.size()].bank;
        const kit::Stereo input = material.slice (0, renderLength (bank));
        out[(size_t) w / kBlocks.size()][(size_t) w % kBlocks.size()] = render (bank, input, kBlocks[(size_t) w % kBlocks.size()]);
    });

    for (size_t p = 0; p < presets.size(); ++p)
        for (size_t b = 1; b < kBlocks.size(); ++b)
            EXPECT_TRUE (kit::samplesEqual (out[p][0], out[p][b], kTolerance))
                << presets[p].name << ", blocks of " << kBlocks[b] << " against 256";
}
