#pragma once

// Plays factory presets through the whole processor the way a host does: the plug-in's entry point, a
// play head with tempo, position and the playing flag, stereo blocks of a fixed size. Shared by the
// per-preset benchmark and the sound check, so both hear exactly the same thing.

#include <juce_audio_processors/juce_audio_processors.h>

#include "factory/FactoryBank.h"
#include "model/Rng.h"
#include "plugin/PluginProcessor.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace hostplay
{

struct PlayHead : juce::AudioPlayHead
{
    double bpm = 120.0, rate = 48000.0;
    juce::int64 sample = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / rate);
        info.setPpqPosition ((double) sample / rate * bpm / 60.0);
        info.setIsPlaying (playing);
        return info;
    }
};

// Keeps user presets out of the list: the processor scans a folder that does not exist.
inline void ignoreUserPresets()
{
    static const juce::File none = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getNonexistentChildFile ("frayloom-no-presets", "", false);
    setenv ("NIB_PRESET_DIR", none.getFullPathName().toRawUTF8(), 1);
}

inline int factoryCount() { return (int) nib::getFactoryPresets().size(); }
inline juce::String factoryName (int i) { return nib::getFactoryPresets()[(size_t) i].name; }

// n samples of uniform noise at `scale` from the dice generator seeded with `seed` (non-zero).
inline std::vector<float> noise (int n, uint32_t seed, float scale = 0.5f)
{
    std::vector<float> out ((size_t) n);
    nib::Rng rng (seed);
    for (auto& x : out)
        x = scale * (float) rng.bipolar();
    return out;
}

class Player
{
public:
    Player (double rate, int block) : rate (rate), block (block)
    {
        ignoreUserPresets();
        processor = std::make_unique<nib::Processor>();
        processor->setPlayConfigDetails (2, 2, rate, block);
        head.rate = rate;
        processor->setPlayHead (&head);
        processor->prepareToPlay (rate, block);
    }

    ~Player() { processor->setPlayHead (nullptr); }

    // Loads factory preset `index` (browser order) and lets the processor take it over.
    bool load (int index)
    {
        auto& list = processor->presetManager.presets;
        for (int row = 0; row < (int) list.size(); ++row)
            if (list[(size_t) row].factoryIndex == index)
                return processor->presetManager.load (row);
        return false;
    }

    // Back to the start: the engine reset and the play head at sample 0, playing.
    void rewind()
    {
        processor->reset();
        head.sample = 0;
        head.playing = true;
    }

    // One host block of n <= block samples, in place.
    void play (float* left, float* right, int n)
    {
        float* channels[] = { left, right };
        juce::AudioBuffer<float> audio (channels, 2, n);
        processor->processBlock (audio, midi);
        head.sample += n;
    }

    const double rate;
    const int block;
    PlayHead head;
    juce::MidiBuffer midi;
    std::unique_ptr<nib::Processor> processor;
};

} // namespace hostplay
