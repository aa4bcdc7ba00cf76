// A mono host block longer than the prepared size runs through the engine in pieces of that size: each
// piece must stand at its own place on the host's timeline, so a cell that starts inside a later piece
// sounds exactly as when the host feeds the same input in prepared-size blocks.

#include <gtest/gtest.h>

#include "factory/Toolkit.h"
#include "kit/Signals.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"

#include <memory>

namespace
{

using namespace nib::factory;

constexpr double kFs = 48000.0;
constexpr int kPrepared = 256;

// The mono output of a fresh processor playing at 120 BPM, fed `input` in host blocks of `block`.
kit::Buffer monoRender (const kit::Buffer& input, int block)
{
    plugintest::ProcessorFixture f;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (f.p().setBusesLayout (mono));

    // Low-pass cells on the second and fourth 1/16 steps (samples 6000 and 18000), with the input
    // between them: what the filter does shows when each cell starts and ends.
    auto bank = std::make_unique<nib::Bank>();
    cell (slicePattern (*bank, 1), trk::Filter, 2, "Low", 1, { { "Freq", 300 }, { "Reso", 0.5 } });
    cell (slicePattern (*bank, 1), trk::Filter, 4, "Low", 1, { { "Freq", 900 }, { "Reso", 0.5 } });
    f.p().store.replaceBank (*bank, false);
    // As the plug-in wrappers do: the rate and block size first, then prepare.
    f.p().setRateAndBufferSizeDetails (kFs, kPrepared);
    f.p().prepareToPlay (kFs, kPrepared);

    plugintest::FixedPlayHead head;
    f.p().setPlayHead (&head);
    kit::Buffer out = input;
    juce::MidiBuffer midi;
    for (int pos = 0; pos < (int) out.size(); pos += block)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setPpqPosition (pos * 120.0 / (kFs * 60.0));
        head.info = info;
        float* channels[] = { out.data() + pos };
        juce::AudioBuffer<float> audio (channels, 1, std::min (block, (int) out.size() - pos));
        f.p().processBlock (audio, midi);
    }
    f.p().setPlayHead (nullptr);
    return out;
}

} // namespace

TEST (MonoLongBlock, PiecesOfALongBlockPlayAtTheirOwnPlaceOnTheTimeline)
{
    const auto input = kit::noise (4 * 8192, 5, 0.25f);
    const auto inPieces = monoRender (input, 8192);  // 32 pieces of 256 per block
    const auto prepared = monoRender (input, kPrepared);

    // The cells do change the sound, so the comparison means something.
    EXPECT_FALSE (kit::samplesEqual (std::span<const float> (input).subspan (6000, 6000),
                                     std::span<const float> (prepared).subspan (6000, 6000), 1e-3f));
    EXPECT_TRUE (kit::samplesEqual (prepared, inPieces));
}
