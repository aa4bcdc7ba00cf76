// Renders audio through Frayloom Pro the way a host does: the processor comes from the plug-in's
// entry point, gets a play head with tempo, position and the playing flag, and is called in blocks
// of a chosen size. Without an input file it plays a built-in drum loop. A bad option is named on
// stderr and ends the tool with exit code 2; a failure to read, find or write, with exit code 1.
//
//   render [--in in.wav] [--out out.wav] [--preset NAME] [--tempo BPM] [--block N] [--rate HZ]
//          [--bars N] [--slice-pattern N] [--paint-pattern N] [--list]

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "HostPlay.h"
#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    struct Options
    {
        juce::File in, out { juce::File::getCurrentWorkingDirectory().getChildFile ("render.wav") };
        juce::String preset { "Init" };
        double tempo = 120.0, rate = 48000.0;
        int block = 512, bars = 4;
        int slicePattern = 1, paintPattern = 1;  // 1..16, as the editor shows them
        bool list = false;
    };

    // The drum loop: kick on 1 and 3 (and the "and" of 3), snare on 2 and 4, closed hats on eighths,
    // then the tails. Every hit decays to silence (its envelope faded to exactly 0 below -90 dB), and the
    // whole loop peaks at -3 dBFS, so the material itself neither clicks nor clips.
    juce::AudioBuffer<float> drumLoop (double rate, double bpm, int bars)
    {
        constexpr double pi = juce::MathConstants<double>::pi;
        const double samplesPerBeat = rate * 60.0 / bpm;

        // A hit: amplitude times an exponential decay of `rate` per second, with its own waveform.
        struct Voice
        {
            double amplitude, decay;
            std::function<double (double t)> wave;

            // Seconds until the envelope is 90 dB down; the last 5 ms fade it to 0.
            double length() const { return std::log (amplitude / 3.16e-5) / decay; }
        };
        juce::Random noise (1234);
        const Voice kick { 0.9, 7.0, [] (double t) { return std::sin (2.0 * pi * (45.0 + 110.0 * std::exp (-t * 30.0)) * t); } };
        const Voice snareBody { 0.35, 25.0, [] (double t) { return std::sin (2.0 * pi * 190.0 * t); } };
        const Voice snareNoise { 0.45, 18.0, [&noise] (double) { return noise.nextFloat() * 2.0 - 1.0; } };
        const Voice hat { 0.18, 90.0, [&noise] (double) { return noise.nextFloat() * 2.0 - 1.0; } };

        const double tail = kick.length();
        const int n = (int) std::ceil (samplesPerBeat * 4.0 * bars + tail * rate);
        juce::AudioBuffer<float> out (2, n);
        out.clear();

        auto add = [&] (double beat, const Voice& v)
        {
            const int start = (int) std::round (beat * samplesPerBeat);
            const int length = (int) std::ceil (v.length() * rate);
            const int fade = (int) (0.005 * rate);
            for (int i = 0; i < length && start + i < n; ++i)
            {
                const double t = i / rate;
                const double end = std::min (1.0, (length - 1 - i) / (double) fade);
                const auto x = (float) (v.amplitude * std::exp (-v.decay * t) * v.wave (t) * end);
                out.addSample (0, start + i, x);
                out.addSample (1, start + i, x);
            }
        };

        for (int bar = 0; bar < bars; ++bar)
        {
            const double b0 = bar * 4.0;
            for (double k : { 0.0, 2.0, 2.5 })
                add (b0 + k, kick);
            for (double s : { 1.0, 3.0 })
            {
                add (b0 + s, snareBody);
                add (b0 + s, snareNoise);
            }
            for (int h = 0; h < 8; ++h)
                add (b0 + h * 0.5, hat);
        }

        const float peak = out.getMagnitude (0, n);
        if (peak > 0.0f)
            out.applyGain (juce::Decibels::decibelsToGain (-3.0f) / peak);
        return out;
    }

    // A number in an option: the whole text must be one, finite and within [lo, hi].
    bool readNumber (const char* option, const char* text, double lo, double hi, bool whole, double& value)
    {
        char* end = nullptr;
        errno = 0;
        const double v = text != nullptr ? std::strtod (text, &end) : 0.0;
        if (text == nullptr || *text == 0 || end == text || *end != 0 || errno == ERANGE || ! std::isfinite (v))
        {
            std::fprintf (stderr, "render: %s needs a number, got \"%s\"\n", option, text != nullptr ? text : "");
            return false;
        }
        if (whole && v != std::floor (v))
        {
            std::fprintf (stderr, "render: %s needs a whole number, got %s\n", option, text);
            return false;
        }
        if (v < lo || v > hi)
        {
            std::fprintf (stderr, "render: %s must lie between %g and %g, got %s\n", option, lo, hi, text);
            return false;
        }
        value = v;
        return true;
    }

    void usage()
    {
        std::fprintf (stderr, "usage: render [--in in.wav] [--out out.wav] [--preset NAME] [--tempo BPM] "
                              "[--block N] [--rate HZ] [--bars N] [--slice-pattern N] [--paint-pattern N] [--list]\n"
                              "  --tempo 20..999   --block 1..65536   --rate 8000..384000 (drum loop only)   "
                              "--bars 1..256 (drum loop only)   --slice-pattern 1..16   --paint-pattern 1..16\n");
    }

    bool parse (int argc, char** argv, Options& o)
    {
        bool rateGiven = false, barsGiven = false;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            const bool takesValue = arg == "--in" || arg == "--out" || arg == "--preset" || arg == "--tempo"
                                    || arg == "--block" || arg == "--rate" || arg == "--bars"
                                    || arg == "--slice-pattern" || arg == "--paint-pattern";
            if (arg == "--list")
            {
                o.list = true;
                continue;
            }
            if (! takesValue)
            {
                std::fprintf (stderr, "render: unknown option \"%s\"\n", argv[i]);
                usage();
                return false;
            }
            if (i + 1 >= argc)
            {
                std::fprintf (stderr, "render: %s needs a value\n", argv[i]);
                usage();
                return false;
            }

            const char* value = argv[++i];
            double v = 0.0;
            if (arg == "--in" || arg == "--out")
            {
                if (*value == 0)
                {
                    std::fprintf (stderr, "render: %s needs a file name\n", argv[i - 1]);
                    return false;
                }
                (arg == "--in" ? o.in : o.out) = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (value));
            }
            else if (arg == "--preset")
                o.preset = juce::String::fromUTF8 (value);
            else if (arg == "--tempo")
            {
                if (! readNumber ("--tempo", value, 20.0, 999.0, false, o.tempo))
                    return false;
            }
            else if (arg == "--block")
            {
                if (! readNumber ("--block", value, 1.0, 65536.0, true, v))
                    return false;
                o.block = (int) v;
            }
            else if (arg == "--rate")
            {
                if (! readNumber ("--rate", value, 8000.0, 384000.0, false, o.rate))
                    return false;
                rateGiven = true;
            }
            else if (arg == "--slice-pattern" || arg == "--paint-pattern")
            {
                if (! readNumber (argv[i - 1], value, 1.0, 16.0, true, v))
                    return false;
                (arg == "--slice-pattern" ? o.slicePattern : o.paintPattern) = (int) v;
            }
            else
            {
                if (! readNumber ("--bars", value, 1.0, 256.0, true, v))
                    return false;
                o.bars = (int) v;
                barsGiven = true;
            }
        }

        // With an input file its own rate and length count: these would be silently ignored.
        if (o.in != juce::File() && (rateGiven || barsGiven))
        {
            std::fprintf (stderr, "render: %s applies to the built-in drum loop only, not to --in\n",
                          rateGiven ? "--rate" : "--bars");
            return false;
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
    // After the load, which sets every parameter to the preset's value: the patterns as a host would choose them.
    for (const auto& [id, number] : { std::pair { nib::id::slicePattern, o.slicePattern }, std::pair { nib::id::paintPattern, o.paintPattern } })
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (number - 1)));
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

    hostplay::PlayHead head;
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
    std::printf ("render: %s, preset \"%s\" (SLICE pattern %d, PAINT pattern %d), %.1f BPM, %d-sample blocks at "
                 "%.0f Hz: %.2f s of audio in %.3f s (real-time factor %.1f)\n",
                 o.out.getFullPathName().toRawUTF8(), o.preset.toRawUTF8(), o.slicePattern, o.paintPattern, o.tempo, o.block, o.rate,
                 audioSeconds, seconds, seconds > 0.0 ? audioSeconds / seconds : 0.0);
    return 0;
}
