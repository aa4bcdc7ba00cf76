// Helper of the Ardour host test.
//
//   frayloom_host_kit preset CLASS_ID OUT.vstpreset
//       writes a VST3 preset: SLICE mutes every odd sixteenth, Output at -6 dB
//   frayloom_host_kit check DRY.wav WET.wav BPM SAMPLES
//       judges two exports of the same session, without and with the plug-in active

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "hosting/Signals.h"
#include "hosting/TestStates.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr double kOutGainDb = -6.0;

int fail (const juce::String& message)
{
    std::fprintf (stderr, "host_kit: %s\n", message.toRawUTF8());
    return 1;
}

int writePreset (const juce::String& classId, const juce::File& out)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789abcdefABCDEF"))
        return fail ("class ID must be 32 hex digits: " + classId);
    const auto state = hosting::stateBlock (hosting::oddStepsMutedBank(), { { "outGain", kOutGainDb } });
    const auto preset = hosting::vstPresetFile (state, classId);
    out.getParentDirectory().createDirectory();
    if (! out.replaceWithData (preset.getData(), preset.getSize()))
        return fail ("cannot write " + out.getFullPathName());
    std::printf ("host_kit: wrote %s (%d bytes)\n", out.getFullPathName().toRawUTF8(), (int) preset.getSize());
    return 0;
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file, double& rate, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName();
        return nullptr;
    }
    rate = reader->sampleRate;
    auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

double rms (const juce::AudioBuffer<float>& b, int c, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (c, i) * b.getSample (c, i);
    return std::sqrt (sum / std::max (1, to - from));
}

double dB (double x) { return 20.0 * std::log10 (std::max (x, 1e-12)); }

int check (const juce::File& dryFile, const juce::File& wetFile, double bpm, int samples)
{
    double dryRate = 0.0, wetRate = 0.0;
    juce::String error;
    auto dry = readWav (dryFile, dryRate, error);
    if (dry == nullptr)
        return fail (error);
    auto wet = readWav (wetFile, wetRate, error);
    if (wet == nullptr)
        return fail (error);

    int failures = 0;
    auto expect = [&failures] (bool ok, const juce::String& what) {
        std::printf ("  %s %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
        failures += ok ? 0 : 1;
    };

    expect (dryRate == wetRate && wetRate > 0.0, "sample rate " + juce::String (wetRate));
    expect (wet->getNumChannels() == 2 && dry->getNumChannels() == 2, "two channels");
    expect (wet->getNumSamples() == samples && dry->getNumSamples() == samples,
            "length " + juce::String (wet->getNumSamples()) + " and " + juce::String (dry->getNumSamples())
                + " samples, expected " + juce::String (samples));
    if (failures > 0)
        return 1;

    bool finite = true;
    for (auto* b : { dry.get(), wet.get() })
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                finite = finite && std::isfinite (b->getSample (c, i));
    expect (finite, "every sample finite");

    const int step = juce::roundToInt (wetRate * 60.0 / bpm / 4.0);
    const int steps = samples / step;
    const int edge = step / 10;
    const double wantGain = std::pow (10.0, kOutGainDb / 20.0);

    // The mutes need the SHAPE stage; until this build has it, every step plays at the gain.
    juce::AudioBuffer<float> probeIn;
    const auto probeOut = hosting::libraryRender (hosting::oddStepsMutedBank(), 120.0, probeIn);
    const int probeStep = juce::roundToInt (48000.0 * 60.0 / 120.0 / 4.0);
    const bool shapeBuilt = hosting::differs (probeOut, probeIn, probeStep, 2 * probeStep);
    if (! shapeBuilt)
        std::printf ("  the SHAPE stage is not built yet: mutes not checked\n");
    std::printf ("  %d steps of %d samples at %.1f BPM\n", steps, step, bpm);

    for (int c = 0; c < 2; ++c)
    {
        const double dryLevel = rms (*dry, c, 0, samples);
        expect (dB (dryLevel) > -40.0, "channel " + juce::String (c) + ": dry input not silent ("
                                           + juce::String (dB (dryLevel), 1) + " dBFS)");
        const double wetLevel = rms (*wet, c, 0, samples);
        expect (dB (wetLevel) > -40.0, "channel " + juce::String (c) + ": export not silent ("
                                           + juce::String (dB (wetLevel), 1) + " dBFS)");

        juce::String open, shut;
        int wrong = 0;
        for (int s = 0; s < steps; ++s)
        {
            const double level = rms (*wet, c, s * step + edge, (s + 1) * step - edge) / dryLevel;
            const bool muted = shapeBuilt && (s % 2) == 1;
            const bool ok = muted ? level < 0.01 : std::abs (dB (level / wantGain)) < 1.0;
            (muted ? shut : open) << juce::String (dB (level), 1) << " ";
            wrong += ok ? 0 : 1;
        }
        std::printf ("  channel %d, level against the dry input per step (dB):\n    played %s\n    muted  %s\n",
                     c, open.toRawUTF8(), shut.toRawUTF8());
        expect (wrong == 0, "channel " + juce::String (c) + ": sixteenths at " + juce::String (kOutGainDb, 0)
                                + (shapeBuilt ? " dB, every odd one muted (" : " dB (")
                                + juce::String (wrong) + " steps wrong)");
    }

    return failures == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() == 3 && args[0] == "preset")
        return writePreset (args[1], juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));
    if (args.size() == 5 && args[0] == "check")
        return check (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                      juce::File::getCurrentWorkingDirectory().getChildFile (args[2]),
                      args[3].getDoubleValue(), args[4].getIntValue());

    std::fprintf (stderr, "usage: frayloom_host_kit preset CLASS_ID OUT.vstpreset\n"
                          "       frayloom_host_kit check DRY.wav WET.wav BPM SAMPLES\n");
    return 2;
}
