// Every factory preset played through the whole processor, the way a host runs it: clean, limited output
// that the preset audibly changes (only "Init" passes the input through untouched).

#include "PluginTestKit.h"

#include "factory/FactoryBank.h"
#include "kit/BusyEngine.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace
{

// The parameter is an index into the factory presets, so each preset runs and reports as a test of
// its own.
class FactorySound : public ::testing::TestWithParam<int>
{
};

// The index must lie within the preset list; it is not checked here.
std::string presetName (int index) { return nib::getFactoryPresets()[(size_t) index].name.toStdString(); }

} // namespace

TEST_P (FactorySound, PlaysCleanLimitedOutput)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    plugintest::ProcessorFixture f;
    f.p().prepareToPlay (fs, block);
    ASSERT_TRUE (f.p().presetManager.load (GetParam()));

    plugintest::FixedPlayHead head;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    info.setIsPlaying (true);
    f.p().setPlayHead (&head);

    // Four bars of noise bursts at 120 BPM.
    const kit::Stereo input = kit::noiseBursts ((int) (8.0 * fs), fs);
    // Processing happens in place on this copy, leaving the input intact for the comparison at the
    // end.
    kit::Stereo out = input;
    juce::MidiBuffer midi;
    // 8 s at 48 kHz are 384000 samples, exactly 750 blocks, so no tail stays unprocessed.
    for (int pos = 0; pos + block <= out.size(); pos += block)
    {
        // Quarter notes since the start: sample 24000 would be 1.0.
        info.setPpqPosition (pos * 120.0 / (fs * 60.0));
        head.info = info;
        // The buffer refers to the song's own samples at pos, without copying.
        float* channels[] = { out.left.data() + pos, out.right.data() + pos };
        juce::AudioBuffer<float> audio (channels, 2, block);
        f.p().processBlock (audio, midi);
    }
    // The processor outlives head, which is declared later, so the pointer is cleared first.
    f.p().setPlayHead (nullptr);

    EXPECT_TRUE (kit::cleanAudio (out.left, 1.0f));
    EXPECT_TRUE (kit::cleanAudio (out.right, 1.0f));
    EXPECT_GT (kit::rmsDb (out.left), -40.0);
    if (presetName (GetParam()) == "Init")
        EXPECT_TRUE (kit::samplesEqual (input, out, 1.0e-6f));
    else
        EXPECT_FALSE (kit::samplesEqual (input, out, 1.0e-3f));
}

// Range excludes its end. Names must stay unique once everything but letters and digits is
// dropped.
INSTANTIATE_TEST_SUITE_P (EveryPreset, FactorySound, ::testing::Range (0, (int) nib::getFactoryPresets().size()),
                          [] (const auto& info)
                          {
                              std::string name;
                              // The cast matters because std::isalnum is undefined for negative
                              // char values.
                              for (char c : presetName (info.param))
                                  if (std::isalnum ((unsigned char) c))
                                      name += c;
                              return name;
                          });
