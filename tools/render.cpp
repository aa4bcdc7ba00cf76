// Renders audio through Frayloom Pro the way a host does: the processor comes from the plug-in's
// entry point, gets a play head with tempo, position and the playing flag, and is called in blocks
// of a chosen size. Without an input file it plays a built-in drum loop.
//
//   render [--in in.wav] [--out out.wav] [--preset NAME] [--tempo BPM] [--block N] [--rate HZ]
//          [--bars N] [--list]

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "plugin/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <cstdio>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    struct Options
    {
        juce::File in, out { juce::File::getCurrentWorkingDirectory().getChildFile ("render.wav") };
        juce::String preset { "Init" };
        double tempo = 120.0, rate = 48000.0;
        int block = 512, bars = 4;
        bool list = false;
    };

    struct RenderPlayHead : juce::AudioPlayHead
    {
        double bpm = 120.0, rate = 48000.0;
        juce::int64 sample = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setTimeInSamples (sample);
            info.setTimeInSeconds ((double) sample / rate);
            info.setPpqPosition ((double) sample / rate * bpm / 60.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    // A one-bar drum pattern: kick on 1 and 3 (and the "and" of 3), snare on 2 and 4, closed hats on eighths.
    juce::AudioBuffer<float> drumLoop (double rate, double bpm, int bars)
    {
        const double samplesPerBeat = rate * 60.0 / bpm;
        const int n = (int) std::ceil (samplesPerBeat * 4.0 * bars);
        juce::AudioBuffer<float> out (2, n);
        out.clear();
        juce::Random noise (1234);

        auto add = [&] (double beat, auto&& voice, int length)
        {
            const int start = (int) std::round (beat * samplesPerBeat);
            for (int i = 0; i < length && start + i < n; ++i)
            {
                const float s = voice (i);
                out.addSample (0, start + i, s);
                out.addSample (1, start + i, s);
            }
        };

        auto kick = [&] (int i)
        {
            const double t = i / rate;
            const double f = 45.0 + 110.0 * std::exp (-t * 30.0);
            return (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t) * std::exp (-t * 7.0));
        };
        auto snare = [&] (int i)
        {
            const double t = i / rate;
            const double body = std::sin (2.0 * juce::MathConstants<double>::pi * 190.0 * t) * std::exp (-t * 25.0);
            return (float) (0.35 * body + 0.45 * (noise.nextFloat() * 2.0f - 1.0f) * std::exp (-t * 18.0));
        };
        auto hat = [&] (int i)
        {
            const double t = i / rate;
            return (float) (0.18 * (noise.nextFloat() * 2.0f - 1.0f) * std::exp (-t * 90.0));
        };

        for (int bar = 0; bar < bars; ++bar)
        {
            const double b0 = bar * 4.0;
            for (double k : { 0.0, 2.0, 2.5 })
                add (b0 + k, kick, (int) (rate * 0.5));
            for (double s : { 1.0, 3.0 })
                add (b0 + s, snare, (int) (rate * 0.3));
            for (int h = 0; h < 8; ++h)
                add (b0 + h * 0.5, hat, (int) (rate * 0.06));
        }
        return out;
    }

    bool parse (int argc, char** argv, Options& o)
    {
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

            if (arg == "--in")            o.in = juce::File::getCurrentWorkingDirectory().getChildFile (next());
            else if (arg == "--out")      o.out = juce::File::getCurrentWorkingDirectory().getChildFile (next());
            else if (arg == "--preset")   o.preset = next();
            else if (arg == "--tempo")    o.tempo = juce::jlimit (20.0, 999.0, next().getDoubleValue());
            else if (arg == "--block")    o.block = juce::jlimit (1, 65536, next().getIntValue());
            else if (arg == "--rate")     o.rate = juce::jlimit (8000.0, 384000.0, next().getDoubleValue());
            else if (arg == "--bars")     o.bars = juce::jlimit (1, 256, next().getIntValue());
            else if (arg == "--list")     o.list = true;
            else
            {
                std::fprintf (stderr, "usage: render [--in in.wav] [--out out.wav] [--preset NAME] [--tempo BPM] "
                                      "[--block N] [--rate HZ] [--bars N] [--list]\n");
                return false;
            }
        }
        return true;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    Options o;
    if (! parse (argc, argv, o))
        return 2;

    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto* processor = dynamic_cast<nib::Processor*> (plugin.get());
    if (processor == nullptr)
        return 1;

    auto& presets = processor->presetManager;
    if (o.list)
    {
        for (auto& e : presets.presets)
            std::printf ("%s/%s\n", e.category.toRawUTF8(), e.name.toRawUTF8());
        return 0;
    }

    int index = -1;
    for (int i = 0; i < (int) presets.presets.size(); ++i)
        if (presets.presets[(size_t) i].name == o.preset || nib::PresetManager::keyOf (presets.presets[(size_t) i]) == o.preset)
            index = i;
    if (index < 0 || ! presets.load (index))
    {
        std::fprintf (stderr, "render: no preset named \"%s\" (try --list)\n", o.preset.toRawUTF8());
        return 1;
    }

    juce::AudioBuffer<float> input;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (o.in != juce::File())
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.in));
        if (reader == nullptr)
        {
            std::fprintf (stderr, "render: cannot read %s\n", o.in.getFullPathName().toRawUTF8());
            return 1;
        }
        o.rate = reader->sampleRate;
        input.setSize (2, (int) reader->lengthInSamples);
        reader->read (&input, 0, (int) reader->lengthInSamples, 0, true, true);
    }
    else
    {
        input = drumLoop (o.rate, o.tempo, o.bars);
    }

    RenderPlayHead head;
    head.bpm = o.tempo;
    head.rate = o.rate;

    plugin->setPlayConfigDetails (2, 2, o.rate, o.block);
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (o.rate, o.block);

    // Let the timer-free parts settle: the first block takes over the whole bank.
    const int total = input.getNumSamples();
    juce::AudioBuffer<float> block (2, o.block);
    juce::MidiBuffer midi;

    const auto started = std::chrono::steady_clock::now();
    for (int pos = 0; pos < total; pos += o.block)
    {
        const int len = std::min (o.block, total - pos);
        block.setSize (2, len, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, len);
        head.sample = pos;
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            input.copyFrom (ch, pos, block, ch, 0, len);
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    o.out.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (o.out.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), o.rate, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
    {
        std::fprintf (stderr, "render: cannot write %s\n", o.out.getFullPathName().toRawUTF8());
        return 1;
    }
    stream.release();  // the writer owns it now
    writer->writeFromAudioSampleBuffer (input, 0, total);
    writer.reset();

    const double audioSeconds = total / o.rate;
    std::printf ("render: %s, preset \"%s\", %.1f BPM, %d-sample blocks at %.0f Hz: %.2f s of audio in %.3f s "
                 "(real-time factor %.1f)\n",
                 o.out.getFullPathName().toRawUTF8(), o.preset.toRawUTF8(), o.tempo, o.block, o.rate,
                 audioSeconds, seconds, seconds > 0.0 ? audioSeconds / seconds : 0.0);
    return 0;
}
