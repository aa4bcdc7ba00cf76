#pragma once

// Signals and rendering shared by the host tests and the Ardour test's helper.

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/Records.h"

namespace hosting
{

// A play head with a fixed tempo that advances with the rendered samples.
struct TestPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0, sampleRate = 48000.0;
    juce::int64 sample = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override;
};

// Plays `input` through the instance in blocks of `block` samples with the play head advancing, the
// way a host's audio thread calls it; the buffer handed over has max(inputs, outputs) channels.
juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& input,
                                 TestPlayHead& head, int block = 512);

// Uniform noise of amplitude `level`, a different sequence per channel.
juce::AudioBuffer<float> noise (int channels, int samples, float level = 0.5f, juce::int64 seed = 1);

// Largest |a - b| over samples [from, to) of one channel; b read `lag` samples earlier.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel,
                     int from, int to, int lag = 0);

// Root mean square of samples [from, to) of one channel.
double rms (const juce::AudioBuffer<float>& buffer, int channel, int from, int to);

// The plug-in code of this build, run in this process on the same path a host drives: 16 sixteenths
// of noise at `bpm` through a processor holding `bank`, with the input returned in `input`. The
// engine's stages arrive one by one; a host test of a stage first asks whether this build has it.
juce::AudioBuffer<float> libraryRender (const nib::Bank& bank, double bpm, juce::AudioBuffer<float>& input);

// Whether samples [from, to) of `out` differ from `in` anywhere, on any channel.
bool differs (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int from, int to);

} // namespace hosting
