/*
 * Makes test input, drives an audio processor over it block by block, and measures the result.
 * libraryRender ties this together: it loads a bank into a processor, generates noise and passes
 * both to render, whose output has the input's length. The measuring functions compare sample
 * ranges of such buffers, so a caller can judge single steps.
 */
#include "hosting/Signals.h"
#include "hosting/TestStates.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace hosting
{

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeInSamples (sample);
    info.setTimeInSeconds ((double) sample / sampleRate);
    // At 48000 Hz and 120 bpm, sample 6000 is 0.125 s and so 0.25 quarter notes, one sixteenth.
    info.setPpqPosition ((double) sample / sampleRate * bpm / 60.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setIsPlaying (playing);
    return info;
}

juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& input,
                                 TestPlayHead& head, int block)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int total = input.getNumSamples();
    juce::AudioBuffer<float> out (plugin.getTotalNumOutputChannels(), total);
    juce::AudioBuffer<float> io (channels, block);
    juce::MidiBuffer midi;
    plugin.setPlayHead (&head);

    for (int start = 0; start < total; start += block)
    {
        const int n = juce::jmin (block, total - start);
        // The last block may be shorter: 1200 samples in blocks of 512 go as 512, 512 and 176.
        io.setSize (channels, n, false, false, true);
        // Removes the previous block's output, so channels the input doesn't fill start silent.
        io.clear();
        for (int c = 0; c < juce::jmin (plugin.getTotalNumInputChannels(), input.getNumChannels()); ++c)
            io.copyFrom (c, 0, input, c, start, n);
        midi.clear();
        plugin.processBlock (io, midi);
        for (int c = 0; c < out.getNumChannels(); ++c)
            out.copyFrom (c, start, io, c, 0, n);
        // Moves on only after the block, so the plug-in reads the position of the block's first
        // sample. The head is not reset, so a second render with it continues from here.
        head.sample += n;
    }
    // The head is the caller's and may be gone before the plug-in is.
    plugin.setPlayHead (nullptr);
    return out;
}

juce::AudioBuffer<float> noise (int channels, int samples, float level, juce::int64 seed)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

// With a positive lag, from must be at least lag, or b is read before its first sample.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel,
                     int from, int to, int lag)
{
    float worst = 0.0f;
    for (int i = from; i < to; ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i - lag)));
    return worst;
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / juce::jmax (1, to - from));
}

juce::AudioBuffer<float> libraryRender (const nib::Bank& bank, double bpm, juce::AudioBuffer<float>& input)
{
    nib::Processor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto state = stateBlock (bank);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Rounded per sixteenth before multiplying: 130 bpm gives 5538 samples each, 88608 in all.
    input = noise (2, 16 * juce::roundToInt (48000.0 * 60.0 / bpm / 4.0));
    TestPlayHead head;
    head.bpm = bpm;
    return render (processor, input, head);
}

bool differs (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int from, int to)
{
    for (int c = 0; c < juce::jmin (out.getNumChannels(), in.getNumChannels()); ++c)
        if (maxDifference (out, in, c, from, to) > 1e-4f)
            return true;
    return false;
}

} // namespace hosting
